/*
 * Stores and looks up command types in one map, with each access under mutex_.
 */
#include "CommandBus/CommandRegistry.h"

namespace CommandBus {

CommandRegistry& CommandRegistry::shared() {
    static CommandRegistry registry;
    return registry;
}

void CommandRegistry::store(CommandType type) {
    std::lock_guard lock(mutex_);
    // Copied first, because type is moved into the map together with its identifier.
    std::string key = type.typeIdentifier;
    types_.insert_or_assign(std::move(key), std::move(type));
}

std::optional<CommandRegistry::CommandType> CommandRegistry::commandType(std::string_view typeIdentifier) const {
    std::lock_guard lock(mutex_);
    auto found = types_.find(typeIdentifier);
    if (found == types_.end()) return std::nullopt;
    // A copy, so the caller can use it after the lock is released and the entry replaced.
    return found->second;
}

std::vector<std::string> CommandRegistry::typeIdentifiers() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> identifiers;
    identifiers.reserve(types_.size());
    for (const auto& [identifier, type] : types_) identifiers.push_back(identifier);
    return identifiers;
}

}  // namespace CommandBus
