/*
 * Turns a block's frame position into a timed request to a player for a single track, and turns an
 * exception from that player into silence.
 */
#include "Platform/Audio/PlayerTrackSource.h"

#include <algorithm>

#include "Platform/Audio/OutputPlaybackClock.h"

namespace Platform::Audio {

PlayerTrackSource::PlayerTrackSource(std::shared_ptr<Media::AudioRenderSource> player, Media::CompositionTrackID track,
                                     std::int64_t latencyNanoseconds)
    : player_(std::move(player)), track_(track), latencyNanoseconds_(latencyNanoseconds) {}

void PlayerTrackSource::render(std::span<float> destination, const AudioFormat& format,
                               std::int64_t firstFrame) noexcept {
    const auto frames = static_cast<int>(destination.size() / static_cast<std::size_t>(format.channelCount));
    try {
        // The latency is added so the request names the moment of hearing: frame 48000 at 48000 Hz
        // with 20,000,000 ns of latency asks for 1.02 s.
        const Media::AudioRenderRequest request{
            framesToNanoseconds(firstFrame, format.sampleRate) + latencyNanoseconds_, format.sampleRate,
            format.channelCount, frames};
        float* const output = destination.data();
        player_->render(request, std::span<const Media::CompositionTrackID>(&track_, 1),
                        std::span<float* const>(&output, 1));
    } catch (...) {
        // The player may have written part of the block before throwing, so all of it is zeroed.
        std::fill(destination.begin(), destination.end(), 0.0f);
    }
}

}  // namespace Platform::Audio
