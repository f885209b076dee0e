/*
 * Forwards a block to the shared composition renderer when sample rate and channel count both
 * match, and fills it with zeros otherwise.
 */
#include "Platform/Audio/CompositionTrackSource.h"

#include <algorithm>

namespace Platform::Audio {

CompositionTrackSource::CompositionTrackSource(std::shared_ptr<Media::CompositionAudio> tracks,
                                               Media::CompositionTrackID track)
    : tracks_(std::move(tracks)), track_(track) {}

void CompositionTrackSource::render(std::span<float> destination, const AudioFormat& format,
                                    std::int64_t firstFrame) noexcept {
    // An exception must not leave a noexcept method, so it ends here, and the fill below also
    // wipes a partly written block.
    try {
        if (format.sampleRate == tracks_->sampleRate() && format.channelCount == tracks_->channelCount()) {
            tracks_->render(track_, firstFrame, destination);
            return;
        }
    } catch (...) {
    }
    std::fill(destination.begin(), destination.end(), 0.0f);
}

}  // namespace Platform::Audio
