#pragma once
// MulticamClipData: a multicam clip as stored with the sequence whose placeholder clip shows it (that clip's
// `sourceAssetID` is this record's `id`): its camera angles, the angle shown before the first switch, and the
// timed switches between angles.
//
// JSON: {"id", "name", "angles": [{"id", "name", "sourceAssetID", "sourceIn": [n, d], "sourceOut": [n, d]}],
// "activeAngleIndex", "angleSwitches": [{"time": [n, d], "angleIndex"}]}.

#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/Uuid.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ProjectModel {

struct MulticamClipData {
    struct Angle {
        Platform::Core::Uuid id;
        std::string name;
        Platform::Core::Uuid sourceAssetID;
        CoreMediaPlus::Rational sourceIn;
        CoreMediaPlus::Rational sourceOut;
        friend bool operator==(const Angle&, const Angle&) = default;
    };
    struct AngleSwitch {
        CoreMediaPlus::Rational time;
        std::int64_t angleIndex = 0;
        friend bool operator==(const AngleSwitch&, const AngleSwitch&) = default;
    };

    Platform::Core::Uuid id;
    std::string name;
    std::vector<Angle> angles;
    std::int64_t activeAngleIndex = 0;
    std::vector<AngleSwitch> angleSwitches;

    friend bool operator==(const MulticamClipData&, const MulticamClipData&) = default;

    Platform::Core::Json::Value toJson() const;
    /// Throws `Platform::Core::Json::DecodeError` naming the key path of the offending value.
    static MulticamClipData fromJson(const Platform::Core::Json::Value& json);
};

}  // namespace ProjectModel
