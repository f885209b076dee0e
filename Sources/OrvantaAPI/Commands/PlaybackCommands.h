#pragma once
// The transport commands: play, pause, stop, exact seek and frame steps. None changes the document, so
// none is recorded for undo. Play, pause and stop have no fields (JSON {}; any JSON value decodes); seek
// carries `time` ([numerator, denominator] seconds) and the steps carry `frames` (a JSON integer). Their
// handlers and wiring rows are in PlaybackCommands.cpp.
#include <cstdint>

#include "CoreMediaPlus/Rational.h"
#include "OrvantaAPI/Commands/RecordFields.h"
#include "OrvantaAPI/Commands/RecordList.h"

namespace OrvantaAPI {

using PlayCommand = Record<NoFields, "playback.play", "Play", Mutating::no>;
using PauseCommand = Record<NoFields, "playback.pause", "Pause", Mutating::no>;
using StopCommand = Record<NoFields, "playback.stop", "Stop", Mutating::no>;

struct SeekFields {
    /// The playhead time to go to, in seconds.
    CoreMediaPlus::Rational time;
    static constexpr auto describe() { return std::tuple{field("time", &SeekFields::time)}; }
};

using SeekCommand = Record<SeekFields, "playback.seek", "Seek", Mutating::no>;

struct FrameStepFields {
    std::int64_t frames;
    static constexpr auto describe() { return std::tuple{field("frames", &FrameStepFields::frames)}; }
};

using StepForwardCommand = Record<FrameStepFields, "playback.stepForward", "Step Forward", Mutating::no>;
using StepBackwardCommand = Record<FrameStepFields, "playback.stepBackward", "Step Backward", Mutating::no>;

/// The transport records that outside input may name (see ReadableCommands.h).
using PlaybackReadable =
    RecordList<PlayCommand, PauseCommand, StopCommand, SeekCommand, StepForwardCommand, StepBackwardCommand>;

}  // namespace OrvantaAPI
