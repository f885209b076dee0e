#include "ProjectModel/MediaBinModel.h"

#include "ProjectModel/RecordCoding.h"

#include <nlohmann/json.hpp>

namespace ProjectModel {

namespace Json = Platform::Core::Json;

Json::Value MediaBinModel::toJson() const {
    Json::Value json = Json::Value::object();
    json["name"] = name;
    json["items"] = RecordCoding::listToJson(items, RecordCoding::toJson);
    json["subfolders"] = RecordCoding::listToJson(subfolders, RecordCoding::toJson);
    return json;
}

// Recursion depth is bounded by the JSON parser's nesting limit, so a hostile file cannot exhaust the stack here.
MediaBinModel MediaBinModel::fromJson(const Json::Value& json) {
    using namespace RecordCoding;
    const Json::Value& object = recordObject(json);
    // Braces: the members are read in declaration order, so the first bad one is the one reported.
    return MediaBinModel{
        required(object, "name", Json::readString),
        required(object, "items", [](const Json::Value& items) { return list(items, BinItemData::fromJson); }),
        required(object, "subfolders",
                 [](const Json::Value& subfolders) { return list(subfolders, MediaBinModel::fromJson); })};
}

}  // namespace ProjectModel
