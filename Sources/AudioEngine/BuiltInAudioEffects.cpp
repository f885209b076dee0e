/*
 * Holds the built-in effect catalogue as one table built on first use, and answers lookups by
 * scanning it in order. Instance creation and range checks both read that table, so an identifier,
 * default or limit is changed in makeCatalogue. The parameter defaults are repeated as fallbacks
 * in EffectUnitMapping.cpp, and the two sets must be kept equal.
 */
#include "AudioEngine/BuiltInAudioEffects.h"

#include "CoreMediaPlus/ParameterRange.h"

namespace AudioEngine {

namespace {

using Float = CoreMediaPlus::ParameterDescriptor::Float;

// Each Float lists key, display name, default, minimum and maximum: lowFrequency starts at 200 and
// may range from 20 to 500. The keys are the strings EffectUnitMapping.cpp reads from an instance,
// so renaming one here alone would leave its unit on the fallback value.
std::vector<BuiltInAudioEffectDescriptor> makeCatalogue() {
    return {
        {"builtin.audio.parametricEQ",
         "Parametric EQ",
         BuiltInAudioEffectCategory::equalizer,
         AudioEffectType::eq(),
         {Float{"lowFrequency", "Low Frequency", 200, 20, 500}, Float{"lowGain", "Low Gain", 0, -24, 24},
          Float{"midFrequency", "Mid Frequency", 1000, 200, 8000}, Float{"midGain", "Mid Gain", 0, -24, 24},
          Float{"highFrequency", "High Frequency", 6000, 2000, 20000}, Float{"highGain", "High Gain", 0, -24, 24},
          Float{"globalGain", "Output Gain", 0, -24, 24}}},
        {"builtin.audio.compressor",
         "Compressor",
         BuiltInAudioEffectCategory::dynamics,
         AudioEffectType::compressor(),
         {Float{"threshold", "Threshold (dB)", -20, -40, 20}, Float{"headRoom", "Head Room (dB)", 5, 0.1, 40},
          Float{"attackTime", "Attack (s)", 0.001, 0.0001, 0.2}, Float{"releaseTime", "Release (s)", 0.05, 0.01, 3},
          Float{"masterGain", "Makeup Gain (dB)", 0, -40, 40}}},
        {"builtin.audio.reverb",
         "Reverb",
         BuiltInAudioEffectCategory::reverb,
         AudioEffectType::reverb(),
         {Float{"wetDryMix", "Dry/Wet Mix", 30, 0, 100}}},
        {"builtin.audio.delay",
         "Delay",
         BuiltInAudioEffectCategory::delay,
         AudioEffectType::delay(),
         {Float{"delayTime", "Delay Time (s)", 0.3, 0, 2}, Float{"feedback", "Feedback (%)", 40, -100, 100},
          Float{"lowPassCutoff", "Low Pass Cutoff (Hz)", 15000, 10, 20000},
          Float{"wetDryMix", "Dry/Wet Mix", 20, 0, 100}}},
    };
}

}  // namespace

const std::vector<BuiltInAudioEffectDescriptor>& BuiltInAudioEffects::all() {
    // A function-local static is initialised once even if several threads call first. The vector
    // is const and never rebuilt, so pointers returned by descriptor stay valid while the program
    // runs.
    static const std::vector<BuiltInAudioEffectDescriptor> catalogue = makeCatalogue();
    return catalogue;
}

const BuiltInAudioEffectDescriptor* BuiltInAudioEffects::descriptor(const std::string& id) {
    for (const auto& entry : all())
        if (entry.id == id) return &entry;
    return nullptr;
}

// Matches are copied, so the caller may change or keep the result without touching the catalogue;
// a category without entries gives an empty vector.
std::vector<BuiltInAudioEffectDescriptor> BuiltInAudioEffects::descriptors(BuiltInAudioEffectCategory category) {
    std::vector<BuiltInAudioEffectDescriptor> result;
    for (const auto& entry : all())
        if (entry.category == category) result.push_back(entry);
    return result;
}

std::shared_ptr<AudioEffectInstance> BuiltInAudioEffects::createInstance(const std::string& id) {
    const auto* entry = descriptor(id);
    if (!entry) return nullptr;
    return std::make_shared<AudioEffectInstance>(Platform::Core::Uuid::random(), entry->name, entry->effectType, true);
}

// The entry is found by kind, then the parameter by key. For an eq, lowGain 30 lies outside −24 to
// 24 and is refused, while 24 is within the range.
std::optional<std::string> BuiltInAudioEffects::rangeRefusal(const AudioEffectType& type, const std::string& parameter,
                                                             float value) {
    for (const auto& entry : all()) {
        // Custom kinds are skipped explicitly, as their parameters have no schema here to check
        // against.
        if (entry.effectType.kind() != type.kind() || type.kind() == AudioEffectType::Kind::custom) continue;
        for (const auto& known : entry.parameterDescriptors)
            if (known.name() == parameter)
                return CoreMediaPlus::parameterRangeRefusal(known, static_cast<double>(value), entry.name);
    }
    return std::nullopt;
}

}  // namespace AudioEngine
