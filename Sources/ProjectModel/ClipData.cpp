/*
 * Converts a clip, with its effects, optional speed ramp and optional colour grade, to and from
 * JSON. Most fields pass straight through the constructor, but the grade is held in memory as text
 * and in the record as a nested object, so it is parsed on writing and turned back into text on
 * reading.
 */
#include "ProjectModel/ClipData.h"

#include "ProjectModel/RecordCoding.h"

#include <nlohmann/json.hpp>

namespace ProjectModel {

namespace Json = Platform::Core::Json;
using CoreMediaPlus::Rational;
using CoreMediaPlus::TimeRemapCurve;

namespace {

// Read keyframe by keyframe rather than through TimeRemapCurve::fromJson so that an error names the keyframe.
TimeRemapCurve readSpeedRamp(const Json::Value& json) {
    const Json::Value& object = RecordCoding::recordObject(json);
    TimeRemapCurve curve;
    // Only the keyframes are taken from the record; anything else in the curve keeps its default.
    curve.keyframes = RecordCoding::required(object, "keyframes", [](const Json::Value& keyframes) {
        return RecordCoding::list(keyframes, TimeRemapCurve::RemapKeyframe::fromJson);
    });
    return curve;
}

}  // namespace

Json::Value ClipData::toJson() const {
    Json::Value json = Json::Value::object();
    json["id"] = RecordCoding::uuidToJson(id);
    json["sourceAssetID"] = RecordCoding::uuidToJson(sourceAssetID);
    json["startTime"] = startTime.toJson();
    json["sourceIn"] = sourceIn.toJson();
    // The length is not stored, since duration() derives it: sourceIn 2/1 and sourceOut 5/1 give
    // 3/1, even at speed 2/1.
    json["sourceOut"] = sourceOut.toJson();
    json["speed"] = speed.toJson();
    json["isEnabled"] = isEnabled;
    json["effects"] = RecordCoding::listToJson(effects, RecordCoding::toJson);
    json["volume"] = volume;
    json["opacity"] = opacity;
    json["position"] = position.toJson();
    json["scale"] = scale.toJson();
    json["rotation"] = rotation;
    // A ramp that is present but has no keyframes is still written, so it stays distinct from
    // having no ramp.
    if (speedRamp) json["speedRamp"] = speedRamp->toJson();
    // Parsed so that the grade nests as an object; assigning the text directly would store a
    // quoted string, which requireObject in fromJson does not accept.
    if (colorGrade) json["colorGrade"] = Json::parse(*colorGrade);
    return json;
}

ClipData ClipData::fromJson(const Json::Value& json) {
    using namespace RecordCoding;
    const Json::Value& object = recordObject(json);
    // Braces: the members are read in declaration order, so the first bad one is the one reported.
    ClipData clip{
        required(object, "id", readUuid),
        required(object, "sourceAssetID", readUuid),
        required(object, "startTime", Rational::fromJson),
        required(object, "sourceIn", Rational::fromJson),
        required(object, "sourceOut", Rational::fromJson),
        required(object, "speed", Rational::fromJson),
        required(object, "isEnabled", Json::readBool),
        required(object, "effects", [](const Json::Value& effects) { return list(effects, EffectData::fromJson); }),
        required(object, "volume", Json::readDouble),
        required(object, "opacity", Json::readDouble),
        required(object, "position", Vector2::fromJson),
        required(object, "scale", Vector2::fromJson),
        required(object, "rotation", Json::readDouble),
        optional(object, "speedRamp", readSpeedRamp)};
    // The constructor has no parameter for the grade, so it is set afterwards, and a bad grade is
    // reported only once the other fields have been read. A missing key and a null both leave the
    // clip ungraded.
    if (const auto* grade = Json::optionalKey(object, "colorGrade"); grade && !grade->is_null()) {
        // Rewriting in compact form drops the source's spacing, which matters because clip
        // equality compares this text.
        clip.colorGrade = Json::writeCompact(Json::requireObject(*grade));
    }
    return clip;
}

}  // namespace ProjectModel
