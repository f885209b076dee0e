#pragma once
// Sequence: one edited sequence as stored in the project: its tracks in order and its markers in stored order.
//
// JSON: {"id", "name", "tracks": [...], "markers": [...]}, and "transitions": [...], left out when absent (files
// written before it existed lack it).

#include "Platform/Core/Json.h"
#include "Platform/Core/Uuid.h"
#include "ProjectModel/Marker.h"
#include "ProjectModel/TrackData.h"
#include "ProjectModel/TransitionData.h"

#include <optional>

#include <string>
#include <utility>
#include <vector>

namespace ProjectModel {

struct Sequence {
    Sequence(Platform::Core::Uuid id, std::string name, std::vector<TrackData> tracks, std::vector<Marker> markers,
             std::optional<std::vector<TransitionData>> transitions = std::nullopt)
        : id(id),
          name(std::move(name)),
          tracks(std::move(tracks)),
          markers(std::move(markers)),
          transitions(std::move(transitions)) {}

    Platform::Core::Uuid id;
    std::string name;
    std::vector<TrackData> tracks;
    std::vector<Marker> markers;
    /// The transitions between the sequence's clips.
    std::optional<std::vector<TransitionData>> transitions;

    friend bool operator==(const Sequence&, const Sequence&) = default;

    Platform::Core::Json::Value toJson() const;
    /// Throws `Platform::Core::Json::DecodeError` naming the key path of the offending value.
    static Sequence fromJson(const Platform::Core::Json::Value& json);
};

}  // namespace ProjectModel
