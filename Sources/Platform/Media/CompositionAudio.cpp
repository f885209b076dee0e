/*
 * Sets up one renderer per audio track when constructed, then serves each render call by finding
 * the track's id and using the renderer at the same position.
 */
#include "Platform/Media/CompositionAudio.h"

#include <algorithm>

#include "Platform/Media/Internal/AudioTrackRenderer.h"

namespace Platform::Media {

CompositionAudio::CompositionAudio(const Composition& composition, std::shared_ptr<const AudioMix> mix, int sampleRate,
                                   int channelCount)
    : sampleRate_(sampleRate), channelCount_(channelCount) {
    for (const CompositionTrack* track : composition.tracks(MediaKind::audio)) {
        // Skipped tracks get no id either, so both vectors grow in step and one index fits both.
        if (mix && mix->isHandleTrack(track->id)) continue;  // heard with its track
        trackIDs_.push_back(track->id);
        renderers_.push_back(std::make_unique<Internal::AudioTrackRenderer>(
            *track, mix, sampleRate, channelCount, Internal::handleTrackOf(composition, *track, mix.get())));
    }
}

// Defined here because destroying the renderers needs their complete type, which the header only
// forward-declares.
CompositionAudio::~CompositionAudio() = default;

void CompositionAudio::render(CompositionTrackID track, std::int64_t first, std::span<float> destination) {
    const auto found = std::find(trackIDs_.begin(), trackIDs_.end(), track);
    if (found == trackIDs_.end()) {
        std::fill(destination.begin(), destination.end(), 0.0f);
        return;
    }
    // Counts whole frames: 1024 floats in 2 channels are 512 frames. The channel count must not be
    // zero.
    const auto frames = static_cast<int>(destination.size() / static_cast<std::size_t>(channelCount_));
    renderers_[static_cast<std::size_t>(found - trackIDs_.begin())]->render(first, frames, destination.data());
}

}  // namespace Platform::Media
