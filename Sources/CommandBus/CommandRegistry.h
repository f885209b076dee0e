#pragma once
// The table from command type identifier to command type, used to turn a command's JSON back into a
// typed command. Separate from the dispatcher's handler table: a type may be decodable without a
// handler, and the reverse.
//
// Thread-safe: registration and lookup may come from any thread; each holds the registry's lock for one
// table access only, so decoding happens outside the lock. `shared()` is the process-wide registry the
// engine fills and the envelope reader consults; a plain `CommandRegistry` is an independent one.

#include "CommandBus/Command.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace CommandBus {

class CommandRegistry {
public:
    /// Builds a command of the registered type from its JSON; throws Platform::Core::Json::DecodeError.
    using Decoder = AnyCommand (*)(const Platform::Core::Json::Value& json);

    /// What the registry knows about one command type.
    struct CommandType {
        std::string typeIdentifier;
        Decoder decode = nullptr;
    };

    /// The process-wide registry, created on first use.
    static CommandRegistry& shared();

    CommandRegistry() = default;
    CommandRegistry(const CommandRegistry&) = delete;
    CommandRegistry& operator=(const CommandRegistry&) = delete;

    /// Stores `T` under its identifier; a later registration under the same identifier replaces it.
    template <CommandRecord T>
    void registerType() {
        store(CommandType{std::string(T::staticTypeIdentifier), &decodeAs<T>});
    }

    /// The type registered under `typeIdentifier`, or nothing.
    std::optional<CommandType> commandType(std::string_view typeIdentifier) const;

    /// The identifiers of every registered type, in identifier order.
    std::vector<std::string> typeIdentifiers() const;

private:
    template <CommandRecord T>
    static AnyCommand decodeAs(const Platform::Core::Json::Value& json) {
        return makeCommand(T::fromJson(json));
    }

    void store(CommandType type);

    mutable std::mutex mutex_;
    std::map<std::string, CommandType, std::less<>> types_;
};

}  // namespace CommandBus
