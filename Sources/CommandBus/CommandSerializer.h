#pragma once
// The command envelope: how a command travels as bytes. The remote-control server's "/commands" route is its
// one user in the editor; CommandMacro and CommandJournal write and read it too, but nothing in the editor
// makes a macro or a journal (only their tests do). An envelope is one compact JSON object with exactly two members, in
// this order:
//     {"payload":"<base64 of the command's own JSON>","typeIdentifier":"<the command's identifier>"}
// The command's own JSON is written by the same writer: compact, object keys sorted, every "/" inside
// a string escaped as "\/", text otherwise as UTF-8. The base64 is standard, with padding and no line
// breaks; its own "/" characters are escaped like any other string's. The text never holds a raw line
// feed.
//
// Reading accepts the members in any order and ignores other members; both must be present,
// "typeIdentifier" a string and "payload" a string of valid base64. Then the identifier is looked up
// in the registry (under its lock, for that lookup only) and the payload decoded as that type.
// Errors: Platform::Core::Json::DecodeError for malformed JSON, a missing or mistyped member, invalid
// base64 or a payload the command type cannot read; CommandError serializationFailed
// "Unknown command type: <id>" for an identifier the registry does not hold. Writing passes the
// command's Platform::Core::Json::EncodeError on.

#include "CommandBus/Command.h"
#include "CommandBus/CommandRegistry.h"

#include <string>
#include <string_view>

namespace CommandBus::CommandSerializer {

/// The envelope bytes of `command`.
std::string encode(const Command& command);

/// The command held by the envelope `bytes`, typed through the shared registry.
AnyCommand decode(std::string_view bytes);
/// The same, through `registry`.
AnyCommand decode(std::string_view bytes, const CommandRegistry& registry);

/// The JSON text the envelope writer produces for `value`: compact, keys sorted, "/" escaped.
std::string writeJson(const Platform::Core::Json::Value& value);

}  // namespace CommandBus::CommandSerializer
