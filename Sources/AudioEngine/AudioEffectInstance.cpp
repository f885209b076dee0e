/*
 * Holds the state of one placed effect and tells listeners when it changes. Construction starts
 * from the defaults of the kind and lays the caller's values over them. Afterwards a setter writes
 * its field first and emits second, so a listener that reads back finds the new value. Values are
 * stored as given, with no range check.
 */
#include "AudioEngine/AudioEffectInstance.h"

#include <utility>

namespace AudioEngine {

// Members initialise in the order the class declares them, so effectType_ must stay declared
// before parameters_, whose defaults are chosen from it.
AudioEffectInstance::AudioEffectInstance(Platform::Core::Uuid id, std::string name, AudioEffectType effectType,
                                         bool isEnabled, const AudioEffectParameters& parameters)
    : id_(id),
      name_(std::move(name)),
      effectType_(std::move(effectType)),
      isEnabled_(isEnabled),
      parameters_(defaultParameters(effectType_)) {
    // An eq given only lowGain 2 ends up with seven entries: lowGain 2 and the other six defaults.
    for (const auto& [key, value] : parameters) parameters_[key] = value;
}

AudioEffectParameters AudioEffectInstance::defaultParameters(const AudioEffectType& type) {
    switch (type.kind()) {
    case AudioEffectType::Kind::eq:
        return {{"lowFrequency", 200.0f},   {"lowGain", 0.0f},  {"midFrequency", 1000.0f}, {"midGain", 0.0f},
                {"highFrequency", 6000.0f}, {"highGain", 0.0f}, {"globalGain", 0.0f}};
    case AudioEffectType::Kind::compressor:
        return {{"threshold", -20.0f},
                {"headRoom", 5.0f},
                {"attackTime", 0.001f},
                {"releaseTime", 0.05f},
                {"masterGain", 0.0f}};
    case AudioEffectType::Kind::reverb:
        return {{"wetDryMix", 30.0f}};
    case AudioEffectType::Kind::delay:
        return {{"delayTime", 0.3f}, {"feedback", 40.0f}, {"lowPassCutoff", 15000.0f}, {"wetDryMix", 20.0f}};
    case AudioEffectType::Kind::custom:
        return {};
    }
    // Reached only if the kind holds a value outside the enumerators.
    return {};
}

float AudioEffectInstance::parameter(const std::string& name, float fallback) const {
    const auto found = parameters_.find(name);
    return found == parameters_.end() ? fallback : found->second;
}

void AudioEffectInstance::setName(std::string name) {
    // The comparison has to come before the move, which leaves the argument's content unspecified.
    const bool same = name == name_;
    name_ = std::move(name);
    if (!same) changed_.emit(Property::name);
}

void AudioEffectInstance::setEnabled(bool isEnabled) {
    if (isEnabled == isEnabled_) return;
    isEnabled_ = isEnabled;
    changed_.emit(Property::isEnabled);
}

void AudioEffectInstance::setParameters(AudioEffectParameters parameters) {
    // Compared by value: a NaN never equals itself, so writing a map holding one always announces.
    const bool same = parameters == parameters_;
    parameters_ = std::move(parameters);
    if (!same) changed_.emit(Property::parameters);
}

void AudioEffectInstance::setParameter(const std::string& name, float value) {
    parameters_[name] = value;
    changed_.emit(Property::parameters);
}

}  // namespace AudioEngine
