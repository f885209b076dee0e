#include "OrvantaAPI/Handlers/PlaybackCommandHandlers.h"

#include <cstdint>
#include <limits>

#include "OrvantaAPI/Handlers/HandlerChecks.h"
#include "OrvantaAPI/Wiring/CommandWiring.h"

namespace OrvantaAPI {

using CommandBus::AnyCommand;
using CoreMediaPlus::Rational;
using Platform::Core::Task;

Task<AnyCommand> PlayHandler::execute(const PlayCommand&) {
    transport_.play();
    co_return nullptr;
}

Task<AnyCommand> PauseHandler::execute(const PauseCommand&) {
    transport_.pause();
    co_return nullptr;
}

Task<AnyCommand> StopHandler::execute(const StopCommand&) {
    transport_.stop();
    co_return nullptr;
}

void SeekHandler::validate(const SeekCommand& command) {
    // The media layer's times carry a 32-bit timescale: the denominator must fit it.
    const auto& time = command->time;
    if (!time.isValid() || time.denominator() > std::numeric_limits<std::int32_t>::max())
        throw CommandBus::CommandError::validationFailed("Seek time cannot be represented as a media time");
    // The transport would report such a time as the playhead although no picture is there.
    if (time < Rational::zero()) throw CommandBus::CommandError::validationFailed("Invalid seek time: before zero");
    requireRepresentableTime(time, "seek time");
}

void requireFrameStep(const ViewerKit::TransportController& transport, std::int64_t frames, const Rational& frameRate,
                      bool backward) {
    if (frames < 0) throw CommandBus::CommandError::validationFailed("Invalid frame count: negative");
    if (!frameRate.isValid() || !(Rational::zero() < frameRate))
        throw CommandBus::CommandError::validationFailed("Invalid frame rate");
    // Backward steps stop at zero; forward ones must land where a seek may go.
    const Rational distance = Rational(frames, 1) / frameRate;
    const Rational target = backward ? transport.stepOrigin() - distance : transport.stepOrigin() + distance;
    if (!distance.isValid() || !target.isValid() || Rational(maxTimeSeconds, 1) < distance ||
        Rational(maxTimeSeconds, 1) < target)
        throw CommandBus::CommandError::validationFailed("Invalid frame count: beyond 100 hours");
}

Task<AnyCommand> SeekHandler::execute(const SeekCommand& command) {
    co_await transport_.seek(command->time);
    co_return nullptr;
}

Task<AnyCommand> StepForwardHandler::execute(const StepForwardCommand& command) {
    transport_.stepForward(command->frames, frameRate_());
    co_return nullptr;
}

Task<AnyCommand> StepBackwardHandler::execute(const StepBackwardCommand& command) {
    transport_.stepBackward(command->frames, frameRate_());
    co_return nullptr;
}

// One wiring row per command; frame steps count at the project's frame rate as it is when the step runs.
constexpr CommandWiringRow playbackRows[] = {
    wire<PlayHandler, transportOf>(),
    wire<PauseHandler, transportOf>(),
    wire<StopHandler, transportOf>(),
    wire<SeekHandler, transportOf>(),
    wire<StepForwardHandler, transportOf, projectFrameRateOf>(),
    wire<StepBackwardHandler, transportOf, projectFrameRateOf>(),
};

CommandGroup playbackCommands() { return playbackRows; }

}  // namespace OrvantaAPI
