#include "Platform/Media/Internal/OfflineAudioMixdown.h"

namespace Platform::Media::Internal {

OfflineAudioMixdown::OfflineAudioMixdown(const Composition& composition, std::shared_ptr<const AudioMix> mix, int sampleRate,
                                         int channelCount)
    : sampleRate_(sampleRate), channelCount_(channelCount) {
    for (const CompositionTrack* track : composition.tracks(MediaKind::audio))
        tracks_.push_back(std::make_unique<AudioTrackRenderer>(*track, mix, sampleRate, channelCount));
}

AudioBuffer OfflineAudioMixdown::render(std::int64_t first, int count) {
    AudioBuffer buffer;
    buffer.sampleRate = sampleRate_;
    buffer.channelCount = channelCount_;
    buffer.time = Core::MediaTime(first, sampleRate_);
    const auto size = static_cast<std::size_t>(count) * static_cast<std::size_t>(channelCount_);
    buffer.samples.assign(size, 0.0f);
    scratch_.resize(size);
    for (const auto& track : tracks_) {
        track->render(first, count, scratch_.data());
        for (std::size_t i = 0; i < size; ++i) buffer.samples[i] += scratch_[i];
    }
    return buffer;
}

}  // namespace Platform::Media::Internal
