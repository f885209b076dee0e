#pragma once
// SubjectMaskProvider: where a frame's subject mask comes from.
//
// Separating a subject takes three answers, asked in this order by the background-removal effect:
// 1. `foregroundInstances`: the frame's salient foreground split into instances, as a label mask (one
//    byte per pixel, 0 = background, 1…255 = instance labels) with the list of the labels present;
// 2. `scaledMask`: the soft coverage (0 = background, 255 = subject) of a chosen set of those instances,
//    scaled to a requested size;
// 3. `personMask`: as a fallback when there are no instances, a soft coverage mask of the people in the
//    frame, at any size (the caller scales it).
// Nothing (std::nullopt) means "no answer"; providers never throw for a picture they cannot read.
//
// The classical provider (ClassicalSubjectMaskProvider.h) builds these from OpenCV's hand-made cues; a
// provider backed by a learned segmentation model fits the same interface and may carry its soft output
// in `ForegroundInstances::confidence`. A provider keeps per-instance state (loaded detectors), is used
// by one caller at a time and needs no locking of its own.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Platform/Vision/VisionFrame.h"

namespace Platform::Vision {

struct ForegroundInstances {
    /// Instance label of every pixel of the analysed picture (any resolution), 0 = background.
    Mask labels;
    /// The labels that occur in `labels`, ascending, 0 excluded.
    std::vector<std::uint8_t> instances;
    /// Optional soft coverage (0…255) at the size of `labels`; empty when the provider has none, in which
    /// case a labelled pixel counts as fully covered.
    Mask confidence;
};

class SubjectMaskProvider {
public:
    virtual ~SubjectMaskProvider() = default;

    virtual std::optional<ForegroundInstances> foregroundInstances(const FrameView& frame) = 0;

    /// Coverage of the instances in `chosen`, scaled to width × height. The default takes the pixels whose
    /// label is chosen (weighted by `confidence` when present), softens the edge by about one analysis
    /// pixel and resizes bilinearly. Nothing for an empty size or empty labels.
    virtual std::optional<Mask> scaledMask(const ForegroundInstances& instances, std::span<const std::uint8_t> chosen,
                                           int width, int height);

    virtual std::optional<Mask> personMask(const FrameView& frame) = 0;
};

}  // namespace Platform::Vision
