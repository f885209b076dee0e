#pragma once
// The transport commands: play, pause, stop, exact seek and frame steps. None changes the document, so
// none is recorded for undo. Play, pause and stop have no fields (JSON {}; any JSON value decodes); seek
// carries `time` ([numerator, denominator] seconds) and the steps carry `frames` (a JSON integer).
#include <cstdint>

#include "CommandBus/Command.h"
#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/Json.h"

namespace OrvantaAPI {

/// A fieldless transport command: encodes as {} and decodes from any JSON value without reading it.
template <class Self>
class FieldlessPlaybackCommand : public CommandBus::TypedCommand<Self> {
public:
    bool isMutating() const final { return false; }
    Platform::Core::Json::Value toJson() const final;
    static Self fromJson(const Platform::Core::Json::Value&) { return Self(); }
};

class PlayCommand final : public FieldlessPlaybackCommand<PlayCommand> {
public:
    static constexpr std::string_view staticTypeIdentifier = "playback.play";
    std::string undoDescription() const override { return "Play"; }
};

class PauseCommand final : public FieldlessPlaybackCommand<PauseCommand> {
public:
    static constexpr std::string_view staticTypeIdentifier = "playback.pause";
    std::string undoDescription() const override { return "Pause"; }
};

class StopCommand final : public FieldlessPlaybackCommand<StopCommand> {
public:
    static constexpr std::string_view staticTypeIdentifier = "playback.stop";
    std::string undoDescription() const override { return "Stop"; }
};

class SeekCommand final : public CommandBus::TypedCommand<SeekCommand> {
public:
    static constexpr std::string_view staticTypeIdentifier = "playback.seek";
    explicit SeekCommand(CoreMediaPlus::Rational time) : time_(time) {}
    /// The playhead time to go to, in seconds.
    const CoreMediaPlus::Rational& time() const { return time_; }
    std::string undoDescription() const override { return "Seek"; }
    bool isMutating() const override { return false; }
    Platform::Core::Json::Value toJson() const override;
    static SeekCommand fromJson(const Platform::Core::Json::Value& json);

private:
    CoreMediaPlus::Rational time_;
};

/// A frame step; `forward` picks the identifier and the description.
template <bool forward>
class FrameStepCommand final : public CommandBus::TypedCommand<FrameStepCommand<forward>> {
public:
    static constexpr std::string_view staticTypeIdentifier = forward ? "playback.stepForward" : "playback.stepBackward";
    explicit FrameStepCommand(std::int64_t frames) : frames_(frames) {}
    std::int64_t frames() const { return frames_; }
    std::string undoDescription() const override { return forward ? "Step Forward" : "Step Backward"; }
    bool isMutating() const override { return false; }
    Platform::Core::Json::Value toJson() const override;
    static FrameStepCommand fromJson(const Platform::Core::Json::Value& json);

private:
    std::int64_t frames_;
};

using StepForwardCommand = FrameStepCommand<true>;
using StepBackwardCommand = FrameStepCommand<false>;

}  // namespace OrvantaAPI
