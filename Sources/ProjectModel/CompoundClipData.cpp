#include "ProjectModel/CompoundClipData.h"

#include "ProjectModel/RecordCoding.h"

#include <nlohmann/json.hpp>

namespace ProjectModel {

namespace Json = Platform::Core::Json;

Json::Value CompoundClipData::toJson() const {
    Json::Value json = Json::Value::object();
    json["id"] = RecordCoding::uuidToJson(id);
    json["name"] = name;
    if (parentClipID) json["parentClipID"] = RecordCoding::uuidToJson(*parentClipID);
    json["sequence"] = sequence.toJson();
    return json;
}

CompoundClipData CompoundClipData::fromJson(const Json::Value& json) {
    using namespace RecordCoding;
    const Json::Value& object = recordObject(json);
    // Braces: the members are read in declaration order, so the first bad one is the one reported.
    return CompoundClipData{required(object, "id", readUuid), required(object, "name", Json::readString),
                            optional(object, "parentClipID", readUuid),
                            required(object, "sequence", Sequence::fromJson)};
}

}  // namespace ProjectModel
