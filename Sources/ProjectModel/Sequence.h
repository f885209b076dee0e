#pragma once
// Sequence: one edited sequence as stored in the project: its tracks in order and its markers in stored order.
//
// JSON: {"id", "name", "tracks": [...], "markers": [...]}, and "transitions": [...], "compoundClips": [...] and
// "multicamClips": [...], each left out when absent (files written before it existed lack it). The compound and
// multicam clips are the models their placeholder clips stand for (CompoundClipData.h, MulticamClipData.h).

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

struct CompoundClipData;
struct MulticamClipData;

struct Sequence {
    // Defined where the compound and multicam records are complete: a default argument or an inline body here
    // would need them before they are.
    Sequence(Platform::Core::Uuid id, std::string name, std::vector<TrackData> tracks, std::vector<Marker> markers,
             std::optional<std::vector<TransitionData>> transitions = std::nullopt);
    Sequence(Platform::Core::Uuid id, std::string name, std::vector<TrackData> tracks, std::vector<Marker> markers,
             std::optional<std::vector<TransitionData>> transitions,
             std::optional<std::vector<CompoundClipData>> compoundClips,
             std::optional<std::vector<MulticamClipData>> multicamClips);

    Platform::Core::Uuid id;
    std::string name;
    std::vector<TrackData> tracks;
    std::vector<Marker> markers;
    /// The transitions between the sequence's clips.
    std::optional<std::vector<TransitionData>> transitions;
    /// The compound and multicam clips whose placeholders lie in this sequence (or in a compound's nested one).
    std::optional<std::vector<CompoundClipData>> compoundClips;
    std::optional<std::vector<MulticamClipData>> multicamClips;

    friend bool operator==(const Sequence&, const Sequence&);

    Platform::Core::Json::Value toJson() const;
    /// Throws `Platform::Core::Json::DecodeError` naming the key path of the offending value.
    static Sequence fromJson(const Platform::Core::Json::Value& json);
};

}  // namespace ProjectModel

// A compound clip holds a whole sequence: the two records are complete only together.
#include "ProjectModel/CompoundClipData.h"
#include "ProjectModel/MulticamClipData.h"
