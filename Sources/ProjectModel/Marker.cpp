#include "ProjectModel/Marker.h"

#include "ProjectModel/RecordCoding.h"

#include <nlohmann/json.hpp>

namespace ProjectModel {

namespace Json = Platform::Core::Json;
using CoreMediaPlus::Rational;

Json::Value Marker::toJson() const {
    Json::Value json = Json::Value::object();
    json["id"] = RecordCoding::uuidToJson(id);
    json["name"] = name;
    json["time"] = time.toJson();
    json["color"] = CoreMediaPlus::enumToJson(color);
    json["notes"] = notes;
    return json;
}

Marker Marker::fromJson(const Json::Value& json) {
    using namespace RecordCoding;
    const Json::Value& object = recordObject(json);
    // Braces: the members are read in declaration order, so the first bad one is the one reported.
    return Marker{required(object, "id", readUuid), required(object, "name", Json::readString),
                  required(object, "time", Rational::fromJson),
                  required(object, "color", CoreMediaPlus::enumFromJson<MarkerColor>),
                  required(object, "notes", Json::readString)};
}

}  // namespace ProjectModel
