#pragma once
// ProgramPlayback: the user's play and scrub of the program transport, as the playback preferences say.
// - "Pre-roll duration": play starts that many seconds before the playhead (never before zero), so the
//   moment the playhead marks is seen and heard with its run-up.
// - "Audio scrubbing": while playback holds, each position the ruler is scrubbed to sounds a short grain of the
//   timeline's sound from there (playing, the sound plays anyway).
// Main thread only.

namespace CoreMediaPlus {
class Rational;
}
namespace OrvantaAPI {
class OrvantaEngine;
}

namespace OrvantaApp::ProgramPlayback {

/// How long each scrub position sounds, in seconds.
inline constexpr double scrubGrainSeconds = 0.08;

/// Pauses while playing; otherwise plays, from the pre-roll before the playhead.
void togglePlayback(OrvantaAPI::OrvantaEngine& engine);
/// Sounds the grain at `time` when audio scrubbing is on.
void scrubSound(OrvantaAPI::OrvantaEngine& engine, const CoreMediaPlus::Rational& time);

}  // namespace OrvantaApp::ProgramPlayback
