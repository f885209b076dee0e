// The handlers of the transport commands and their wiring rows. Each handler calls one operation of the
// engine's TransportController and returns no inverse. Frame steps count at the project's frame rate, read
// when the step runs.
//
// A seek whose time the media layer cannot represent (the invalid time, or a denominator beyond 32 bits),
// lies before zero or beyond 100 hours, and a frame step of a negative count or one that would go beyond
// 100 hours, are refused in validation and leave the transport unchanged.
#include "OrvantaAPI/Commands/PlaybackCommands.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <type_traits>
#include <utility>

#include "CommandBus/CommandHandler.h"
#include "OrvantaAPI/Handlers/HandlerChecks.h"
#include "OrvantaAPI/Wiring/CommandWiring.h"
#include "ViewerKit/TransportController.h"

namespace OrvantaAPI {

namespace {

using CommandBus::AnyCommand;
using CommandBus::CommandError;
using CoreMediaPlus::Rational;
using Platform::Core::Task;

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
using FrameRateProvider = std::function<Rational()>;

/// Refuses a step of `frames` frames at `frameRate` from the transport's step origin that could not be
/// carried out as asked: a negative count, or a target beyond 100 hours (forward) ("Invalid frame count"),
/// instead of letting the count wrap or the playhead land somewhere else.
void requireFrameStep(const ViewerKit::TransportController& transport, std::int64_t frames, const Rational& frameRate,
                      bool backward) {
    if (frames < 0) throw CommandError::validationFailed("Invalid frame count: negative");
    if (!frameRate.isValid() || !(Rational::zero() < frameRate))
        throw CommandError::validationFailed("Invalid frame rate");
    // Backward steps stop at zero; forward ones must land where a seek may go.
    const Rational distance = Rational(frames, 1) / frameRate;
    const Rational target = backward ? transport.stepOrigin() - distance : transport.stepOrigin() + distance;
    if (!distance.isValid() || !target.isValid() || Rational(maxTimeSeconds, 1) < distance ||
        Rational(maxTimeSeconds, 1) < target)
        throw CommandError::validationFailed("Invalid frame count: beyond 100 hours");
}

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
    Task<AnyCommand> execute(const PlayCommand&) override {
        transport_.play();
        co_return nullptr;
    }
};

class PauseHandler final : public TransportCommandHandler<PauseCommand> {
public:
    using TransportCommandHandler::TransportCommandHandler;
    Task<AnyCommand> execute(const PauseCommand&) override {
        transport_.pause();
        co_return nullptr;
    }
};

class StopHandler final : public TransportCommandHandler<StopCommand> {
public:
    using TransportCommandHandler::TransportCommandHandler;
    Task<AnyCommand> execute(const StopCommand&) override {
        transport_.stop();
        co_return nullptr;
    }
};

class SeekHandler final : public TransportCommandHandler<SeekCommand> {
public:
    using TransportCommandHandler::TransportCommandHandler;

    void validate(const SeekCommand& command) override {
        // The media layer's times carry a 32-bit timescale: the denominator must fit it.
        const auto& time = command->time;
        if (!time.isValid() || time.denominator() > std::numeric_limits<std::int32_t>::max())
            throw CommandError::validationFailed("Seek time cannot be represented as a media time");
        // The transport would report such a time as the playhead although no picture is there.
        if (time < Rational::zero()) throw CommandError::validationFailed("Invalid seek time: before zero");
        requireRepresentableTime(time, "seek time");
    }

    /// Returns once the transport's seek has completed.
    Task<AnyCommand> execute(const SeekCommand& command) override {
        co_await transport_.seek(command->time);
        co_return nullptr;
    }
};

class StepForwardHandler final : public FrameStepHandler<StepForwardCommand> {
public:
    using FrameStepHandler::FrameStepHandler;
    /// Starts the step's seek and returns before it completes.
    Task<AnyCommand> execute(const StepForwardCommand& command) override {
        transport_.stepForward(command->frames, frameRate_());
        co_return nullptr;
    }
};

class StepBackwardHandler final : public FrameStepHandler<StepBackwardCommand> {
public:
    using FrameStepHandler::FrameStepHandler;
    /// Starts the step's seek (clamped at zero) and returns before it completes.
    Task<AnyCommand> execute(const StepBackwardCommand& command) override {
        transport_.stepBackward(command->frames, frameRate_());
        co_return nullptr;
    }
};

// One wiring row per command; frame steps count at the project's frame rate as it is when the step runs.
constexpr CommandWiringRow playbackRows[] = {
    wire<PlayHandler, transportOf>(),
    wire<PauseHandler, transportOf>(),
    wire<StopHandler, transportOf>(),
    wire<SeekHandler, transportOf>(),
    wire<StepForwardHandler, transportOf, projectFrameRateOf>(),
    wire<StepBackwardHandler, transportOf, projectFrameRateOf>(),
};

}  // namespace

CommandGroup playbackCommands() { return playbackRows; }

}  // namespace OrvantaAPI
