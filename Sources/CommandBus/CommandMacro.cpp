/*
 * Builds a macro from a list of commands and converts it to and from JSON. Each inner command goes
 * through CommandSerializer and then base64; reading undoes the two steps in reverse and ends in
 * the same constructor, so its null check covers decoded commands too.
 */
#include "CommandBus/CommandMacro.h"

#include "CommandBus/CommandSerializer.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace CommandBus {
namespace {

namespace Json = Platform::Core::Json;

}  // namespace

CommandMacro::CommandMacro(std::vector<AnyCommand> commands, std::string undoDescription)
    : commands_(std::move(commands)), undoDescription_(std::move(undoDescription)) {
    // Checks the member, since the parameter has been moved from. toJson dereferences each command
    // and relies on this.
    for (const auto& command : commands_)
        if (!command) throw std::invalid_argument("A command macro cannot hold a null command.");
}

Json::Value CommandMacro::toJson() const {
    Json::Value envelopes = Json::Value::array();
    for (const auto& command : commands_) envelopes.push_back(Json::base64Encode(CommandSerializer::encode(*command)));
    Json::Value json = Json::Value::object();
    json["undoDescription"] = undoDescription_;
    json["commands"] = std::move(envelopes);
    return json;
}

CommandMacro CommandMacro::fromJson(const Json::Value& json) {
    std::string undoDescription = Json::stringAt(json, "undoDescription");
    const Json::Value& envelopes = Json::requireArray(Json::requireKey(json, "commands"));
    std::vector<AnyCommand> commands;
    commands.reserve(envelopes.size());
    for (const Json::Value& element : envelopes) {
        // An empty result means invalid base64; it must become an error before the dereference
        // below.
        auto envelope = Json::base64Decode(Json::readString(element));
        if (!envelope)
            throw Json::DecodeError(Json::DecodeError::Kind::dataCorrupted,
                                    "An element of \"commands\" is not valid base64.");
        commands.push_back(CommandSerializer::decode(*envelope));
    }
    return CommandMacro(std::move(commands), std::move(undoDescription));
}

}  // namespace CommandBus
