#pragma once
// What an undo or a redo did: it stepped, it found nothing to step (an ordinary answer, not an error), or it
// failed with the CommandError that stopped it (the step is then dropped from the history). Undo and redo
// answer through this one value and never throw for a refusal, as dispatch answers through CommandResult.
// As a condition it is true when a step was made.

#include "CommandBus/CommandError.h"

#include <optional>
#include <utility>

namespace CommandBus {

class HistoryStepResult {
public:
    enum class Kind { stepped, nothingToStep, failed };

    static HistoryStepResult stepped() { return HistoryStepResult(Kind::stepped); }
    static HistoryStepResult nothingToStep() { return HistoryStepResult(Kind::nothingToStep); }
    static HistoryStepResult failed(CommandError error) {
        HistoryStepResult result(Kind::failed);
        result.error_.emplace(std::move(error));
        return result;
    }

    Kind kind() const { return kind_; }
    bool didStep() const { return kind_ == Kind::stepped; }
    bool isFailure() const { return kind_ == Kind::failed; }
    explicit operator bool() const { return didStep(); }
    /// The error of `failed`; throws std::bad_optional_access for any other case.
    const CommandError& error() const { return error_.value(); }

private:
    explicit HistoryStepResult(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::optional<CommandError> error_;
};

}  // namespace CommandBus
