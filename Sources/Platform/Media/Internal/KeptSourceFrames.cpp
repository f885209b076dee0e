/*
 * Holds decoded frames in a map keyed by frame index and track; one window test, measured from the
 * latest jump, decides what enters and what goes.
 */
#include "Platform/Media/Internal/KeptSourceFrames.h"

namespace Platform::Media::Internal {

void KeptSourceFrames::jumpTo(std::int64_t index) {
    jump_ = index;
    // With three frames kept, a jump from 10 to 11 leaves 11 and 12.
    std::erase_if(frames_, [&](const auto& kept) { return !keeps(kept.first.first); });
}

std::optional<VideoFrame> KeptSourceFrames::find(std::int64_t index, CompositionTrackID track) const {
    const auto found = frames_.find({index, track});
    if (found == frames_.end()) return std::nullopt;
    return found->second;
}

void KeptSourceFrames::composing(std::int64_t index) {
    if (!keeps(index)) frames_.clear();
}

void KeptSourceFrames::keep(std::int64_t index, CompositionTrackID track, const VideoFrame& frame) {
    if (keeps(index)) frames_.insert_or_assign({index, track}, frame);
}

}  // namespace Platform::Media::Internal
