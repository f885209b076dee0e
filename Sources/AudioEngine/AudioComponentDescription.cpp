/*
 * Maps five 32-bit fields to and from JSON and hashes them. Reading and writing share one table of
 * names and one of member pointers, paired by index, so both directions use the same keys.
 */
#include "AudioEngine/AudioComponentDescription.h"

#include "CoreMediaPlus/Hasher.h"

#include <array>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

namespace AudioEngine {

namespace Json = Platform::Core::Json;

namespace {

// The order must match fields(): a swap in only one of them would store values under the wrong
// key.
constexpr std::array<std::string_view, 5> fieldNames{"componentType", "componentSubType", "componentManufacturer",
                                                     "componentFlags", "componentFlagsMask"};

std::array<std::uint32_t AudioComponentDescription::*, 5> fields() {
    return {&AudioComponentDescription::componentType, &AudioComponentDescription::componentSubType,
            &AudioComponentDescription::componentManufacturer, &AudioComponentDescription::componentFlags,
            &AudioComponentDescription::componentFlagsMask};
}

std::uint32_t uint32At(const Json::Value& object, std::string_view key) {
    const auto value = Json::int64At(object, key);
    // The value is read as 64 bits so that the range can be checked before narrowing; unchecked,
    // -1 would turn into 4294967295.
    if (value < 0 || value > std::numeric_limits<std::uint32_t>::max())
        throw Json::DecodeError(Json::DecodeError::Kind::dataCorrupted,
                                "The number " + std::to_string(value) + " under \"" + std::string(key) +
                                    "\" does not fit an unsigned 32-bit integer.");
    return static_cast<std::uint32_t>(value);
}

}  // namespace

Json::Value AudioComponentDescription::toJson() const {
    Json::Value json = Json::Value::object();
    for (std::size_t i = 0; i < fieldNames.size(); ++i) json[std::string(fieldNames[i])] = this->*fields()[i];
    return json;
}

AudioComponentDescription AudioComponentDescription::fromJson(const Json::Value& json) {
    AudioComponentDescription description;
    // The first key that is missing or out of range throws, so no partly filled description is
    // returned.
    for (std::size_t i = 0; i < fieldNames.size(); ++i) description.*fields()[i] = uint32At(json, fieldNames[i]);
    return description;
}

}  // namespace AudioEngine

std::size_t std::hash<AudioEngine::AudioComponentDescription>::operator()(
    const AudioEngine::AudioComponentDescription& d) const noexcept {
    // Covers the same five fields as the defaulted equality, so equal descriptions have equal
    // hashes. A field added to the struct has to be added by hand here and in both tables.
    CoreMediaPlus::Hasher hasher;
    for (const std::uint32_t value :
         {d.componentType, d.componentSubType, d.componentManufacturer, d.componentFlags, d.componentFlagsMask})
        hasher.add(static_cast<std::int64_t>(value));
    return hasher.value();
}
