#pragma once
// EffectData: one effect applied to a clip, as stored: which effect, its display name, whether it is on, the
// current value of each parameter and the keyframes of each animated parameter (both by parameter name).
//
// JSON: {"id", "effectID", "name", "isEnabled", "parameters": {name: <ParameterValue>},
// "keyframes": {name: [<KeyframeData>, ...]}}.

#include "CoreMediaPlus/ParameterValue.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/Uuid.h"
#include "ProjectModel/KeyframeData.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ProjectModel {

struct EffectData {
    using Parameters = std::map<std::string, CoreMediaPlus::ParameterValue>;
    using Keyframes = std::map<std::string, std::vector<KeyframeData>>;

    EffectData(Platform::Core::Uuid id, std::string effectID, std::string name, bool isEnabled, Parameters parameters,
               Keyframes keyframes)
        : id(id),
          effectID(std::move(effectID)),
          name(std::move(name)),
          isEnabled(isEnabled),
          parameters(std::move(parameters)),
          keyframes(std::move(keyframes)) {}

    Platform::Core::Uuid id;  ///< this effect instance
    std::string effectID;     ///< the kind of effect
    std::string name;
    bool isEnabled;
    Parameters parameters;
    Keyframes keyframes;

    friend bool operator==(const EffectData&, const EffectData&) = default;

    Platform::Core::Json::Value toJson() const;
    /// Throws `Platform::Core::Json::DecodeError` naming the key path of the offending value.
    static EffectData fromJson(const Platform::Core::Json::Value& json);
};

}  // namespace ProjectModel
