/*
 * Builds and compares the record of one edited sequence and converts it to and from JSON. toJson
 * and fromJson mirror each other key by key and leave list elements to their own types'
 * conversions, so a change to one must be matched in the other. The three optional lists keep
 * absent and empty apart in writing and comparison. Reading ends in the seven-argument
 * constructor, to which the shorter one also delegates.
 */
#include "ProjectModel/Sequence.h"

#include "ProjectModel/RecordCoding.h"

#include <nlohmann/json.hpp>

namespace ProjectModel {

namespace Json = Platform::Core::Json;

// The longer overload has no default arguments, so calls with four or five arguments resolve here
// and leave both clip lists absent rather than empty.
Sequence::Sequence(Platform::Core::Uuid id, std::string name, std::vector<TrackData> tracks,
                   std::vector<Marker> markers, std::optional<std::vector<TransitionData>> transitions)
    : Sequence(id, std::move(name), std::move(tracks), std::move(markers), std::move(transitions), std::nullopt,
               std::nullopt) {}

// Inside the initialisers the parameter hides the member of the same name, so each move takes from
// the parameter.
Sequence::Sequence(Platform::Core::Uuid id, std::string name, std::vector<TrackData> tracks,
                   std::vector<Marker> markers, std::optional<std::vector<TransitionData>> transitions,
                   std::optional<std::vector<CompoundClipData>> compoundClips,
                   std::optional<std::vector<MulticamClipData>> multicamClips)
    : id(id),
      name(std::move(name)),
      tracks(std::move(tracks)),
      markers(std::move(markers)),
      transitions(std::move(transitions)),
      compoundClips(std::move(compoundClips)),
      multicamClips(std::move(multicamClips)) {}

// Written out: a defaulted comparison of a record that holds itself through its compound clips crashes clang 14.
static_assert(sizeof(Sequence) == 192, "Sequence changed: compare its new field below");
bool operator==(const Sequence& a, const Sequence& b) {
    // An absent list and a present but empty one compare unequal, as std::optional defines it.
    // Order counts in each vector.
    return a.id == b.id && a.name == b.name && a.tracks == b.tracks && a.markers == b.markers &&
           a.transitions == b.transitions && a.compoundClips == b.compoundClips && a.multicamClips == b.multicamClips;
}

Json::Value Sequence::toJson() const {
    Json::Value json = Json::Value::object();
    json["id"] = RecordCoding::uuidToJson(id);
    json["name"] = name;
    // RecordCoding::toJson is written in full because the bare name would find this member
    // function first.
    json["tracks"] = RecordCoding::listToJson(tracks, RecordCoding::toJson);
    json["markers"] = RecordCoding::listToJson(markers, RecordCoding::toJson);
    // Tests presence, not content: an empty list still writes its key, which keeps it distinct
    // from an absent one.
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
