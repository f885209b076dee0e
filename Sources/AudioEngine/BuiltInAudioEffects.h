#pragma once
// The catalogue of the four built-in audio effects (parametric EQ, compressor, reverb, delay): for each its
// identifier, display name, browser category, effect kind and parameter schema (display name, default,
// minimum, maximum). Editors offer the ranges; `rangeRefusal` refuses values outside them (nothing clamps).

#include "AudioEngine/AudioEffectInstance.h"
#include "CoreMediaPlus/NamedEnum.h"
#include "CoreMediaPlus/ParameterDescriptor.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace AudioEngine {

/// Browser category of a built-in effect. Text and JSON form: the case name.
enum class BuiltInAudioEffectCategory { equalizer, dynamics, reverb, delay };

struct BuiltInAudioEffectDescriptor {
    std::string id;
    std::string name;
    BuiltInAudioEffectCategory category;
    AudioEffectType effectType;
    std::vector<CoreMediaPlus::ParameterDescriptor> parameterDescriptors;
};

class BuiltInAudioEffects {
public:
    /// The four descriptors in catalogue order, built once.
    static const std::vector<BuiltInAudioEffectDescriptor>& all();
    /// The descriptor with exactly this id (case-sensitive), or null.
    static const BuiltInAudioEffectDescriptor* descriptor(const std::string& id);
    /// The descriptors of one category, in catalogue order.
    static std::vector<BuiltInAudioEffectDescriptor> descriptors(BuiltInAudioEffectCategory category);
    /// A new enabled instance with a fresh id, the descriptor's name and kind and the kind's defaults;
    /// null for an unknown id.
    static std::shared_ptr<AudioEffectInstance> createInstance(const std::string& id);
    /// Why `value` cannot be given to `parameter` of an effect of kind `type`: outside the range the catalogue
    /// declares for it, or not finite; the text names the parameter and its range. Nothing for a value within
    /// range, a name the kind does not declare, or a custom kind.
    static std::optional<std::string> rangeRefusal(const AudioEffectType& type, const std::string& parameter,
                                                   float value);
};

}  // namespace AudioEngine

template <>
struct CoreMediaPlus::EnumCases<AudioEngine::BuiltInAudioEffectCategory> {
    static constexpr std::string_view typeName = "BuiltInAudioEffectCategory";
    static constexpr auto names = std::to_array<std::string_view>({"equalizer", "dynamics", "reverb", "delay"});
};
