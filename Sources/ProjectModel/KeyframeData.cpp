/*
 * Converts one keyframe to a JSON object and back, handing the time, value and tangents to their
 * own types' conversions. Writer and reader must agree on the key names, since each spells them
 * out separately.
 */
#include "ProjectModel/KeyframeData.h"

#include "ProjectModel/RecordCoding.h"

#include <nlohmann/json.hpp>

namespace ProjectModel {

namespace Json = Platform::Core::Json;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::Rational;

Json::Value KeyframeData::toJson() const {
    Json::Value json = Json::Value::object();
    json["time"] = time.toJson();
    json["value"] = value.toJson();
    json["interpolation"] = CoreMediaPlus::enumToJson(interpolation);
    // An absent tangent leaves its key out instead of writing null, and the reader fetches both
    // tangents through optional. Each is tested separately, so a keyframe with only one handle
    // keeps just that one.
    if (outTangent) json["outTangent"] = outTangent->toJson();
    if (inTangent) json["inTangent"] = inTangent->toJson();
    return json;
}

KeyframeData KeyframeData::fromJson(const Json::Value& json) {
    const Json::Value& object = RecordCoding::recordObject(json);
    // Braces: the members are read in declaration order, so the first bad one is the one reported.
    return KeyframeData{RecordCoding::required(object, "time", Rational::fromJson),
                        RecordCoding::required(object, "value", ParameterValue::fromJson),
                        RecordCoding::required(object, "interpolation", CoreMediaPlus::enumFromJson<InterpolationType>),
                        RecordCoding::optional(object, "outTangent", Vector2::fromJson),
                        RecordCoding::optional(object, "inTangent", Vector2::fromJson)};
}

}  // namespace ProjectModel
