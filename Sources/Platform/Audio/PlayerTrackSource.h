#pragma once
// PlayerTrackSource: one audio track of a player as a source of an audio graph node. Each block asks the
// player for that track only, at the time the block will be heard, straight into the node's buffer; so a
// mixer can treat every track of the program on its own (its effects, volume, pan, mute and solo).
#include <cstdint>
#include <memory>

#include "Platform/Audio/AudioSource.h"
#include "Platform/Media/AudioRenderSource.h"

namespace Platform::Audio {

class PlayerTrackSource final : public AudioSource {
public:
    /// `latencyNanoseconds`: from rendering a sample to hearing it on the output the graph plays on.
    PlayerTrackSource(std::shared_ptr<Media::AudioRenderSource> player, Media::CompositionTrackID track,
                      std::int64_t latencyNanoseconds);

    const std::shared_ptr<Media::AudioRenderSource>& player() const { return player_; }
    Media::CompositionTrackID track() const { return track_; }

    /// Render thread: a failing player plays silence.
    void render(std::span<float> destination, const AudioFormat& format, std::int64_t firstFrame) noexcept override;

private:
    const std::shared_ptr<Media::AudioRenderSource> player_;
    const Media::CompositionTrackID track_;
    const std::int64_t latencyNanoseconds_;
};

}  // namespace Platform::Audio
