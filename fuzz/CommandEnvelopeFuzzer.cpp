// Commands from outside: the first byte chooses the form. Either a command envelope as the journal and
// the collaboration layer carry it ({"typeIdentifier", "payload": base64 JSON}), or a "/commands" body
// ({"type": ..., fields...}) turned into an envelope as the remote-control route does. Either decodes to
// a registered command or throws a decode error; a decoded command encodes and decodes again.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "CommandBus/CommandRegistry.h"
#include "CommandBus/CommandSerializer.h"
#include "OrvantaAPI/Commands/ReadableCommands.h"
#include "Platform/Core/Json.h"

namespace {

namespace Json = Platform::Core::Json;
namespace CommandSerializer = CommandBus::CommandSerializer;

std::string envelopeFromBody(std::string_view body) {
    Json::Value object = Json::parse(body);
    const std::string type = Json::stringAt(object, "type");
    object.erase("type");
    const Json::Value envelope{{"typeIdentifier", type},
                               {"payload", Json::base64Encode(CommandSerializer::writeJson(object))}};
    return CommandSerializer::writeJson(envelope);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Every record type the engine lets outside input name, from the engine's own list.
    static const bool registered = [] {
        OrvantaAPI::registerReadableCommands(CommandBus::CommandRegistry::shared());
        return true;
    }();
    (void)registered;
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    CommandBus::AnyCommand command;
    try {
        command = CommandSerializer::decode(data[0] & 1 ? envelopeFromBody(input) : std::string(input));
    } catch (const std::exception&) {
        return 0;
    }
    // A command that was read is written and read again without complaint.
    const std::string text = CommandSerializer::encode(*command);
    if (CommandSerializer::encode(*CommandSerializer::decode(text)) != text) std::abort();
    return 0;
}
