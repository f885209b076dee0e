/*
 * Converts a transition placed between two clips to and from JSON, with ids as UUID strings and
 * with the type and duration handled by their own JSON conversions.
 */
#include "EffectsEngine/TransitionInstance.h"

#include <nlohmann/json.hpp>
#include <string>

namespace EffectsEngine {

namespace Json = Platform::Core::Json;
using CoreMediaPlus::Rational;
using Platform::Core::Uuid;

namespace {

// Fails in two ways: stringAt deals with a key it cannot read as a string, while a string that
// does not parse as a UUID is reported here with its text quoted.
Uuid uuidAt(const Json::Value& object, std::string_view key) {
    const std::string text = Json::stringAt(object, key);
    if (auto id = Uuid::parse(text)) return *id;
    throw Json::DecodeError(Json::DecodeError::Kind::dataCorrupted,
                            "Attempted to decode a UUID from the invalid UUID string \"" + text + "\".");
}

}  // namespace

Json::Value TransitionInstance::toJson() const {
    Json::Value json = Json::Value::object();
    json["id"] = id_.string();
    json["type"] = type_.toJson();
    json["duration"] = duration_.toJson();
    json["clipAID"] = clipAID_.string();
    json["clipBID"] = clipBID_.string();
    return json;
}

TransitionInstance TransitionInstance::fromJson(const Json::Value& json) {
    // Checked up front, so a non-object is rejected before a field is looked up.
    Json::requireObject(json);
    // Braced initialisation reads the fields in order, so the first bad one is the one reported.
    return TransitionInstance{uuidAt(json, "id"), TransitionType::fromJson(Json::requireKey(json, "type")),
                              Rational::fromJson(Json::requireKey(json, "duration")), uuidAt(json, "clipAID"),
                              uuidAt(json, "clipBID")};
}

}  // namespace EffectsEngine
