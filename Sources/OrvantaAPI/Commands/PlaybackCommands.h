#pragma once
// The transport commands: play, pause, stop, exact seek and frame steps. None changes the document, so
// none is recorded for undo. Play, pause and stop have no fields (JSON {}; any JSON value decodes); seek
// carries `time` ([numerator, denominator] seconds) and the steps carry `frames` (a JSON integer).
#include <cstdint>

#include "CoreMediaPlus/Rational.h"
#include "OrvantaAPI/Commands/RecordFields.h"

namespace OrvantaAPI {

class PlayCommand final : public FieldRecord<PlayCommand, NoFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "playback.play";
    static constexpr std::string_view staticUndoDescription = "Play";
    static constexpr bool staticIsMutating = false;
    using FieldRecord::FieldRecord;
    PlayCommand() : FieldRecord(NoFields{}) {}
};

class PauseCommand final : public FieldRecord<PauseCommand, NoFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "playback.pause";
    static constexpr std::string_view staticUndoDescription = "Pause";
    static constexpr bool staticIsMutating = false;
    using FieldRecord::FieldRecord;
    PauseCommand() : FieldRecord(NoFields{}) {}
};

class StopCommand final : public FieldRecord<StopCommand, NoFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "playback.stop";
    static constexpr std::string_view staticUndoDescription = "Stop";
    static constexpr bool staticIsMutating = false;
    using FieldRecord::FieldRecord;
    StopCommand() : FieldRecord(NoFields{}) {}
};

struct SeekFields {
    /// The playhead time to go to, in seconds.
    CoreMediaPlus::Rational time;
    static constexpr auto describe() { return std::tuple{field("time", &SeekFields::time)}; }
};

class SeekCommand final : public FieldRecord<SeekCommand, SeekFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "playback.seek";
    static constexpr std::string_view staticUndoDescription = "Seek";
    static constexpr bool staticIsMutating = false;
    using FieldRecord::FieldRecord;
};

struct FrameStepFields {
    std::int64_t frames;
    static constexpr auto describe() { return std::tuple{field("frames", &FrameStepFields::frames)}; }
};

class StepForwardCommand final : public FieldRecord<StepForwardCommand, FrameStepFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "playback.stepForward";
    static constexpr std::string_view staticUndoDescription = "Step Forward";
    static constexpr bool staticIsMutating = false;
    using FieldRecord::FieldRecord;
};

class StepBackwardCommand final : public FieldRecord<StepBackwardCommand, FrameStepFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "playback.stepBackward";
    static constexpr std::string_view staticUndoDescription = "Step Backward";
    static constexpr bool staticIsMutating = false;
    using FieldRecord::FieldRecord;
};

}  // namespace OrvantaAPI
