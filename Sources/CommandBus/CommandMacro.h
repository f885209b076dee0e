#pragma once
// CommandMacro groups an ordered list of commands of any types under one undo description.
//
// Its JSON form carries each inner command as a complete envelope (CommandSerializer), so commands of
// different types travel in one record:
//     {"commands":["<base64 of envelope 1>", ...],"undoDescription":"..."}
// Each element is base64 of an envelope whose own "payload" is base64 of the inner command's JSON.
// Reading turns the elements back into commands through the shared registry, in order; the first
// failure (malformed JSON or base64, an unknown type) ends the reading and is passed on.
//
// Nothing in the editor makes a macro (only its tests do). The macro's own type ("builtin.macro") is not
// registered with the registry and has no handler in the editor: dispatching one fails with handlerNotFound, and a
// macro nested in a macro encodes but does not decode ("Unknown command type: builtin.macro").

#include "CommandBus/Command.h"

#include <string>
#include <string_view>
#include <vector>

namespace CommandBus {

class CommandMacro final : public TypedCommand<CommandMacro> {
public:
    static constexpr std::string_view staticTypeIdentifier = "builtin.macro";

    CommandMacro(std::vector<AnyCommand> commands, std::string undoDescription);

    const std::vector<AnyCommand>& commands() const { return commands_; }

    std::string undoDescription() const override { return undoDescription_; }
    bool isMutating() const override { return true; }
    Platform::Core::Json::Value toJson() const override;
    static CommandMacro fromJson(const Platform::Core::Json::Value& json);

private:
    std::vector<AnyCommand> commands_;
    std::string undoDescription_;
};

}  // namespace CommandBus
