#include "CommandBus/CommandRegistry.h"

namespace CommandBus {

CommandRegistry& CommandRegistry::shared() {
    static CommandRegistry registry;
    return registry;
}

void CommandRegistry::store(CommandType type) {
    std::lock_guard lock(mutex_);
    std::string key = type.typeIdentifier;
    types_.insert_or_assign(std::move(key), std::move(type));
}

std::optional<CommandRegistry::CommandType> CommandRegistry::commandType(std::string_view typeIdentifier) const {
    std::lock_guard lock(mutex_);
    auto found = types_.find(typeIdentifier);
    if (found == types_.end()) return std::nullopt;
    return found->second;
}

}  // namespace CommandBus
