#pragma once
// Field types of the effect and keyframe records that carry a whole effect's or keyframe's state, so that
// undoing a removal or a replacement can rebuild exactly what was there. Each is a small value with its own
// JSON form, coded for the records through RecordFields.
//
//   EffectParameterMap     {"name": ParameterValue JSON, ...}
//   KeyframeInterpolation  {"linear": {}}, {"hold": {}} or
//                          {"bezier": {"inTangent": [x, y], "outTangent": [x, y]}}
//   EffectKeyframeTracks   {"name": [{"time": [n, d], "value": ParameterValue JSON,
//                                     "interpolation": KeyframeInterpolation JSON}, ...], ...}
//
// Reading throws Platform::Core::Json::DecodeError and builds nothing. A keyframe list is read in the order
// written and then kept sorted with one keyframe per time (a later keyframe at an existing time replaces it).
#include <map>
#include <string>

#include "CoreMediaPlus/ParameterValue.h"
#include "CoreMediaPlus/ParameterValues.h"
#include "EffectsEngine/AnimatedParameters.h"
#include "EffectsEngine/KeyframeTrack.h"
#include "Platform/Core/Json.h"

namespace OrvantaAPI {

/// An effect's static parameter values by name.
struct EffectParameterMap {
    std::map<std::string, CoreMediaPlus::ParameterValue> values;

    static EffectParameterMap from(const CoreMediaPlus::ParameterValues& parameters);
    CoreMediaPlus::ParameterValues::Map toMap() const;

    Platform::Core::Json::Value toJson() const;
    static EffectParameterMap fromJson(const Platform::Core::Json::Value& json);
    friend bool operator==(const EffectParameterMap&, const EffectParameterMap&) = default;
};

/// How a keyframe's value travels to the next keyframe.
struct KeyframeInterpolation {
    EffectsEngine::KeyframeTrack::Keyframe::InterpolationType value;

    Platform::Core::Json::Value toJson() const;
    static KeyframeInterpolation fromJson(const Platform::Core::Json::Value& json);
    friend bool operator==(const KeyframeInterpolation&, const KeyframeInterpolation&) = default;
};

/// An effect's keyframe tracks by parameter name (empty tracks included).
struct EffectKeyframeTracks {
    EffectsEngine::KeyframeTracks tracks;

    Platform::Core::Json::Value toJson() const;
    static EffectKeyframeTracks fromJson(const Platform::Core::Json::Value& json);
    friend bool operator==(const EffectKeyframeTracks&, const EffectKeyframeTracks&) = default;
};

}  // namespace OrvantaAPI
