#pragma once
// Handlers of the transport commands: each calls one operation of the engine's TransportController and
// returns no inverse. Frame steps count at the project's frame rate, read when the step runs.
//
// A seek whose time the media layer cannot represent (the invalid time, or a denominator beyond 32 bits)
// is refused in validation and leaves the transport unchanged.
#include <functional>
#include <memory>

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

/// Shared part of the frame-step handlers: the transport and the rate the frames count at.
template <class C>
class FrameStepHandler : public TransportCommandHandler<C> {
public:
    FrameStepHandler(ViewerKit::TransportController& transport, FrameRateProvider frameRate)
        : TransportCommandHandler<C>(transport), frameRate_(std::move(frameRate)) {}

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
