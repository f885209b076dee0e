#include "ProjectModel/Sequence.h"

#include "ProjectModel/RecordCoding.h"

#include <nlohmann/json.hpp>

namespace ProjectModel {

namespace Json = Platform::Core::Json;

Json::Value Sequence::toJson() const {
    Json::Value json = Json::Value::object();
    json["id"] = RecordCoding::uuidToJson(id);
    json["name"] = name;
    json["tracks"] = RecordCoding::listToJson(tracks, RecordCoding::toJson);
    json["markers"] = RecordCoding::listToJson(markers, RecordCoding::toJson);
    if (transitions) json["transitions"] = RecordCoding::listToJson(*transitions, RecordCoding::toJson);
    if (compoundClips) json["compoundClips"] = RecordCoding::listToJson(*compoundClips, RecordCoding::toJson);
    if (multicamClips) json["multicamClips"] = RecordCoding::listToJson(*multicamClips, RecordCoding::toJson);
    return json;
}

Sequence Sequence::fromJson(const Json::Value& json) {
    using namespace RecordCoding;
    const Json::Value& object = recordObject(json);
    // Braces: the members are read in declaration order, so the first bad one is the one reported.
    return Sequence{
        required(object, "id", readUuid),
        required(object, "name", Json::readString),
        required(object, "tracks", [](const Json::Value& tracks) { return list(tracks, TrackData::fromJson); }),
        required(object, "markers", [](const Json::Value& markers) { return list(markers, Marker::fromJson); }),
        optional(object, "transitions",
                 [](const Json::Value& transitions) { return list(transitions, TransitionData::fromJson); }),
        optional(object, "compoundClips",
                 [](const Json::Value& compounds) { return list(compounds, CompoundClipData::fromJson); }),
        optional(object, "multicamClips",
                 [](const Json::Value& multicams) { return list(multicams, MulticamClipData::fromJson); })};
}

}  // namespace ProjectModel
