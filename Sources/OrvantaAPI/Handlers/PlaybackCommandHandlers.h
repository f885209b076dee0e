#pragma once
// Handlers of the transport commands: each calls one operation of the engine's TransportController and
// returns no inverse. Frame steps count at the project's frame rate, read when the step runs.
//
// A seek whose time the media layer cannot represent (the invalid time, or a denominator beyond 32 bits),
// lies before zero or beyond 100 hours, and a frame step of a negative count or one that would go beyond
// 100 hours, are refused in validation and leave the transport unchanged.
#include <functional>
#include <memory>
#include <type_traits>

#include "CommandBus/CommandHandler.h"
#include "OrvantaAPI/Commands/PlaybackCommands.h"
#include "ViewerKit/TransportController.h"

namespace OrvantaAPI {

/// Shared part of the transport handlers: the transport and validation that accepts all.
template <class C>
class TransportCommandHandler : public CommandBus::CommandHandler<C> {
public:
    explicit TransportCommandHandler(ViewerKit::TransportController& transport) : transport_(transport) {}
    void validate(const C&) override {}

protected:
    ViewerKit::TransportController& transport_;
};

/// The project's frame rate as it is now.
using FrameRateProvider = std::function<CoreMediaPlus::Rational()>;

/// Refuses a step of `frames` frames at `frameRate` from the transport's step origin that could not be
/// carried out as asked: a negative count, or a target beyond 100 hours (forward) ("Invalid frame count"),
/// instead of letting the count wrap or the playhead land somewhere else.
void requireFrameStep(const ViewerKit::TransportController& transport, std::int64_t frames,
                      const CoreMediaPlus::Rational& frameRate, bool backward);

/// Shared part of the frame-step handlers: the transport and the rate the frames count at.
template <class C>
class FrameStepHandler : public TransportCommandHandler<C> {
public:
    FrameStepHandler(ViewerKit::TransportController& transport, FrameRateProvider frameRate)
        : TransportCommandHandler<C>(transport), frameRate_(std::move(frameRate)) {}

    void validate(const C& command) override {
        requireFrameStep(this->transport_, command->frames, frameRate_(), std::is_same_v<C, StepBackwardCommand>);
    }

protected:
    FrameRateProvider frameRate_;
};

class PlayHandler final : public TransportCommandHandler<PlayCommand> {
public:
    using TransportCommandHandler::TransportCommandHandler;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const PlayCommand& command) override;
};

class PauseHandler final : public TransportCommandHandler<PauseCommand> {
public:
    using TransportCommandHandler::TransportCommandHandler;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const PauseCommand& command) override;
};

class StopHandler final : public TransportCommandHandler<StopCommand> {
public:
    using TransportCommandHandler::TransportCommandHandler;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const StopCommand& command) override;
};

class SeekHandler final : public TransportCommandHandler<SeekCommand> {
public:
    using TransportCommandHandler::TransportCommandHandler;
    void validate(const SeekCommand& command) override;
    /// Returns once the transport's seek has completed.
    Platform::Core::Task<CommandBus::AnyCommand> execute(const SeekCommand& command) override;
};

class StepForwardHandler final : public FrameStepHandler<StepForwardCommand> {
public:
    using FrameStepHandler::FrameStepHandler;
    /// Starts the step's seek and returns before it completes.
    Platform::Core::Task<CommandBus::AnyCommand> execute(const StepForwardCommand& command) override;
};

class StepBackwardHandler final : public FrameStepHandler<StepBackwardCommand> {
public:
    using FrameStepHandler::FrameStepHandler;
    /// Starts the step's seek (clamped at zero) and returns before it completes.
    Platform::Core::Task<CommandBus::AnyCommand> execute(const StepBackwardCommand& command) override;
};

}  // namespace OrvantaAPI
