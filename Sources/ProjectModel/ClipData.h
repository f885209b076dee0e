#pragma once
// ClipData: one clip on a track as stored in the project. Times are Rational seconds: where the clip starts on
// the sequence, `sourceIn` and `sourceOut` (sourceIn plus the clip's length on the timeline, whatever the speed,
// as the live clip keeps them) and the playback rate. The optional speed ramp, when it has keyframes, replaces
// the constant speed in mapping timeline offsets to source times; it does not change the length.
//
// JSON: an object with the field names as keys; "speedRamp" is left out when there is none and a null or
// missing "speedRamp" reads as none.

#include "CoreMediaPlus/Rational.h"
#include "CoreMediaPlus/TimeRemapCurve.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/Uuid.h"
#include "ProjectModel/EffectData.h"
#include "ProjectModel/Vector2.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ProjectModel {

struct ClipData {
    ClipData(Platform::Core::Uuid id, Platform::Core::Uuid sourceAssetID, CoreMediaPlus::Rational startTime,
             CoreMediaPlus::Rational sourceIn, CoreMediaPlus::Rational sourceOut, CoreMediaPlus::Rational speed,
             bool isEnabled, std::vector<EffectData> effects, double volume, double opacity, Vector2 position,
             Vector2 scale, double rotation, std::optional<CoreMediaPlus::TimeRemapCurve> speedRamp = std::nullopt)
        : id(id),
          sourceAssetID(sourceAssetID),
          startTime(startTime),
          sourceIn(sourceIn),
          sourceOut(sourceOut),
          speed(speed),
          isEnabled(isEnabled),
          effects(std::move(effects)),
          volume(volume),
          opacity(opacity),
          position(position),
          scale(scale),
          rotation(rotation),
          speedRamp(std::move(speedRamp)) {}

    Platform::Core::Uuid id;
    Platform::Core::Uuid sourceAssetID;  ///< the bin item / imported asset the clip plays
    CoreMediaPlus::Rational startTime;   ///< position of the clip's first frame on the sequence
    CoreMediaPlus::Rational sourceIn;
    CoreMediaPlus::Rational sourceOut;
    CoreMediaPlus::Rational speed;  ///< 1/1 is normal speed
    bool isEnabled;
    std::vector<EffectData> effects;
    double volume;     ///< neutral 1
    double opacity;    ///< neutral 1
    Vector2 position;  ///< neutral (0, 0)
    Vector2 scale;     ///< neutral (1, 1)
    double rotation;   ///< neutral 0
    std::optional<CoreMediaPlus::TimeRemapCurve> speedRamp;
    /// The clip's colour grade: its stored JSON object as compact text (read and written by the engine);
    /// absent when ungraded.
    std::optional<std::string> colorGrade;

    /// Length on the timeline: sourceOut − sourceIn (the invalid value when either is invalid).
    CoreMediaPlus::Rational duration() const { return sourceOut - sourceIn; }

    friend bool operator==(const ClipData&, const ClipData&) = default;

    /// Non-finite numbers are copied into the value as they are; the project writer refuses them.
    Platform::Core::Json::Value toJson() const;
    /// Throws `Platform::Core::Json::DecodeError` naming the key path of the offending value.
    static ClipData fromJson(const Platform::Core::Json::Value& json);
};

}  // namespace ProjectModel
