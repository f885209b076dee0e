#pragma once
// The meeting point of playback and the audio output. A player offers its audio as an AudioRenderSource:
// each audio track of its item rendered separately (clip volumes applied, the track's own settings
// left to the mixer) as 32-bit float PCM. An AudioSink owns the output device: it pulls every source
// added to it, mixes them, and supplies the clock the players then run on.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "Platform/Media/Composition.h"
#include "Platform/Media/PlaybackClock.h"

namespace Platform::Media {

struct AudioRenderRequest {
    /// When the first frame of this block will be heard, on the sink's clock.
    std::int64_t clockTime = 0;
    int sampleRate = 48000;
    int channelCount = 2;
    int frameCount = 0;
};

class AudioRenderSource {
public:
    virtual ~AudioRenderSource() = default;
    /// The tracks the source renders now, in composition order (a plain asset has one, id 1; a handle track
    /// of the audio mix is rendered with its track, not on its own). Changes when the player's item changes.
    /// Safe from any thread.
    virtual std::vector<CompositionTrackID> trackIDs() const = 0;
    /// Fills, for each `tracks[i]`, `outputs[i]` with request.frameCount × request.channelCount
    /// interleaved samples: what the track plays from request.clockTime on. Silence for an unknown track,
    /// while paused, at rates other than 1, and where audio is not decoded yet. Called on the sink's
    /// real-time thread: it never blocks on decoding or I/O. `tracks` and `outputs` have equal sizes.
    virtual void render(const AudioRenderRequest& request, std::span<const CompositionTrackID> tracks,
                        std::span<float* const> outputs) = 0;
};

class AudioSink {
public:
    virtual ~AudioSink() = default;
    /// The clock of the samples the sink plays: advances at the device's pace while it runs.
    virtual std::shared_ptr<const PlaybackClock> clock() const = 0;
    /// Starts pulling `source` (mixed with the other sources). Safe from any thread.
    virtual void addSource(std::shared_ptr<AudioRenderSource> source) = 0;
    /// Stops pulling `source`; once this returns, `render` is not called on it again.
    virtual void removeSource(const AudioRenderSource& source) = 0;
    /// A player paused: the sound the sink has rendered but the device has not yet played is forgotten, so
    /// nothing rendered before the pause is heard after it. Sinks that keep no such sound do nothing.
    virtual void dropQueued() {}
};

}  // namespace Platform::Media
