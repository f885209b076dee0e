/*
 * Creates new projects and converts a whole project to JSON and back. It is the top of the
 * conversion: settings, sequences, bin and metadata each convert themselves, and this code adds
 * the project's own fields around them.
 */
#include "ProjectModel/Project.h"

#include "ProjectModel/RecordCoding.h"

#include <nlohmann/json.hpp>

namespace ProjectModel {

namespace Json = Platform::Core::Json;

// The caller supplies the time, and the one value fills both dates, so a new project starts with
// createdAt equal to modifiedAt.
Project Project::makeNew(std::string name, Platform::Core::Dates::TimePoint now) {
    return Project(currentVersion, Platform::Core::Uuid::random(), std::move(name), now, now,
                   ProjectSettings::defaultHD(), {}, MediaBinModel("Media", {}, {}), ProjectMetadata("", "", {}, {}));
}

Json::Value Project::toJson() const {
    Json::Value json = Json::Value::object();
    // Writes the project's own version, not currentVersion: a project read with version 3 is
    // written with 3 again.
    json["version"] = version;
    json["id"] = RecordCoding::uuidToJson(id);
    json["name"] = name;
    // Dates keep whole seconds only, so a project whose dates hold a fraction of a second does not
    // compare equal after a round trip.
    json["createdAt"] = RecordCoding::dateToJson(createdAt);
    json["modifiedAt"] = RecordCoding::dateToJson(modifiedAt);
    json["settings"] = settings.toJson();
    json["sequences"] = RecordCoding::listToJson(sequences, RecordCoding::toJson);
    json["bin"] = bin.toJson();
    json["metadata"] = metadata.toJson();
    return json;
}

Project Project::fromJson(const Json::Value& json) {
    using namespace RecordCoding;
    const Json::Value& object = recordObject(json);
    // Braces: the members are read in declaration order, so the first bad one is the one reported.
    return Project{
        required(object, "version", readInteger),
        required(object, "id", readUuid),
        required(object, "name", Json::readString),
        required(object, "createdAt", readDate),
        required(object, "modifiedAt", readDate),
        required(object, "settings", ProjectSettings::fromJson),
        required(object, "sequences", [](const Json::Value& sequences) { return list(sequences, Sequence::fromJson); }),
        required(object, "bin", MediaBinModel::fromJson),
        required(object, "metadata", ProjectMetadata::fromJson)};
}

}  // namespace ProjectModel
