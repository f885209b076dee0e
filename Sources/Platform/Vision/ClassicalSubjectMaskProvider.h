#pragma once
// ClassicalSubjectMaskProvider: subject masks from hand-made cues, for systems without a learned
// segmentation model.
//
// The frame is analysed at a reduced size. A pixel looks like subject when its colour and local texture
// stand out from what lies along the frame's edges: each edge band is summarised by a few colour/texture
// clusters, and a pixel's contrast is its distance to the nearest cluster, taken as the second lowest of
// the four edges (so a subject that touches one edge, like a person cut off at the bottom, still stands
// out against the other three). Frontal faces add a head-and-shoulders prior. These seeds start GrabCut,
// whose colour models settle the boundary; the result is cleaned morphologically, holes are filled, and
// every remaining connected region large enough to matter becomes one instance, largest first.
// The person fallback seeds GrabCut from detected faces alone.
//
// Haar cascades are loaded from `cascadeFolder` on first use; without them faces are simply not used.

#include <filesystem>
#include <memory>

#include "Platform/Vision/SubjectMaskProvider.h"

namespace Platform::Vision {

struct ClassicalSubjectMaskOptions {
    /// The longer side of the picture that the segmentation works on, in pixels.
    int analysisLongSide = 320;
    /// The longer side of the picture that faces are searched in.
    int faceSearchLongSide = 400;
    int grabCutIterations = 3;
    /// Instances beyond this many (smallest first) are dropped.
    int maxInstances = 8;
    std::filesystem::path cascadeFolder = "/usr/share/opencv4/haarcascades";
};

class ClassicalSubjectMaskProvider final : public SubjectMaskProvider {
public:
    explicit ClassicalSubjectMaskProvider(ClassicalSubjectMaskOptions options = {});
    ~ClassicalSubjectMaskProvider() override;
    ClassicalSubjectMaskProvider(const ClassicalSubjectMaskProvider&) = delete;
    ClassicalSubjectMaskProvider& operator=(const ClassicalSubjectMaskProvider&) = delete;

    std::optional<ForegroundInstances> foregroundInstances(const FrameView& frame) override;
    std::optional<Mask> personMask(const FrameView& frame) override;

private:
    struct Implementation;
    std::unique_ptr<Implementation> implementation_;
};

}  // namespace Platform::Vision
