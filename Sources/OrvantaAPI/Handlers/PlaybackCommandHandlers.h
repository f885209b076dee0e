#pragma once
// Handlers of the transport commands: each calls one operation of the engine's TransportController and
// returns no inverse. Frame steps count at a fixed 24 frames per second, whatever the project's rate.
//
// A seek whose time the media layer cannot represent (the invalid time, or a denominator beyond 32 bits)
// is refused in validation and leaves the transport unchanged.
#include <memory>

#include "CommandBus/CommandHandler.h"
#include "OrvantaAPI/Commands/PlaybackCommands.h"
#include "ViewerKit/TransportController.h"

namespace OrvantaAPI {

/// The rate at which frame-step commands count frames.
inline constexpr CoreMediaPlus::Rational playbackCommandFrameRate{24, 1};

/// Shared part of the transport handlers: the strong transport reference and validation that accepts all.
template <class C>
class TransportCommandHandler : public CommandBus::CommandHandler<C> {
public:
    explicit TransportCommandHandler(std::shared_ptr<ViewerKit::TransportController> transport)
        : transport_(std::move(transport)) {}
    void validate(const C&) override {}

protected:
    std::shared_ptr<ViewerKit::TransportController> transport_;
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

class StepForwardHandler final : public TransportCommandHandler<StepForwardCommand> {
public:
    using TransportCommandHandler::TransportCommandHandler;
    /// Starts the step's seek and returns before it completes.
    Platform::Core::Task<CommandBus::AnyCommand> execute(const StepForwardCommand& command) override;
};

class StepBackwardHandler final : public TransportCommandHandler<StepBackwardCommand> {
public:
    using TransportCommandHandler::TransportCommandHandler;
    /// Starts the step's seek (clamped at zero) and returns before it completes.
    Platform::Core::Task<CommandBus::AnyCommand> execute(const StepBackwardCommand& command) override;
};

}  // namespace OrvantaAPI
