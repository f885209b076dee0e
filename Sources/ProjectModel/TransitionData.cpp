/*
 * Converts one transition between a sequence's clips to and from JSON, with its kind and direction
 * as names and its two clips as ids.
 */
#include "ProjectModel/TransitionData.h"

#include "ProjectModel/RecordCoding.h"

#include <nlohmann/json.hpp>

namespace ProjectModel {

namespace Json = Platform::Core::Json;
using CoreMediaPlus::Rational;

Json::Value TransitionData::toJson() const {
    Json::Value json = Json::Value::object();
    json["id"] = RecordCoding::uuidToJson(id);
    json["kind"] = CoreMediaPlus::enumToJson(kind);
    // Written whenever a direction is present; the kind is not consulted, here or when reading.
    if (direction) json["direction"] = CoreMediaPlus::enumToJson(*direction);
    json["duration"] = duration.toJson();
    json["clipAID"] = RecordCoding::uuidToJson(clipAID);
    json["clipBID"] = RecordCoding::uuidToJson(clipBID);
    return json;
}

// The clip ids are only decoded: nothing here looks them up among the tracks' clips or compares
// them with each other.
TransitionData TransitionData::fromJson(const Json::Value& json) {
    using namespace RecordCoding;
    const Json::Value& object = recordObject(json);
    // Braces: the members are read in declaration order, so the first bad one is the one reported.
    return TransitionData{required(object, "id", readUuid),
                          required(object, "kind", CoreMediaPlus::enumFromJson<Kind>),
                          optional(object, "direction", CoreMediaPlus::enumFromJson<Direction>),
                          required(object, "duration", Rational::fromJson),
                          required(object, "clipAID", readUuid),
                          required(object, "clipBID", readUuid)};
}

}  // namespace ProjectModel
