/*
 * Converts one media item to and from its JSON record. Writing adds the optional keys only when
 * their values are present, and reading takes those same keys through optional, so an unknown
 * value survives a round trip as unknown.
 */
#include "ProjectModel/BinItemData.h"

#include "ProjectModel/RecordCoding.h"

#include <nlohmann/json.hpp>

namespace ProjectModel {

namespace Json = Platform::Core::Json;
using CoreMediaPlus::Rational;

Json::Value BinItemData::toJson() const {
    Json::Value json = Json::Value::object();
    json["id"] = RecordCoding::uuidToJson(id);
    json["name"] = name;
    json["relativePath"] = relativePath;
    json["originalPath"] = originalPath;
    json["importDate"] = RecordCoding::dateToJson(importDate);
    if (proxyPath) json["proxyPath"] = *proxyPath;
    // Tests presence, not magnitude: a known duration of zero is still written.
    if (duration) json["duration"] = duration->toJson();
    if (videoParams) json["videoParams"] = videoParams->toJson();
    if (audioParams) json["audioParams"] = audioParams->toJson();
    return json;
}

BinItemData BinItemData::fromJson(const Json::Value& json) {
    using namespace RecordCoding;
    // The list below fills the nine-argument constructor by position. The three neighbouring
    // strings could be swapped without a compile error, and importDate comes last although toJson
    // writes it before the optional keys.
    const Json::Value& object = recordObject(json);
    // Braces: the members are read in declaration order, so the first bad one is the one reported.
    return BinItemData{required(object, "id", readUuid),
                       required(object, "name", Json::readString),
                       required(object, "relativePath", Json::readString),
                       required(object, "originalPath", Json::readString),
                       optional(object, "proxyPath", Json::readString),
                       optional(object, "duration", Rational::fromJson),
                       optional(object, "videoParams", readVideoParams),
                       optional(object, "audioParams", readAudioParams),
                       required(object, "importDate", readDate)};
}

}  // namespace ProjectModel
