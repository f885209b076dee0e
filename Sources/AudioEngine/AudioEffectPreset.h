#pragma once
// AudioEffectPreset: a named set of parameter values for one effect kind, identified by its name. Six
// presets are built in; a preset can also be saved to and loaded from a JSON file of its own, the only file
// form of audio effect settings.
//
// File: {"effectType": <AudioEffectType JSON>, "name": text, "parameters": {name: number}}, written
// pretty-printed with keys sorted at every level, each number in its shortest form that reads back to the
// same 32-bit value; read in any member order.

#include "AudioEngine/AudioEffectInstance.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/Uuid.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace AudioEngine {

struct AudioEffectPreset {
    std::string name;
    AudioEffectType effectType;
    /// The values the preset sets; names it lacks take the kind's defaults in an instance.
    AudioEffectParameters parameters;

    const std::string& id() const { return name; }
    friend bool operator==(const AudioEffectPreset&, const AudioEffectPreset&) = default;

    static const AudioEffectPreset& warmVocal();
    static const AudioEffectPreset& punchyDrums();
    static const AudioEffectPreset& roomReverb();
    static const AudioEffectPreset& vocalPresence();
    static const AudioEffectPreset& slapbackDelay();
    static const AudioEffectPreset& gentleCompressor();
    /// The six presets above, in that order.
    static const std::vector<AudioEffectPreset>& builtIn();

    /// An enabled instance named after the preset: the kind's defaults overlaid with the preset's values.
    std::shared_ptr<AudioEffectInstance> makeInstance(Platform::Core::Uuid id) const;

    Platform::Core::Json::Value toJson() const;
    /// Throws `Platform::Core::Json::DecodeError` for a missing key, a wrong type or a malformed kind.
    static AudioEffectPreset fromJson(const Platform::Core::Json::Value& json);

    /// Writes the file atomically: the destination holds the old file or the whole new one. Throws
    /// `Platform::Core::FileError` when it cannot be written, `Platform::Core::Json::EncodeError` for a
    /// non-finite value.
    void save(const std::filesystem::path& destination) const;
    /// Throws `Platform::Core::FileError` when the file cannot be read and `Platform::Core::Json::DecodeError`
    /// when its content is not a preset.
    static AudioEffectPreset load(const std::filesystem::path& source);
};

}  // namespace AudioEngine
