/*
 * Converts an effect to and from JSON, including two maps with string keys: one value per key in
 * parameters, and a whole list of keyframes per key in keyframes. The two helpers handle such a
 * list, so the map functions can treat it as a single value.
 */
#include "ProjectModel/EffectData.h"

#include "ProjectModel/RecordCoding.h"

#include <nlohmann/json.hpp>

namespace ProjectModel {

namespace Json = Platform::Core::Json;
using CoreMediaPlus::ParameterValue;

namespace {

std::vector<KeyframeData> readKeyframeList(const Json::Value& json) {
    return RecordCoding::list(json, KeyframeData::fromJson);
}

Json::Value keyframeListToJson(const std::vector<KeyframeData>& keyframes) {
    return RecordCoding::listToJson(keyframes, RecordCoding::toJson);
}

}  // namespace

Json::Value EffectData::toJson() const {
    Json::Value json = Json::Value::object();
    json["id"] = RecordCoding::uuidToJson(id);
    json["effectID"] = effectID;
    json["name"] = name;
    json["isEnabled"] = isEnabled;
    // Both maps are written even when empty, because fromJson asks for their keys as required.
    json["parameters"] = RecordCoding::mapToJson(parameters, RecordCoding::toJson);
    json["keyframes"] = RecordCoding::mapToJson(keyframes, keyframeListToJson);
    return json;
}

EffectData EffectData::fromJson(const Json::Value& json) {
    using namespace RecordCoding;
    const Json::Value& object = recordObject(json);
    // Braces evaluate their items from left to right, so the first bad field is the one reported;
    // call parentheses would leave the order open.
    return EffectData{
        required(object, "id", readUuid),
        required(object, "effectID", Json::readString),
        required(object, "name", Json::readString),
        required(object, "isEnabled", Json::readBool),
        required(object, "parameters", [](const Json::Value& map) { return stringMap(map, ParameterValue::fromJson); }),
        required(object, "keyframes", [](const Json::Value& map) { return stringMap(map, readKeyframeList); })};
}

}  // namespace ProjectModel
