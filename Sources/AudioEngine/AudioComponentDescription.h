#pragma once
// AudioComponentDescription: names an effect unit by five 32-bit fields — type, subtype, manufacturer
// (four-character codes, first character in the most significant byte), flags and flags mask.
//
// JSON: {"componentType", "componentSubType", "componentManufacturer", "componentFlags",
// "componentFlagsMask"}, each an unsigned 32-bit integer, all required.

#include "Platform/Core/Json.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace AudioEngine {

struct AudioComponentDescription {
    std::uint32_t componentType = 0;
    std::uint32_t componentSubType = 0;
    std::uint32_t componentManufacturer = 0;
    std::uint32_t componentFlags = 0;
    std::uint32_t componentFlagsMask = 0;

    friend bool operator==(const AudioComponentDescription&, const AudioComponentDescription&) = default;

    Platform::Core::Json::Value toJson() const;
    /// Throws `Platform::Core::Json::DecodeError` for a missing field or a value that is not an integer
    /// fitting unsigned 32 bits.
    static AudioComponentDescription fromJson(const Platform::Core::Json::Value& json);
};

/// The four-character code "abcd" as a number, 'a' in the most significant byte.
constexpr std::uint32_t fourCharCode(std::string_view code) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4 && i < code.size(); ++i) value = (value << 8) | static_cast<unsigned char>(code[i]);
    return value;
}

}  // namespace AudioEngine

template <>
struct std::hash<AudioEngine::AudioComponentDescription> {
    std::size_t operator()(const AudioEngine::AudioComponentDescription& d) const noexcept;
};
