#pragma once
// The engine's command wiring: the handler table that the registration task walks one row at a time,
// and the synchronous registration of the command types with a command registry. Each command group
// appends its rows here (and the members its handlers need to HandlerTargets).
#include <cstddef>
#include <memory>

#include "CommandBus/CommandDispatcher.h"
#include "CommandBus/CommandRegistry.h"
#include "ViewerKit/TransportController.h"

namespace OrvantaAPI {

/// The engine members the handlers act on.
struct HandlerTargets {
    std::shared_ptr<ViewerKit::TransportController> transport;
};

/// Builds one handler with its targets and registers it with the dispatcher.
using HandlerRegistration = void (*)(CommandBus::CommandDispatcher& dispatcher, const HandlerTargets& targets);

/// The number of handler rows.
std::size_t handlerRegistrationCount();
/// Runs row `index` (< handlerRegistrationCount()).
void registerHandlerRow(std::size_t index, CommandBus::CommandDispatcher& dispatcher, const HandlerTargets& targets);
/// Adds the middleware that follows the last handler row.
void addCommandMiddleware(CommandBus::CommandDispatcher& dispatcher);

/// Enters every command type that has a handler row into `registry`.
void registerCommandTypes(CommandBus::CommandRegistry& registry);

}  // namespace OrvantaAPI
