#pragma once
// The engine's command wiring: the handler table that the registration task walks one row at a time,
// and the synchronous registration of the command types with a command registry.
//
// Each command group keeps its own rows and type list in its `…CommandWiring.cpp`; the engine's table is
// the groups' rows in the order below, followed by the logging middleware. A row builds one handler over
// the engine members it acts on and registers it with the dispatcher; the dispatcher is released before
// those members, so handlers may hold plain references to them.
#include <cstddef>
#include <span>

#include "CommandBus/CommandDispatcher.h"
#include "CommandBus/CommandRegistry.h"

namespace OrvantaAPI {

class OrvantaEngine;

/// Builds one handler over the engine's members and registers it with the dispatcher.
using HandlerRegistration = void (*)(CommandBus::CommandDispatcher& dispatcher, OrvantaEngine& engine);

/// One command group: its handler rows and the record types it enters into the command registry.
struct CommandGroupWiring {
    std::span<const HandlerRegistration> handlerRows;
    void (*registerTypes)(CommandBus::CommandRegistry& registry) = nullptr;
};

// The groups, in registration order.
CommandGroupWiring editingCommandWiring();
CommandGroupWiring effectCommandWiring();
CommandGroupWiring playbackCommandWiring();
CommandGroupWiring projectCommandWiring();
CommandGroupWiring timelineExtendedCommandWiring();

/// The number of handler rows of all groups.
std::size_t handlerRegistrationCount();
/// Runs row `index` (< handlerRegistrationCount()) of the concatenated table.
void registerHandlerRow(std::size_t index, CommandBus::CommandDispatcher& dispatcher, OrvantaEngine& engine);
/// Adds the middleware that follows the last handler row.
void addCommandMiddleware(CommandBus::CommandDispatcher& dispatcher);

/// Enters every registrable command type of every group into `registry`.
void registerCommandTypes(CommandBus::CommandRegistry& registry);

}  // namespace OrvantaAPI
