/*
 * Covers presets on their way to disk, back again, and into effect instances. Saving writes JSON
 * text in a fixed layout and loading decodes it, with separate error types for file trouble,
 * undecodable text and values that cannot be encoded. A loaded preset holds just what the file
 * lists; defaults are filled in later, when makeInstance creates an instance from it.
 */
#include "AudioEngine/AudioEffectPreset.h"
#include "AudioEngine/BuiltInAudioEffects.h"

#include "Platform/Core/FileError.h"
#include "Platform/Core/RegularFile.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>

namespace {

using namespace AudioEngine;
using Platform::Core::Uuid;
namespace Json = Platform::Core::Json;

using TestSupport::TempDir;
using TestSupport::writeFile;

TEST(AudioEffectPresetTests, SavedFileListsSortedKeysAndShortestNumbersAndReadsBack) {
    TempDir dir;
    const auto path = dir.path() / "room.json";
    AudioEffectPreset::roomReverb().save(path);
    // The full text is compared, which fixes the key order, the two-space indent and the absence
    // of a final newline.
    EXPECT_EQ(Platform::Core::readRegularFile(path),
              "{\n  \"effectType\": {\n    \"reverb\": {}\n  },\n  \"name\": \"Room Reverb\",\n"
              "  \"parameters\": {\n    \"wetDryMix\": 20\n  }\n}");

    for (const auto& preset : AudioEffectPreset::builtIn()) {
        SCOPED_TRACE(preset.name);
        preset.save(path);  // replaces the previous file
        // Equality is exact, so each float must survive the trip through decimal text unchanged.
        EXPECT_EQ(AudioEffectPreset::load(path), preset);
    }
    // 32-bit values are written as the short decimal they were given as, not their 64-bit widening.
    AudioEffectPreset::punchyDrums().save(path);
    const auto text = Platform::Core::readRegularFile(path);
    // The comma in the searched text marks where the number ends. A widened value, with further
    // digits after 0.003, would not match.
    EXPECT_NE(text.find("\"attackTime\": 0.003,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"releaseTime\": 0.08,"), std::string::npos) << text;

    // Five different component fields would expose any two being swapped, and the tiny negative
    // value tests a number that may need an exponent.
    const AudioEffectPreset custom{"Odd", AudioEffectType::custom({1, 2, 3, 4, 5}), {{"x", 0.1f}, {"y", -1.5e-7f}}};
    custom.save(path);
    EXPECT_EQ(AudioEffectPreset::load(path), custom);
}

TEST(AudioEffectPresetTests, ReadsAnyOrderAndRefusesMissingKeys) {
    TempDir dir;
    const auto path = dir.path() / "preset.json";
    // The keys are deliberately not in the order that save writes. An empty parameters object is
    // accepted, whereas leaving the key out is refused in the first case below.
    writeFile(path, R"({"parameters": {}, "name": "Plain", "effectType": {"eq": {}}})");
    const auto plain = AudioEffectPreset::load(path);
    EXPECT_TRUE(plain.parameters.empty());
    // The equaliser defaults appear only here, since the loaded preset itself has no parameters.
    EXPECT_EQ(plain.makeInstance(Uuid::random())->parameters(),
              AudioEffectInstance::defaultParameters(AudioEffectType::eq()));

    struct Case {
        std::string text;
        Json::DecodeError::Kind kind;
    };
    // The kinds separate three problems: a required key is absent, a value has the wrong shape or
    // type, or the content itself is unusable. The number 1e300 belongs to the last group because
    // it is valid JSON but too large for a 32-bit float, and so does text that is cut off.
    for (const auto& c :
         {Case{R"({"name": "A", "effectType": {"eq": {}}})", Json::DecodeError::Kind::keyNotFound},
          Case{R"({"name": "A", "effectType": {}, "parameters": {}})", Json::DecodeError::Kind::typeMismatch},
          Case{R"({"name": "A", "effectType": {"eq": {}}, "parameters": {"x": "1"}})",
               Json::DecodeError::Kind::typeMismatch},
          Case{R"({"name": "A", "effectType": {"eq": {}}, "parameters": {"x": 1e300}})",
               Json::DecodeError::Kind::dataCorrupted},
          Case{R"({"name": "A", )", Json::DecodeError::Kind::dataCorrupted}}) {
        SCOPED_TRACE(c.text);
        writeFile(path, c.text);
        try {
            AudioEffectPreset::load(path);
            // Reached only when load returns normally; without it, a case that wrongly decoded
            // would pass unnoticed.
            ADD_FAILURE() << "loaded";
        } catch (const Json::DecodeError& error) {
            EXPECT_EQ(error.kind(), c.kind) << error.what();
        }
    }
    // A file that is not there is reported as a file error, not as a decoding error.
    EXPECT_THROW(AudioEffectPreset::load(dir.path() / "missing.json"), Platform::Core::FileError);
}

TEST(AudioEffectPresetTests, FailedSaveLeavesNothingBehind) {
    TempDir dir;
    EXPECT_THROW(AudioEffectPreset::warmVocal().save(dir.path() / "no-such-folder" / "p.json"),
                 Platform::Core::FileError);
    // JSON has no way to write infinity, so encoding this preset has to fail.
    const AudioEffectPreset broken{
        "Broken", AudioEffectType::delay(), {{"feedback", std::numeric_limits<float>::infinity()}}};
    const auto path = dir.path() / "kept.json";
    AudioEffectPreset::slapbackDelay().save(path);
    // The path already holds a good preset. The failed save must leave that content as it was,
    // which the load on the next line confirms.
    EXPECT_THROW(broken.save(path), Json::EncodeError);
    EXPECT_EQ(AudioEffectPreset::load(path), AudioEffectPreset::slapbackDelay());
}

TEST(AudioEffectPresetTests, BuiltInPresetsMakeInstancesWithTheCatalogueParameterNames) {
    const auto& presets = AudioEffectPreset::builtIn();
    ASSERT_EQ(presets.size(), 6u);
    std::set<std::string> names;
    for (const auto& preset : presets) {
        SCOPED_TRACE(preset.name);
        names.insert(preset.id());
        const auto id = Uuid::random();
        const auto instance = preset.makeInstance(id);
        EXPECT_EQ(instance->id(), id);
        EXPECT_EQ(instance->name(), preset.name);
        EXPECT_EQ(instance->effectType(), preset.effectType);
        EXPECT_TRUE(instance->isEnabled());
        EXPECT_EQ(instance->parameters(), preset.parameters);  // every preset sets every parameter of its kind

        const BuiltInAudioEffectDescriptor* entry = nullptr;
        // Finds the catalogue row for the preset's kind; a kind without a row leaves the pointer
        // null and ends the test at the assertion.
        for (const auto& row : BuiltInAudioEffects::all())
            if (row.effectType == preset.effectType) entry = &row;
        ASSERT_NE(entry, nullptr);
        std::set<std::string> catalogueNames, instanceNames;
        for (const auto& descriptor : entry->parameterDescriptors) catalogueNames.insert(descriptor.name());
        for (const auto& [name, value] : instance->parameters()) instanceNames.insert(name);
        // Comparing sets works both ways: a preset may neither use a name the catalogue lacks nor
        // omit one that it lists.
        EXPECT_EQ(instanceNames, catalogueNames);
    }
    // A set drops repeats, so six entries mean that the six ids are all different.
    EXPECT_EQ(names.size(), 6u);

    // Unlike the built-in ones, this preset is partial: one value is given and the other six come
    // from the defaults.
    const AudioEffectPreset midOnly{"Mid", AudioEffectType::eq(), {{"midGain", 5}}};
    auto expected = AudioEffectInstance::defaultParameters(AudioEffectType::eq());
    expected["midGain"] = 5;
    EXPECT_EQ(midOnly.makeInstance(Uuid::random())->parameters(), expected);
}

}  // namespace
