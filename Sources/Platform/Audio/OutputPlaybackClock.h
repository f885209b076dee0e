#pragma once
// The playback clock of an audio output: nanoseconds of the samples it has played, so pictures follow
// the sound the device plays.
#include <cstdint>
#include <memory>

#include "Platform/Audio/AudioOutput.h"
#include "Platform/Media/PlaybackClock.h"

namespace Platform::Audio {

/// `frames` at `sampleRate` in nanoseconds, without overflow for any frame count.
std::int64_t framesToNanoseconds(std::int64_t frames, int sampleRate);

/// A clock reading `output`'s AudioClock; the output must outlive it.
std::shared_ptr<const Media::PlaybackClock> makeOutputPlaybackClock(const AudioOutput& output);

/// Nanoseconds from rendering a sample to hearing it on `output`.
std::int64_t outputLatencyNanoseconds(const AudioOutput& output);

}  // namespace Platform::Audio
