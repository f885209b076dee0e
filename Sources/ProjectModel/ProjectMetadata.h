#pragma once
// ProjectMetadata: descriptive data of a project: author, description, tags and free key/value pairs.
//
// JSON: {"author", "description", "tags": [...], "customFields": {key: text}}.

#include "Platform/Core/Json.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ProjectModel {

struct ProjectMetadata {
    ProjectMetadata(std::string author, std::string description, std::vector<std::string> tags,
                    std::map<std::string, std::string> customFields)
        : author(std::move(author)),
          description(std::move(description)),
          tags(std::move(tags)),
          customFields(std::move(customFields)) {}

    std::string author;       ///< may be empty
    std::string description;  ///< may be empty
    std::vector<std::string> tags;
    std::map<std::string, std::string> customFields;

    friend bool operator==(const ProjectMetadata&, const ProjectMetadata&) = default;

    Platform::Core::Json::Value toJson() const;
    /// Throws `Platform::Core::Json::DecodeError` naming the key path of the offending value.
    static ProjectMetadata fromJson(const Platform::Core::Json::Value& json);
};

}  // namespace ProjectModel
