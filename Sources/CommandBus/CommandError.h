#pragma once
// The error of the command paths: a case and a message. Handlers throw it (validation and execution
// failures) and the dispatcher returns it in a failure result (those, a missing handler, an abort by a
// middleware); undo and redo return it in a failed HistoryStepResult (a missing undo handler, a handler's
// refusal); the envelope reader and the journal throw it (unknown command type).
//
// As text it reads as the case name followed by the message in parentheses and double quotes:
//     executionFailed("Aborted by middleware")
// which is also what `what()` returns.

#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace CommandBus {

class CommandError : public std::runtime_error {
public:
    /// The cases, in order; the numeric value is the error's code (0 to 4).
    enum class Code { handlerNotFound, validationFailed, executionFailed, undoFailed, serializationFailed };

    CommandError(Code code, std::string message);

    static CommandError handlerNotFound(std::string message) { return {Code::handlerNotFound, std::move(message)}; }
    static CommandError validationFailed(std::string message) { return {Code::validationFailed, std::move(message)}; }
    static CommandError executionFailed(std::string message) { return {Code::executionFailed, std::move(message)}; }
    static CommandError undoFailed(std::string message) { return {Code::undoFailed, std::move(message)}; }
    static CommandError serializationFailed(std::string message) {
        return {Code::serializationFailed, std::move(message)};
    }

    Code code() const { return code_; }
    int numericCode() const { return static_cast<int>(code_); }
    /// The message alone, without the case name.
    const std::string& message() const { return message_; }

    friend bool operator==(const CommandError& a, const CommandError& b) {
        return a.code_ == b.code_ && a.message_ == b.message_;
    }

private:
    Code code_;
    std::string message_;
};

/// The case name, such as "handlerNotFound".
std::string_view caseName(CommandError::Code code);
/// The text form: case name, then the message in parentheses and double quotes.
std::string toString(const CommandError& error);
std::ostream& operator<<(std::ostream& out, const CommandError& error);

}  // namespace CommandBus
