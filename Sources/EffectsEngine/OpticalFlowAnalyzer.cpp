/*
 * Runs the vision layer's flow estimator at the accuracy fixed at construction, for one pair or a
 * list of them; field i of a sequence belongs to pair i, and an empty list gives an empty result.
 */
#include "EffectsEngine/OpticalFlowAnalyzer.h"

namespace EffectsEngine {

namespace Vision = Platform::Vision;

Vision::FlowField OpticalFlowAnalyzer::analyzeFlow(const Vision::FrameView& frame1,
                                                   const Vision::FrameView& frame2) const {
    return Vision::estimateOpticalFlow(frame1, frame2, computationAccuracy_);
}

std::vector<Vision::FlowField> OpticalFlowAnalyzer::analyzeFlowSequence(std::span<const FramePair> framePairs) const {
    std::vector<Vision::FlowField> fields;
    fields.reserve(framePairs.size());
    for (const auto& [first, second] : framePairs) fields.push_back(analyzeFlow(first, second));
    return fields;
}

}  // namespace EffectsEngine
