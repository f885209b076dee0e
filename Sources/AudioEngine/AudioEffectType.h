#pragma once
// AudioEffectType: the kind of an audio effect — one of the four built-in kinds, or a custom effect unit
// named by its component description. Equal when the same kind and, for custom, the same description.
//
// JSON: an object with exactly one key, the kind's name: {"eq": {}}, {"compressor": {}}, {"reverb": {}},
// {"delay": {}} or {"custom": {"_0": <description>}}. Keys that are no kind name are ignored when reading.

#include "AudioEngine/AudioComponentDescription.h"
#include "Platform/Core/Json.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace AudioEngine {

class AudioEffectType {
public:
    enum class Kind { eq, compressor, reverb, delay, custom };
    static constexpr std::array<std::string_view, 5> kindNames{"eq", "compressor", "reverb", "delay", "custom"};

    static AudioEffectType eq() { return AudioEffectType(Kind::eq); }
    static AudioEffectType compressor() { return AudioEffectType(Kind::compressor); }
    static AudioEffectType reverb() { return AudioEffectType(Kind::reverb); }
    static AudioEffectType delay() { return AudioEffectType(Kind::delay); }
    static AudioEffectType custom(const AudioComponentDescription& description) {
        return AudioEffectType(Kind::custom, description);
    }

    Kind kind() const { return kind_; }
    /// The description of a custom kind; nothing for the built-in kinds.
    const std::optional<AudioComponentDescription>& componentDescription() const { return description_; }

    friend bool operator==(const AudioEffectType&, const AudioEffectType&) = default;

    Platform::Core::Json::Value toJson() const;
    /// Throws `Platform::Core::Json::DecodeError`: typeMismatch "Invalid number of keys found, expected one."
    /// unless exactly one kind name is a key; the reader's own error for any other wrong shape.
    static AudioEffectType fromJson(const Platform::Core::Json::Value& json);

private:
    explicit AudioEffectType(Kind kind, std::optional<AudioComponentDescription> description = std::nullopt)
        : kind_(kind), description_(description) {}

    Kind kind_;
    std::optional<AudioComponentDescription> description_;
};

}  // namespace AudioEngine

template <>
struct std::hash<AudioEngine::AudioEffectType> {
    std::size_t operator()(const AudioEngine::AudioEffectType& type) const noexcept;
};
