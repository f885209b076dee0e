#pragma once
// TrackData: one track of a sequence as stored in the project: its kind, its clips in stored order and its mute
// and lock switches; an audio or video track also its mixer settings and effect chain (a video track's for
// the sound of its clips, with a mute of its own), a subtitle track its cues.
//
// JSON: {"id", "name", "trackType": "video" | "audio" | "subtitle", "clips": [...], "isMuted", "isLocked"}, and,
// each left out when absent (files written before they existed lack them): "isSolo", "volume", "pan",
// "audioEffects": [...], "cues": [...], "isSoundMuted".

#include "CoreMediaPlus/Enumerations.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/Uuid.h"
#include "ProjectModel/AudioEffectData.h"
#include "ProjectModel/ClipData.h"
#include "ProjectModel/SubtitleCueData.h"

#include <optional>

#include <string>
#include <utility>
#include <vector>

namespace ProjectModel {

struct TrackData {
    TrackData(Platform::Core::Uuid id, std::string name, CoreMediaPlus::TrackType trackType,
              std::vector<ClipData> clips, bool isMuted, bool isLocked, std::optional<bool> isSolo = std::nullopt,
              std::optional<double> volume = std::nullopt, std::optional<double> pan = std::nullopt,
              std::optional<std::vector<AudioEffectData>> audioEffects = std::nullopt,
              std::optional<std::vector<SubtitleCueData>> cues = std::nullopt)
        : id(id),
          name(std::move(name)),
          trackType(trackType),
          clips(std::move(clips)),
          isMuted(isMuted),
          isLocked(isLocked),
          isSolo(isSolo),
          volume(volume),
          pan(pan),
          audioEffects(std::move(audioEffects)),
          cues(std::move(cues)) {}

    Platform::Core::Uuid id;
    std::string name;
    CoreMediaPlus::TrackType trackType;
    std::vector<ClipData> clips;
    bool isMuted;
    bool isLocked;
    /// Audio and video tracks: the mixer's solo switch, level factor and pan (−1 left … 1 right).
    std::optional<bool> isSolo;
    std::optional<double> volume;
    std::optional<double> pan;
    /// Audio and video tracks: the mixer's effect chain, in processing order.
    std::optional<std::vector<AudioEffectData>> audioEffects;
    /// Subtitle tracks: the cues in stored order.
    std::optional<std::vector<SubtitleCueData>> cues;
    /// Video tracks: the mixer's mute of the sound (`isMuted` hides the picture).
    std::optional<bool> isSoundMuted;

    friend bool operator==(const TrackData&, const TrackData&) = default;

    Platform::Core::Json::Value toJson() const;
    /// Throws `Platform::Core::Json::DecodeError` naming the key path of the offending value.
    static TrackData fromJson(const Platform::Core::Json::Value& json);
};

}  // namespace ProjectModel
