#pragma once
// TrackData: one track of a sequence as stored in the project: its kind, its clips in stored order and its mute
// and lock switches.
//
// JSON: {"id", "name", "trackType": "video" | "audio" | "subtitle", "clips": [...], "isMuted", "isLocked"}.

#include "CoreMediaPlus/Enumerations.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/Uuid.h"
#include "ProjectModel/ClipData.h"

#include <string>
#include <utility>
#include <vector>

namespace ProjectModel {

struct TrackData {
    TrackData(Platform::Core::Uuid id, std::string name, CoreMediaPlus::TrackType trackType, std::vector<ClipData> clips,
              bool isMuted, bool isLocked)
        : id(id), name(std::move(name)), trackType(trackType), clips(std::move(clips)), isMuted(isMuted),
          isLocked(isLocked) {}

    Platform::Core::Uuid id;
    std::string name;
    CoreMediaPlus::TrackType trackType;
    std::vector<ClipData> clips;
    bool isMuted;
    bool isLocked;

    friend bool operator==(const TrackData&, const TrackData&) = default;

    Platform::Core::Json::Value toJson() const;
    /// Throws `Platform::Core::Json::DecodeError` naming the key path of the offending value.
    static TrackData fromJson(const Platform::Core::Json::Value& json);
};

}  // namespace ProjectModel
