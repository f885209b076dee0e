/*
 * Sums the composition's tracks block by block from a running position that starts at frame 0, so
 * blocks have to be asked for in order.
 */
#include "Platform/Media/Internal/OfflineAudioMixdown.h"

#include <algorithm>

namespace Platform::Media::Internal {

OfflineAudioMixdown::OfflineAudioMixdown(std::shared_ptr<CompositionAudio> tracks) : tracks_(std::move(tracks)) {}

void OfflineAudioMixdown::render(std::span<float> destination) {
    std::fill(destination.begin(), destination.end(), 0.0f);
    scratch_.resize(destination.size());
    for (const CompositionTrackID track : tracks_->trackIDs()) {
        tracks_->render(track, nextFrame_, scratch_);
        for (std::size_t i = 0; i < destination.size(); ++i) destination[i] += scratch_[i];
    }
    // Samples are interleaved: 2048 of them in stereo advance the position by 1024 frames.
    nextFrame_ += static_cast<std::int64_t>(destination.size() / static_cast<std::size_t>(tracks_->channelCount()));
}

}  // namespace Platform::Media::Internal
