#pragma once
// AudioEffectData: one stored effect of an audio track's effect chain: its identity, display name, kind
// (with the component description of a custom kind), enabled flag and parameter values by name.
//
// JSON: {"id", "name", "kind": "eq" | "compressor" | "reverb" | "delay" | "custom", "component" (custom
// kinds only): {"componentType", "componentSubType", "componentManufacturer", "componentFlags",
// "componentFlagsMask"}, "isEnabled", "parameters": {name: number}}.
#include "CoreMediaPlus/NamedEnum.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/Uuid.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace ProjectModel {

struct AudioComponentData {
    std::uint32_t componentType = 0;
    std::uint32_t componentSubType = 0;
    std::uint32_t componentManufacturer = 0;
    std::uint32_t componentFlags = 0;
    std::uint32_t componentFlagsMask = 0;
    friend bool operator==(const AudioComponentData&, const AudioComponentData&) = default;
    Platform::Core::Json::Value toJson() const;
    static AudioComponentData fromJson(const Platform::Core::Json::Value& json);
};

struct AudioEffectData {
    enum class Kind { eq, compressor, reverb, delay, custom };

    Platform::Core::Uuid id;
    std::string name;
    Kind kind = Kind::eq;
    std::optional<AudioComponentData> component;
    bool isEnabled = true;
    std::map<std::string, double> parameters;

    friend bool operator==(const AudioEffectData&, const AudioEffectData&) = default;
    Platform::Core::Json::Value toJson() const;
    /// Throws `Platform::Core::Json::DecodeError` naming the key path of the offending value.
    static AudioEffectData fromJson(const Platform::Core::Json::Value& json);
};

}  // namespace ProjectModel

template <>
struct CoreMediaPlus::EnumCases<ProjectModel::AudioEffectData::Kind> {
    static constexpr std::string_view typeName = "AudioEffectKind";
    static constexpr auto names = std::to_array<std::string_view>({"eq", "compressor", "reverb", "delay", "custom"});
};
