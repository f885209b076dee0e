#pragma once
// CompositionAudio: each audio track of a composition rendered offline, on its own, as the player renders it
// for the mixer: segments read from their files at their speeds, the audio mix's volume automation (clip
// volumes) applied, as float PCM at a fixed rate and channel count counted from composition time zero.
//
// Threads: different tracks may render on different threads at once; one track serves one thread at a time.
// Media that cannot be read renders as silence.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "Platform/Media/AudioMix.h"
#include "Platform/Media/Composition.h"

namespace Platform::Media {

namespace Internal {
class AudioTrackRenderer;
}  // namespace Internal

class CompositionAudio {
public:
    CompositionAudio(const Composition& composition, std::shared_ptr<const AudioMix> mix, int sampleRate,
                     int channelCount);
    ~CompositionAudio();
    CompositionAudio(const CompositionAudio&) = delete;
    CompositionAudio& operator=(const CompositionAudio&) = delete;

    int sampleRate() const { return sampleRate_; }
    int channelCount() const { return channelCount_; }
    /// The audio tracks, in composition order; a handle track (see AudioMix) is not among them: its track
    /// renders it.
    const std::vector<CompositionTrackID>& trackIDs() const { return trackIDs_; }

    /// Writes frames [first, first + destination.size() / channelCount) of `track`, interleaved, into
    /// `destination`; silence for a track the composition lacks.
    void render(CompositionTrackID track, std::int64_t first, std::span<float> destination);

private:
    int sampleRate_;
    int channelCount_;
    std::vector<CompositionTrackID> trackIDs_;
    std::vector<std::unique_ptr<Internal::AudioTrackRenderer>> renderers_;  // parallel to trackIDs_
};

/// The sound of an exported movie, mixed from its composition's audio tracks.
class ExportAudioMixer {
public:
    virtual ~ExportAudioMixer() = default;
    /// Renders the next `destination.size() / channelCount` frames, interleaved, continuing from where the
    /// previous call ended (the first call starts at composition time zero).
    virtual void render(std::span<float> destination) = 0;
};

}  // namespace Platform::Media
