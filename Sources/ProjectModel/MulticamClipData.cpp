/*
 * Converts a multicam clip to JSON and back. The clip's own pair of methods handles the outer
 * object and passes each angle and each switch to a pair of local helpers, so every nested record
 * has its writer and reader side by side. A key renamed in one of a pair must be renamed in the
 * other.
 */
#include "ProjectModel/MulticamClipData.h"

#include "ProjectModel/RecordCoding.h"

#include <nlohmann/json.hpp>

namespace ProjectModel {

namespace Json = Platform::Core::Json;
using CoreMediaPlus::Rational;

namespace {

// The angle refers to its media by id alone; sourceIn and sourceOut are written as exact
// rationals, not as floating-point seconds.
Json::Value angleToJson(const MulticamClipData::Angle& angle) {
    Json::Value json = Json::Value::object();
    json["id"] = RecordCoding::uuidToJson(angle.id);
    json["name"] = angle.name;
    json["sourceAssetID"] = RecordCoding::uuidToJson(angle.sourceAssetID);
    json["sourceIn"] = angle.sourceIn.toJson();
    json["sourceOut"] = angle.sourceOut.toJson();
    return json;
}

MulticamClipData::Angle angleFromJson(const Json::Value& json) {
    using namespace RecordCoding;
    const Json::Value& object = recordObject(json);
    // Brace initialisation runs left to right and fills the aggregate by position, so these reads
    // must stay in the order in which Angle declares its members. Swapping sourceIn and sourceOut
    // there would still compile and exchange the two times.
    return MulticamClipData::Angle{required(object, "id", readUuid), required(object, "name", Json::readString),
                                   required(object, "sourceAssetID", readUuid),
                                   required(object, "sourceIn", Rational::fromJson),
                                   required(object, "sourceOut", Rational::fromJson)};
}

Json::Value switchToJson(const MulticamClipData::AngleSwitch& angleSwitch) {
    Json::Value json = Json::Value::object();
    json["time"] = angleSwitch.time.toJson();
    json["angleIndex"] = angleSwitch.angleIndex;
    return json;
}

MulticamClipData::AngleSwitch switchFromJson(const Json::Value& json) {
    using namespace RecordCoding;
    const Json::Value& object = recordObject(json);
    // The index is taken as a plain number, because the list of angles is not available here. Code
    // that subscripts angles with it has to check the range itself.
    return MulticamClipData::AngleSwitch{required(object, "time", Rational::fromJson),
                                         required(object, "angleIndex", readInteger)};
}

}  // namespace

Json::Value MulticamClipData::toJson() const {
    Json::Value json = Json::Value::object();
    json["id"] = RecordCoding::uuidToJson(id);
    json["name"] = name;
    json["angles"] = RecordCoding::listToJson(angles, angleToJson);
    // Written as it stands, without comparing it to the number of angles; with an empty angles
    // list it is still stored, by default as 0.
    json["activeAngleIndex"] = activeAngleIndex;
    json["angleSwitches"] = RecordCoding::listToJson(angleSwitches, switchToJson);
    return json;
}

MulticamClipData MulticamClipData::fromJson(const Json::Value& json) {
    using namespace RecordCoding;
    const Json::Value& object = recordObject(json);
    // Braces: the members are read in declaration order, so the first bad one is the one reported.
    return MulticamClipData{
        required(object, "id", readUuid), required(object, "name", Json::readString),
        required(object, "angles", [](const Json::Value& angles) { return list(angles, angleFromJson); }),
        required(object, "activeAngleIndex", readInteger),
        required(object, "angleSwitches", [](const Json::Value& switches) { return list(switches, switchFromJson); })};
}

}  // namespace ProjectModel
