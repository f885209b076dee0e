/*
 * Converts audio effects and their component descriptions to and from JSON values. The two
 * directions mirror each other key by key, and an effect hands its nested component record to
 * AudioComponentData for both. A key added or renamed on one side needs the same change on the
 * other, or stored records no longer load.
 */
#include "ProjectModel/AudioEffectData.h"

#include "ProjectModel/RecordCoding.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace ProjectModel {

namespace Json = Platform::Core::Json;

namespace {

std::uint32_t readUInt32(const Json::Value& json) {
    const std::int64_t value = Json::readInt64(json);
    // Checked while the value is still 64 bits wide, because the cast below would wrap silently:
    // 4294967295 passes, while 4294967296 would become 0 and -1 would become 4294967295.
    if (value < 0 || value > std::numeric_limits<std::uint32_t>::max())
        throw Json::DecodeError(Json::DecodeError::Kind::dataCorrupted, "Value does not fit a 32-bit code");
    return static_cast<std::uint32_t>(value);
}

}  // namespace

Json::Value AudioComponentData::toJson() const {
    Json::Value json = Json::Value::object();
    json["componentType"] = componentType;
    json["componentSubType"] = componentSubType;
    json["componentManufacturer"] = componentManufacturer;
    json["componentFlags"] = componentFlags;
    json["componentFlagsMask"] = componentFlagsMask;
    return json;
}

AudioComponentData AudioComponentData::fromJson(const Json::Value& json) {
    using namespace RecordCoding;
    const Json::Value& object = recordObject(json);
    // Filled by position: all five members have the same type, so a swapped pair would still
    // compile and put codes in the wrong fields.
    return AudioComponentData{
        required(object, "componentType", readUInt32), required(object, "componentSubType", readUInt32),
        required(object, "componentManufacturer", readUInt32), required(object, "componentFlags", readUInt32),
        required(object, "componentFlagsMask", readUInt32)};
}

Json::Value AudioEffectData::toJson() const {
    Json::Value json = Json::Value::object();
    json["id"] = RecordCoding::uuidToJson(id);
    json["name"] = name;
    json["kind"] = CoreMediaPlus::enumToJson(kind);
    // Depends on whether a component is held, not on the kind, so the two fields are stored
    // independently of each other.
    if (component) json["component"] = component->toJson();
    json["isEnabled"] = isEnabled;
    json["parameters"] = RecordCoding::mapToJson(parameters, [](double value) { return Json::Value(value); });
    return json;
}

AudioEffectData AudioEffectData::fromJson(const Json::Value& json) {
    using namespace RecordCoding;
    const Json::Value& object = recordObject(json);
    // Braces: the members are read in declaration order, so the first bad one is the one reported.
    return AudioEffectData{
        required(object, "id", readUuid),
        required(object, "name", Json::readString),
        required(object, "kind", CoreMediaPlus::enumFromJson<Kind>),
        optional(object, "component", AudioComponentData::fromJson),
        required(object, "isEnabled", Json::readBool),
        required(object, "parameters", [](const Json::Value& map) { return stringMap(map, Json::readDouble); })};
}

}  // namespace ProjectModel
