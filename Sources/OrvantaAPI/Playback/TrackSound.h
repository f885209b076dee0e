#pragma once
// Whether a track's sound is muted in the mixer, and muting it: an audio track's mute, a video track's own
// mute of its sound (its header mute hides the picture, not the sound).
#include "TimelineKit/AudioTrackModel.h"
#include "TimelineKit/VideoTrackModel.h"

namespace OrvantaAPI {

inline bool isSoundMuted(const TimelineKit::AudioTrackModel& track) { return track.isMuted(); }
inline bool isSoundMuted(const TimelineKit::VideoTrackModel& track) { return track.isSoundMuted(); }
inline void setSoundMuted(TimelineKit::AudioTrackModel& track, bool muted) { track.setMuted(muted); }
inline void setSoundMuted(TimelineKit::VideoTrackModel& track, bool muted) { track.setSoundMuted(muted); }

}  // namespace OrvantaAPI
