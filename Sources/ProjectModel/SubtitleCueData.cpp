/*
 * Converts a subtitle cue, its style and its colours to and from JSON. The work nests: a cue hands
 * its look to SubtitleStyleData, which hands the text and background colours to SubtitleColorData,
 * and reading descends the same way. Each reader supplies a value for every member, so the
 * defaults in the structs play no part in loading. A new field needs a line in both the writer and
 * the reader of its type.
 */
#include "ProjectModel/SubtitleCueData.h"

#include "ProjectModel/RecordCoding.h"

#include <nlohmann/json.hpp>

namespace ProjectModel {

namespace Json = Platform::Core::Json;
using CoreMediaPlus::Rational;

Json::Value SubtitleColorData::toJson() const {
    Json::Value json = Json::Value::object();
    json["r"] = r;
    json["g"] = g;
    json["b"] = b;
    json["a"] = a;
    return json;
}

SubtitleColorData SubtitleColorData::fromJson(const Json::Value& json) {
    using namespace RecordCoding;
    const Json::Value& object = recordObject(json);
    // The braces fix left-to-right evaluation, so if both r and b are bad, r is the one reported.
    return SubtitleColorData{required(object, "r", Json::readDouble), required(object, "g", Json::readDouble),
                             required(object, "b", Json::readDouble), required(object, "a", Json::readDouble)};
}

Json::Value SubtitleStyleData::toJson() const {
    Json::Value json = Json::Value::object();
    json["fontName"] = fontName;
    json["fontSize"] = fontSize;
    json["textColor"] = textColor.toJson();
    // Presence alone decides: a background colour with a = 0 is still present and is written.
    if (backgroundColor) json["backgroundColor"] = backgroundColor->toJson();
    // Both enumerations are stored as the names listed in the header's EnumCases, so a new value
    // needs its name there too.
    json["position"] = CoreMediaPlus::enumToJson(position);
    json["alignment"] = CoreMediaPlus::enumToJson(alignment);
    json["isBold"] = isBold;
    json["isItalic"] = isItalic;
    return json;
}

SubtitleStyleData SubtitleStyleData::fromJson(const Json::Value& json) {
    using namespace RecordCoding;
    const Json::Value& object = recordObject(json);
    // Braces: the members are read in declaration order, so the first bad one is the one reported.
    return SubtitleStyleData{required(object, "fontName", Json::readString),
                             required(object, "fontSize", Json::readDouble),
                             required(object, "textColor", SubtitleColorData::fromJson),
                             optional(object, "backgroundColor", SubtitleColorData::fromJson),
                             required(object, "position", CoreMediaPlus::enumFromJson<Position>),
                             required(object, "alignment", CoreMediaPlus::enumFromJson<Alignment>),
                             required(object, "isBold", Json::readBool),
                             required(object, "isItalic", Json::readBool)};
}

Json::Value SubtitleCueData::toJson() const {
    Json::Value json = Json::Value::object();
    json["id"] = RecordCoding::uuidToJson(id);
    json["text"] = text;
    json["startTime"] = startTime.toJson();
    json["endTime"] = endTime.toJson();
    json["style"] = style.toJson();
    return json;
}

SubtitleCueData SubtitleCueData::fromJson(const Json::Value& json) {
    using namespace RecordCoding;
    const Json::Value& object = recordObject(json);
    // Read in brace order: a cue with a bad endTime and a bad style reports endTime. The two times
    // are not compared with each other here.
    return SubtitleCueData{required(object, "id", readUuid), required(object, "text", Json::readString),
                           required(object, "startTime", Rational::fromJson),
                           required(object, "endTime", Rational::fromJson),
                           required(object, "style", SubtitleStyleData::fromJson)};
}

}  // namespace ProjectModel
