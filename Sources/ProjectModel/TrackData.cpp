/*
 * Converts one track, with its clips, effects and cues, to and from JSON, leaving list elements to
 * their own types. The track's kind does not decide which optional keys are written or read; their
 * presence alone does. A new field needs a line in both directions here, besides its place in the
 * sequence digest.
 */
#include "ProjectModel/TrackData.h"

#include "ProjectModel/RecordCoding.h"

#include <nlohmann/json.hpp>

namespace ProjectModel {

namespace Json = Platform::Core::Json;
using CoreMediaPlus::TrackType;

Json::Value TrackData::toJson() const {
    Json::Value json = Json::Value::object();
    json["id"] = RecordCoding::uuidToJson(id);
    json["name"] = name;
    json["trackType"] = CoreMediaPlus::enumToJson(trackType);
    json["clips"] = RecordCoding::listToJson(clips, RecordCoding::toJson);
    json["isMuted"] = isMuted;
    json["isLocked"] = isLocked;
    // These tests ask whether a value is present, not what it is: a solo switch of false and a
    // volume of 0 are both written.
    if (isSolo) json["isSolo"] = *isSolo;
    if (volume) json["volume"] = *volume;
    if (pan) json["pan"] = *pan;
    if (audioEffects) json["audioEffects"] = RecordCoding::listToJson(*audioEffects, RecordCoding::toJson);
    if (cues) json["cues"] = RecordCoding::listToJson(*cues, RecordCoding::toJson);
    if (isSoundMuted) json["isSoundMuted"] = *isSoundMuted;
    return json;
}

TrackData TrackData::fromJson(const Json::Value& json) {
    using namespace RecordCoding;
    const Json::Value& object = recordObject(json);
    // Braces: the members are read in declaration order, so the first bad one is the one reported.
    TrackData track{
        required(object, "id", readUuid),
        required(object, "name", Json::readString),
        required(object, "trackType", CoreMediaPlus::enumFromJson<TrackType>),
        required(object, "clips", [](const Json::Value& clips) { return list(clips, ClipData::fromJson); }),
        required(object, "isMuted", Json::readBool),
        required(object, "isLocked", Json::readBool),
        optional(object, "isSolo", Json::readBool),
        optional(object, "volume", Json::readDouble),
        optional(object, "pan", Json::readDouble),
        optional(object, "audioEffects",
                 [](const Json::Value& effects) { return list(effects, AudioEffectData::fromJson); }),
        optional(object, "cues", [](const Json::Value& cues) { return list(cues, SubtitleCueData::fromJson); })};
    // The constructor's parameters end at cues, so this switch is set afterwards. It is also the
    // last member declared, so errors still come in declaration order.
    track.isSoundMuted = optional(object, "isSoundMuted", Json::readBool);
    return track;
}

}  // namespace ProjectModel
