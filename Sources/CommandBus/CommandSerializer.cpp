#include "CommandBus/CommandSerializer.h"

#include "CommandBus/CommandError.h"

#include <nlohmann/json.hpp>

namespace CommandBus::CommandSerializer {
namespace {

namespace Json = Platform::Core::Json;

constexpr std::string_view payloadKey = "payload";
constexpr std::string_view typeIdentifierKey = "typeIdentifier";

struct Envelope {
    std::string typeIdentifier;
    std::string payload;  // the command's JSON text
};

// Reads both members before anything else is consulted, as one record.
Envelope readEnvelope(std::string_view bytes) {
    const Json::Value object = Json::parse(bytes);
    Envelope envelope;
    envelope.typeIdentifier = Json::stringAt(object, typeIdentifierKey);
    auto payload = Json::base64Decode(Json::stringAt(object, payloadKey));
    if (!payload)
        throw Json::DecodeError(Json::DecodeError::Kind::dataCorrupted, "The member \"payload\" is not valid base64.");
    envelope.payload = std::move(*payload);
    return envelope;
}

}  // namespace

std::string writeJson(const Json::Value& value) {
    // In compact JSON a "/" can only stand inside a string (keys included), so escaping every one is
    // exactly the writer's rule for strings.
    const std::string text = Json::writeCompact(value);
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        if (c == '/') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string encode(const Command& command) {
    const std::string payload = writeJson(command.toJson());
    Json::Value envelope = Json::Value::object();
    envelope[std::string(payloadKey)] = Json::base64Encode(payload);
    envelope[std::string(typeIdentifierKey)] = std::string(command.typeIdentifier());
    return writeJson(envelope);
}

AnyCommand decode(std::string_view bytes) { return decode(bytes, CommandRegistry::shared()); }

AnyCommand decode(std::string_view bytes, const CommandRegistry& registry) {
    Envelope envelope = readEnvelope(bytes);
    auto type = registry.commandType(envelope.typeIdentifier);
    if (!type) throw CommandError::serializationFailed("Unknown command type: " + envelope.typeIdentifier);
    return type->decode(Json::parse(envelope.payload));
}

}  // namespace CommandBus::CommandSerializer
