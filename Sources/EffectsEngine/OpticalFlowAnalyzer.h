#pragma once
// OpticalFlowAnalyzer: the dense optical flow between two frames, or between the frames of each pair in a
// list (see Platform/Vision/OpticalFlow.h for the field's form: per pixel of the first frame its motion into
// the second, in pixels).
//
// Errors of the vision layer (Platform::Vision::VisionError: an empty frame, two sizes) pass to the caller
// unchanged; a sequence stops at its first failing pair and gives nothing. Synchronous, stateless.

#include <span>
#include <utility>
#include <vector>

#include "Platform/Vision/OpticalFlow.h"

namespace EffectsEngine {

class OpticalFlowAnalyzer {
public:
    using Accuracy = Platform::Vision::FlowAccuracy;
    using FramePair = std::pair<Platform::Vision::FrameView, Platform::Vision::FrameView>;

    explicit OpticalFlowAnalyzer(Accuracy computationAccuracy) : computationAccuracy_(computationAccuracy) {}
    Accuracy computationAccuracy() const { return computationAccuracy_; }

    Platform::Vision::FlowField analyzeFlow(const Platform::Vision::FrameView& frame1,
                                            const Platform::Vision::FrameView& frame2) const;
    std::vector<Platform::Vision::FlowField> analyzeFlowSequence(std::span<const FramePair> framePairs) const;

private:
    Accuracy computationAccuracy_;
};

}  // namespace EffectsEngine
