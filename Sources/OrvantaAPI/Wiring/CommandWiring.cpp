#include "OrvantaAPI/Wiring/CommandWiring.h"

#include <array>
#include <stdexcept>

#include "CommandBus/Middleware/LoggingMiddleware.h"

namespace OrvantaAPI {

namespace {

std::array<CommandGroupWiring, 5> groups() {
    return {editingCommandWiring(), effectCommandWiring(), playbackCommandWiring(), projectCommandWiring(),
            timelineExtendedCommandWiring()};
}

}  // namespace

std::size_t handlerRegistrationCount() {
    std::size_t count = 0;
    for (const auto& group : groups()) count += group.handlerRows.size();
    return count;
}

void registerHandlerRow(std::size_t index, CommandBus::CommandDispatcher& dispatcher, OrvantaEngine& engine) {
    for (const auto& group : groups()) {
        if (index < group.handlerRows.size()) return group.handlerRows[index](dispatcher, engine);
        index -= group.handlerRows.size();
    }
    throw std::out_of_range("handler row out of range");
}

void addCommandMiddleware(CommandBus::CommandDispatcher& dispatcher) {
    dispatcher.addMiddleware(std::make_shared<CommandBus::LoggingMiddleware>());
}

void registerCommandTypes(CommandBus::CommandRegistry& registry) {
    for (const auto& group : groups())
        if (group.registerTypes != nullptr) group.registerTypes(registry);
}

}  // namespace OrvantaAPI
