/*
 * Turns each transport request into one command, wraps it and hands it to the dispatcher. The
 * dispatcher's task is returned as it is, without being awaited here, so the caller waits for the
 * outcome and reads any refusal from the result.
 */
#include "OrvantaAPI/Facades/PlaybackAPI.h"

#include "OrvantaAPI/Commands/PlaybackCommands.h"

namespace OrvantaAPI {

using CommandBus::CommandResult;
using CommandBus::makeCommand;
using Platform::Core::Task;

PlaybackAPI::PlaybackAPI(CommandBus::CommandDispatcher& dispatcher, ViewerKit::TransportController& transport)
    : dispatcher_(dispatcher), transport_(transport) {}

Task<CommandResult> PlaybackAPI::play() { return dispatcher_.dispatch(makeCommand(PlayCommand())); }

Task<CommandResult> PlaybackAPI::pause() { return dispatcher_.dispatch(makeCommand(PauseCommand())); }

Task<CommandResult> PlaybackAPI::stop() { return dispatcher_.dispatch(makeCommand(StopCommand())); }

Task<CommandResult> PlaybackAPI::seek(CoreMediaPlus::Rational time) {
    return dispatcher_.dispatch(makeCommand(SeekCommand({.time = time})));
}

Task<CommandResult> PlaybackAPI::stepForward(std::int64_t frames) {
    return dispatcher_.dispatch(makeCommand(StepForwardCommand({.frames = frames})));
}

// The count is handed on unchanged; the stop at zero is applied after the dispatch, not here.
Task<CommandResult> PlaybackAPI::stepBackward(std::int64_t frames) {
    return dispatcher_.dispatch(makeCommand(StepBackwardCommand({.frames = frames})));
}

}  // namespace OrvantaAPI
