#pragma once
// Project: the whole persisted project, the root of the project file: settings, sequences, the media bin and
// metadata, with identity, name and creation/modification dates (stored to whole seconds).
//
// JSON: {"version", "id", "name", "createdAt", "modifiedAt", "settings", "sequences", "bin", "metadata"}.
// `version` is read as stored, whatever its value; no migration happens here.

#include "Platform/Core/Dates.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/Uuid.h"
#include "ProjectModel/MediaBinModel.h"
#include "ProjectModel/ProjectMetadata.h"
#include "ProjectModel/ProjectSettings.h"
#include "ProjectModel/Sequence.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ProjectModel {

struct Project {
    /// The format version written for new projects.
    static constexpr std::int64_t currentVersion = 1;

    Project(std::int64_t version, Platform::Core::Uuid id, std::string name, Platform::Core::Dates::TimePoint createdAt,
            Platform::Core::Dates::TimePoint modifiedAt, ProjectSettings settings, std::vector<Sequence> sequences,
            MediaBinModel bin, ProjectMetadata metadata)
        : version(version),
          id(id),
          name(std::move(name)),
          createdAt(createdAt),
          modifiedAt(modifiedAt),
          settings(std::move(settings)),
          sequences(std::move(sequences)),
          bin(std::move(bin)),
          metadata(std::move(metadata)) {}

    /// A fresh project as the editor starts one: current version, a new random id, both dates `now`, the HD
    /// settings, no sequences, an empty bin named "Media" and empty metadata.
    static Project makeNew(std::string name, Platform::Core::Dates::TimePoint now);

    std::int64_t version;
    Platform::Core::Uuid id;
    std::string name;
    Platform::Core::Dates::TimePoint createdAt;
    Platform::Core::Dates::TimePoint modifiedAt;  ///< last change; saving leaves it alone
    ProjectSettings settings;
    std::vector<Sequence> sequences;
    MediaBinModel bin;
    ProjectMetadata metadata;

    friend bool operator==(const Project&, const Project&) = default;

    Platform::Core::Json::Value toJson() const;
    /// Throws `Platform::Core::Json::DecodeError` naming the key path of the offending value.
    static Project fromJson(const Platform::Core::Json::Value& json);
};

}  // namespace ProjectModel
