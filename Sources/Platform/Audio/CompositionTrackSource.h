#pragma once
// CompositionTrackSource: one audio track of a composition, rendered offline, as the source of an audio graph
// node. The graph's frame counter is composition time: frame 0 is time zero. For offline graphs (export):
// each block decodes what it needs, so it must not feed a graph playing on a device.
#include <memory>

#include "Platform/Audio/AudioSource.h"
#include "Platform/Media/CompositionAudio.h"

namespace Platform::Audio {

class CompositionTrackSource final : public AudioSource {
public:
    CompositionTrackSource(std::shared_ptr<Media::CompositionAudio> tracks, Media::CompositionTrackID track);

    /// A block in another format than the tracks' renders silence, and so does a track failing to render.
    void render(std::span<float> destination, const AudioFormat& format, std::int64_t firstFrame) noexcept override;

private:
    const std::shared_ptr<Media::CompositionAudio> tracks_;
    const Media::CompositionTrackID track_;
};

}  // namespace Platform::Audio
