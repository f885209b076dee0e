#pragma once
// AudioEffectInstance: one effect placed on an audio track — its identity, display name, kind, enabled
// flag and parameter values by name (32-bit floats, stored unclamped). Shared by reference between a
// track's effect chain and its editors, and used from one thread at a time.
//
// Observation: `changed` announces the property written, after the change. Writing a name, flag or map
// equal to the current one stores it silently; `setParameter` edits the map in place and always announces.

#include "AudioEngine/AudioEffectType.h"
#include "Platform/Core/Signal.h"
#include "Platform/Core/Uuid.h"

#include <map>
#include <string>

namespace AudioEngine {

/// Parameter values by name.
using AudioEffectParameters = std::map<std::string, float>;

class AudioEffectInstance {
public:
    enum class Property { name, isEnabled, parameters };

    /// The parameters are the kind's defaults overlaid with `parameters`: a given name replaces its default,
    /// names outside the defaults are added.
    AudioEffectInstance(Platform::Core::Uuid id, std::string name, AudioEffectType effectType, bool isEnabled,
                        const AudioEffectParameters& parameters = {});
    AudioEffectInstance(const AudioEffectInstance&) = delete;
    AudioEffectInstance& operator=(const AudioEffectInstance&) = delete;

    /// The defaults of a kind (none for a custom kind).
    static AudioEffectParameters defaultParameters(const AudioEffectType& type);

    const Platform::Core::Uuid& id() const { return id_; }
    const AudioEffectType& effectType() const { return effectType_; }
    const std::string& name() const { return name_; }
    bool isEnabled() const { return isEnabled_; }
    const AudioEffectParameters& parameters() const { return parameters_; }
    /// The stored value of `name`, or `fallback` when the map lacks it.
    float parameter(const std::string& name, float fallback) const;

    void setName(std::string name);
    void setEnabled(bool isEnabled);
    void setParameters(AudioEffectParameters parameters);
    /// Stores one value, adding the name when missing.
    void setParameter(const std::string& name, float value);

    Platform::Core::Signal<Property>& changed() { return changed_; }

private:
    const Platform::Core::Uuid id_;
    std::string name_;
    const AudioEffectType effectType_;
    bool isEnabled_;
    AudioEffectParameters parameters_;
    Platform::Core::Signal<Property> changed_;
};

}  // namespace AudioEngine
