#pragma once
// Subject tracking for "Remove Background": which of a frame's foreground instances is the subject.
//
// Boxes are in normalised instance-mask coordinates: 0…1 across the mask's width and height, rows
// counted from the mask's first (top) row. The tracked box follows the chosen instance with a 0.6 step
// per frame. An instance matches the tracked box when IoU − 0.25 × centre distance is above −0.15; the
// first frame, and every frame after more than 8 frames in a row without a match, picks the instance
// with the largest area weighted by (1 − 0.5 × distance of its centre from the picture's centre).

#include "Platform/Vision/SubjectMaskProvider.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace EffectsEngine {

struct NormalizedBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double area() const { return width * height; }
    double centreX() const { return x + width / 2; }
    double centreY() const { return y + height / 2; }
    friend bool operator==(const NormalizedBox&, const NormalizedBox&) = default;
};

/// What tracking carries from frame to frame. `lostFrames` counts frames in a row without a matte and,
/// while tracking, frames in a row whose instances do not match the tracked box.
struct SubjectTrackingState {
    std::optional<NormalizedBox> trackedBox;
    std::int64_t lostFrames = 0;
};

/// The box of every label of `instances` that occurs in `labels`; empty for an empty mask.
std::map<std::uint8_t, NormalizedBox> instanceBoxes(const Platform::Vision::Mask& labels,
                                                    std::span<const std::uint8_t> instances);

/// The labels to keep: the single tracked instance, or every instance when none has a box. Updates
/// `state` as described above.
std::vector<std::uint8_t> selectTrackedInstance(const Platform::Vision::ForegroundInstances& instances,
                                                SubjectTrackingState& state);

}  // namespace EffectsEngine
