#pragma once
// AudioParams: the format of an audio stream, carried by project settings, media-bin records and probed assets.
// A plain value: no defaults, no validation.
//
// JSON: {"sampleRate": 48000, "channelCount": 2, "bitDepth": 24}; every key is required and must be a JSON
// integer within signed 64 bits.

#include "Platform/Core/Json.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace CoreMediaPlus {

struct AudioParams {
    AudioParams(std::int64_t sampleRate, std::int64_t channelCount, std::int64_t bitDepth)
        : sampleRate(sampleRate), channelCount(channelCount), bitDepth(bitDepth) {}

    std::int64_t sampleRate;  ///< samples per second
    std::int64_t channelCount;
    std::int64_t bitDepth;  ///< bits per sample

    friend bool operator==(const AudioParams&, const AudioParams&) = default;

    Platform::Core::Json::Value toJson() const;
    /// Throws `Platform::Core::Json::DecodeError` for a missing key or a value that is not a signed 64-bit integer.
    static AudioParams fromJson(const Platform::Core::Json::Value& json);
};

}  // namespace CoreMediaPlus

template <>
struct std::hash<CoreMediaPlus::AudioParams> {
    std::size_t operator()(const CoreMediaPlus::AudioParams& value) const;
};
