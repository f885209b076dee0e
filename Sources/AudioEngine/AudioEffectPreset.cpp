/*
 * Supplies ready-made effect settings and converts presets to and from JSON files. Saving runs
 * from the parameter map through toJson and the pretty writer to an atomic file write; loading
 * runs the same path backwards through parse and fromJson. Numbers are 32-bit in memory but 64-bit
 * in JSON, so each direction has its own helper: one keeps the text short, the other rejects
 * values that a float cannot hold.
 */
#include "AudioEngine/AudioEffectPreset.h"

#include "Platform/Core/AtomicFile.h"
#include "Platform/Core/NumberParser.h"
#include "Platform/Core/RegularFile.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace AudioEngine {

namespace Json = Platform::Core::Json;

namespace {

// A 32-bit value widened directly to 64 bits prints as 0.003000000026077032; going through the shortest
// text that reads back to the same float writes 0.003, and whole numbers are written without a fraction.
Json::Value shortestJsonNumber(float value) {
    if (!std::isfinite(value)) return Json::Value(static_cast<double>(value));  // refused by the writer
    std::array<char, 64> text{};
    // Without a format argument to_chars picks the shortest text that restores the float, which is
    // far below 64 characters, so the buffer cannot run out.
    const auto written = std::to_chars(text.data(), text.data() + text.size(), value);
    const std::string_view shortest(text.data(), static_cast<std::size_t>(written.ptr - text.data()));
    // Parsing the short text gives the double nearest to that decimal: 0.003f becomes "0.003" and
    // then 0.003. Should parsing fail, the directly widened value is used.
    const double widened = Platform::Core::NumberParser::parseDouble(shortest).value_or(static_cast<double>(value));
    const bool negativeZero = widened == 0.0 && std::signbit(widened);
    // Below 9.0e15 a double holds every whole number exactly and the cast to int64 cannot
    // overflow, so 200.0f is written as 200. Negative zero stays a double because an integer would
    // lose its sign.
    if (widened == std::trunc(widened) && std::fabs(widened) < 9.0e15 && !negativeZero)
        return Json::Value(static_cast<std::int64_t>(widened));
    return Json::Value(widened);
}

// Narrows a JSON number to a float. The range is checked first because converting a double beyond
// the float range is undefined behaviour: 1e39 throws, while 0.1 is rounded to the nearest float.
// The key is passed in only to name the parameter in the error.
float floatValue(const Json::Value& value, const std::string& key) {
    const double number = Json::readDouble(value);
    if (std::fabs(number) > static_cast<double>(std::numeric_limits<float>::max()))
        throw Json::DecodeError(Json::DecodeError::Kind::dataCorrupted,
                                "The parameter \"" + key + "\" does not fit a 32-bit float.");
    return static_cast<float>(number);
}

}  // namespace

// Like the other built-in presets, this is a function-local static: it is built on the first call,
// thread-safely, and the returned reference stays valid until static objects are destroyed at
// exit. It sets all seven eq names, so no eq default shows through in an instance.
const AudioEffectPreset& AudioEffectPreset::warmVocal() {
    static const AudioEffectPreset preset{"Warm Vocal",
                                          AudioEffectType::eq(),
                                          {{"lowFrequency", 200.0f},
                                           {"lowGain", 2.0f},
                                           {"midFrequency", 800.0f},
                                           {"midGain", 3.0f},
                                           {"highFrequency", 6000.0f},
                                           {"highGain", -1.0f},
                                           {"globalGain", 0.0f}}};
    return preset;
}

const AudioEffectPreset& AudioEffectPreset::punchyDrums() {
    static const AudioEffectPreset preset{"Punchy Drums",
                                          AudioEffectType::compressor(),
                                          {{"threshold", -18.0f},
                                           {"headRoom", 6.0f},
                                           {"attackTime", 0.003f},
                                           {"releaseTime", 0.08f},
                                           {"masterGain", 2.0f}}};
    return preset;
}

// The single value replaces the reverb default, so an instance gets a wetDryMix of 20 instead of
// 30.
const AudioEffectPreset& AudioEffectPreset::roomReverb() {
    static const AudioEffectPreset preset{"Room Reverb", AudioEffectType::reverb(), {{"wetDryMix", 20.0f}}};
    return preset;
}

const AudioEffectPreset& AudioEffectPreset::vocalPresence() {
    static const AudioEffectPreset preset{"Vocal Presence",
                                          AudioEffectType::eq(),
                                          {{"lowFrequency", 120.0f},
                                           {"lowGain", -2.0f},
                                           {"midFrequency", 3000.0f},
                                           {"midGain", 4.0f},
                                           {"highFrequency", 10000.0f},
                                           {"highGain", 2.0f},
                                           {"globalGain", 0.0f}}};
    return preset;
}

const AudioEffectPreset& AudioEffectPreset::slapbackDelay() {
    static const AudioEffectPreset preset{
        "Slapback Delay",
        AudioEffectType::delay(),
        {{"delayTime", 0.08f}, {"feedback", 10.0f}, {"lowPassCutoff", 12000.0f}, {"wetDryMix", 25.0f}}};
    return preset;
}

const AudioEffectPreset& AudioEffectPreset::gentleCompressor() {
    static const AudioEffectPreset preset{"Gentle Compressor",
                                          AudioEffectType::compressor(),
                                          {{"threshold", -12.0f},
                                           {"headRoom", 10.0f},
                                           {"attackTime", 0.01f},
                                           {"releaseTime", 0.15f},
                                           {"masterGain", 0.0f}}};
    return preset;
}

// The vector holds copies, so its elements equal the presets returned by the single accessors but
// live at other addresses; compare by value or id, not by pointer.
const std::vector<AudioEffectPreset>& AudioEffectPreset::builtIn() {
    static const std::vector<AudioEffectPreset> presets{warmVocal(),     punchyDrums(),   roomReverb(),
                                                        vocalPresence(), slapbackDelay(), gentleCompressor()};
    return presets;
}

// The instance copies the values, so later edits to it leave the preset as it was. The caller
// supplies the id and must keep it distinct within a chain, which does not check.
std::shared_ptr<AudioEffectInstance> AudioEffectPreset::makeInstance(Platform::Core::Uuid id) const {
    return std::make_shared<AudioEffectInstance>(id, name, effectType, true, parameters);
}

// Does not reject non-finite values itself; they pass into the JSON value and make the writer
// throw later.
Json::Value AudioEffectPreset::toJson() const {
    Json::Value values = Json::Value::object();
    for (const auto& [key, value] : parameters) values[key] = shortestJsonNumber(value);
    Json::Value json = Json::Value::object();
    json["effectType"] = effectType.toJson();
    json["name"] = name;
    json["parameters"] = std::move(values);
    return json;
}

// The kind is decoded first, then the name, then the parameters, so a file with several errors
// reports the first in that order. Parameter names are not checked against the kind: an unknown
// name is kept and reaches the instance.
AudioEffectPreset AudioEffectPreset::fromJson(const Json::Value& json) {
    auto effectType = AudioEffectType::fromJson(Json::requireKey(json, "effectType"));
    auto name = Json::stringAt(json, "name");
    AudioEffectParameters parameters;
    for (const auto& [key, value] : Json::requireObject(Json::requireKey(json, "parameters")).items())
        parameters[key] = floatValue(value, key);
    return {std::move(name), std::move(effectType), std::move(parameters)};
}

// The whole text is built before the write starts, so a value that cannot be encoded throws while
// the destination is still untouched.
void AudioEffectPreset::save(const std::filesystem::path& destination) const {
    Platform::Core::AtomicFile::write(destination, Json::writePretty(toJson()));
}

AudioEffectPreset AudioEffectPreset::load(const std::filesystem::path& source) {
    return fromJson(Json::parse(Platform::Core::readRegularFile(source)));
}

}  // namespace AudioEngine
