#pragma once
// OfflineMixdown: the audio mixer's graph rendered with no device, for export. Made from the live mixer, it is
// a second AudioMixer with the same tracks — each with its effect chain (new units of the same effects, with
// their values and enabled flags of that moment), its volume and pan (a muted track, or one left out by a
// solo, has gain 0 there already) — and the main mix's level; afterwards it is independent of the live mixer.
// Each track is fed from one audio track of a composition, and the mix is pulled block by block through the
// graph code playback runs, so an export sounds as playback does.
//
// Threads: made on the main thread (it reads the live mixer and its chains); `play` and `render` then come
// from one other thread at a time.
#include <cstddef>
#include <map>
#include <memory>
#include <span>

#include "AudioEngine/AudioMixer.h"
#include "Platform/Media/CompositionAudio.h"

namespace AudioEngine {

class OfflineMixdown final : public Platform::Media::ExportAudioMixer {
public:
    OfflineMixdown(AudioMixer& live, Platform::Audio::AudioFormat format, std::size_t framesPerBlock = 1024);

    /// Feeds each mixer track `mapping` names from that audio track of `tracks` (rendered in the mixdown's
    /// format); the other tracks are silent.
    void play(std::shared_ptr<Platform::Media::CompositionAudio> tracks,
              const std::map<Platform::Core::Uuid, Platform::Media::CompositionTrackID>& mapping);

    /// The next frames of the main mix, from composition time zero on.
    void render(std::span<float> destination) override;

    /// The copy, for tests.
    AudioMixer& mixer() { return mixer_; }

private:
    AudioMixer mixer_;
};

}  // namespace AudioEngine
