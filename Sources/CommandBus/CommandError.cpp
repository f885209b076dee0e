/*
 * Turns a CommandError's code and message into the one text that what(), toString and the stream
 * operator all give.
 */
#include "CommandBus/CommandError.h"

#include <array>

namespace CommandBus {
namespace {

std::string render(CommandError::Code code, const std::string& message) {
    return std::string(caseName(code)) + "(\"" + message + "\")";
}

}  // namespace

// The base is built first, so render reads the message before it is moved into message_.
CommandError::CommandError(Code code, std::string message)
    : std::runtime_error(render(code, message)), code_(code), message_(std::move(message)) {}

std::string_view caseName(CommandError::Code code) {
    // Indexed by the enum's value, so the order must follow Code.
    static constexpr std::array<std::string_view, 5> names = {"handlerNotFound", "validationFailed", "executionFailed",
                                                              "undoFailed", "serializationFailed"};
    return names.at(static_cast<std::size_t>(code));
}

std::string toString(const CommandError& error) { return error.what(); }

std::ostream& operator<<(std::ostream& out, const CommandError& error) { return out << error.what(); }

}  // namespace CommandBus
