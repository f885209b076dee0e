/*
 * Finds what one composed frame needs: a track's source frame by linear scan, its instruction by
 * binary search.
 */
#include "Platform/Media/VideoComposition.h"

#include <algorithm>

namespace Platform::Media {

const VideoFrame* VideoCompositionRequest::sourceFrame(CompositionTrackID track) const {
    for (const auto& [id, frame] : sourceFrames)
        if (id == track) return &frame;
    return nullptr;
}

std::shared_ptr<const VideoCompositionInstruction> VideoComposition::instructionAt(const Core::MediaTime& time) const {
    // Skips instructions ending at or before `time`: with ranges 0-2 and 5-8, time 3 lands on the
    // second, which lacks it, giving null.
    const auto it = std::partition_point(instructions.begin(), instructions.end(), [&](const auto& instruction) {
        return !isBefore(time, instruction->timeRange().end());
    });
    return it != instructions.end() && (*it)->timeRange().contains(time) ? *it : nullptr;
}

}  // namespace Platform::Media
