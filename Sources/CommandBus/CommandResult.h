#pragma once
// The outcome of a command: it ran (`success`), it ran and produced a value (`successWithValue`, for
// middlewares and callers that report values; the dispatcher never makes one), or it did not run
// (`failure` with a CommandError). There is no JSON form.

#include "CommandBus/CommandError.h"

#include <any>
#include <variant>

namespace CommandBus {

class CommandResult {
public:
    enum class Kind { success, successWithValue, failure };

    static CommandResult success() { return CommandResult(State(std::in_place_index<0>)); }
    static CommandResult successWithValue(std::any value) {
        return CommandResult(State(std::in_place_index<1>, std::move(value)));
    }
    static CommandResult failure(CommandError error) {
        return CommandResult(State(std::in_place_index<2>, std::move(error)));
    }

    Kind kind() const { return static_cast<Kind>(state_.index()); }
    bool isFailure() const { return kind() == Kind::failure; }

    /// The value of `successWithValue`; throws std::bad_variant_access for any other case.
    const std::any& value() const { return std::get<std::any>(state_); }
    /// The error of `failure`; throws std::bad_variant_access for any other case.
    const CommandError& error() const { return std::get<CommandError>(state_); }

private:
    struct Success {};
    // Alternatives in the order of `Kind`.
    using State = std::variant<Success, std::any, CommandError>;

    explicit CommandResult(State state) : state_(std::move(state)) {}

    State state_;
};

}  // namespace CommandBus
