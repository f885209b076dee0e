/*
 * Holds a fixed table of functions that each build one transport handler and register it with a
 * dispatcher, next to the separate list of command types for the registry.
 */
#include "OrvantaAPI/CommandWiring.h"

#include <array>

#include "CommandBus/Middleware/LoggingMiddleware.h"
#include "OrvantaAPI/Commands/PlaybackCommands.h"
#include "OrvantaAPI/Handlers/PlaybackCommandHandlers.h"

namespace OrvantaAPI {

namespace {

// Each instantiation has the same signature, so handlers of different types fit in one table of
// plain function pointers.
template <class Handler>
void registerTransportHandler(CommandBus::CommandDispatcher& dispatcher, const HandlerTargets& targets) {
    dispatcher.registerHandler(std::make_shared<Handler>(targets.transport));
}

// The size is written out: a seventh row does not compile until it is raised, and a size above the
// number of rows would leave null pointers at the end.
constexpr std::array<HandlerRegistration, 6> handlerRows = {
    &registerTransportHandler<PlayHandler>,        &registerTransportHandler<PauseHandler>,
    &registerTransportHandler<StopHandler>,        &registerTransportHandler<SeekHandler>,
    &registerTransportHandler<StepForwardHandler>, &registerTransportHandler<StepBackwardHandler>,
};

}  // namespace

std::size_t handlerRegistrationCount() { return handlerRows.size(); }

void registerHandlerRow(std::size_t index, CommandBus::CommandDispatcher& dispatcher, const HandlerTargets& targets) {
    // at() throws std::out_of_range for an index of 6 or more.
    handlerRows.at(index)(dispatcher, targets);
}

void addCommandMiddleware(CommandBus::CommandDispatcher& dispatcher) {
    dispatcher.addMiddleware(std::make_shared<CommandBus::LoggingMiddleware>());
}

// This list is kept by hand apart from handlerRows, so a new row needs its command type added here
// as well.
void registerCommandTypes(CommandBus::CommandRegistry& registry) {
    registry.registerType<PlayCommand>();
    registry.registerType<PauseCommand>();
    registry.registerType<StopCommand>();
    registry.registerType<SeekCommand>();
    registry.registerType<StepForwardCommand>();
    registry.registerType<StepBackwardCommand>();
}

}  // namespace OrvantaAPI
