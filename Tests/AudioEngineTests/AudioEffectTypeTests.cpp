/*
 * Fixes the JSON form of an effect type and its equality and hashing. A type is written as an
 * object with a single key naming its kind, and a custom type nests its component description
 * under that key. Reading looks for exactly one known kind key and reports failures by category.
 * Equality and hash are tested together because types are also used as keys in unordered sets.
 */
#include "AudioEngine/AudioEffectType.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <unordered_set>
#include <vector>

namespace {

using AudioEngine::AudioComponentDescription;
using AudioEngine::AudioEffectType;
using AudioEngine::fourCharCode;
namespace Json = Platform::Core::Json;
using Kind = Json::DecodeError::Kind;

// Each four-character code packs its characters into 32 bits, first character highest. The letters
// of "appl" are 0x61, 0x70, 0x70 and 0x6C, giving 0x6170706C, or 1634758764, the manufacturer
// number in the JSON below.
const AudioComponentDescription dynamics{fourCharCode("aufx"), fourCharCode("dcmp"), fourCharCode("appl"), 0, 0};

TEST(AudioEffectTypeTests, WritesOneKeyNamedAfterTheKind) {
    struct Row {
        AudioEffectType type;
        std::string json;
    };
    const std::vector<Row> rows{
        {AudioEffectType::eq(), R"({"eq":{}})"},
        {AudioEffectType::compressor(), R"({"compressor":{}})"},
        {AudioEffectType::reverb(), R"({"reverb":{}})"},
        {AudioEffectType::delay(), R"({"delay":{}})"},
        {AudioEffectType::custom(dynamics),
         R"({"custom":{"_0":{"componentFlags":0,"componentFlagsMask":0,"componentManufacturer":1634758764,)"
         R"("componentSubType":1684237680,"componentType":1635083896}}})"},
    };
    // Each row is checked in both directions, so writing and reading cannot drift apart.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.json);
        EXPECT_EQ(Json::writeCompact(row.type.toJson()), row.json);
        EXPECT_EQ(AudioEffectType::fromJson(Json::parse(row.json)), row.type);
    }
}

TEST(AudioEffectTypeTests, ReadsExactlyOneKindKey) {
    // Both arguments are pasted in as raw JSON text, which lets a caller supply a quoted string, a
    // fraction or a number out of range. An empty mask leaves the componentFlagsMask key out
    // altogether.
    const auto description = [](const std::string& type, const std::string& mask) {
        return R"({"custom": {"_0": {"componentType": )" + type +
               R"(, "componentSubType": 2, "componentManufacturer": 3, "componentFlags": 4)" +
               (mask.empty() ? "" : R"(, "componentFlagsMask": )" + mask) + "}}}";
    };
    struct Accepted {
        std::string json;
        AudioEffectType expected;
    };
    // Unknown keys beside the kind are ignored, and so is whatever stands inside a built-in kind's
    // object. 4294967295 is the largest value that 32 bits can hold.
    for (const auto& row : std::vector<Accepted>{
             {R"({"delay": {}, "comment": "ignored"})", AudioEffectType::delay()},
             {R"({"reverb": {"anything": 1}})", AudioEffectType::reverb()},
             {description("4294967295", "5"), AudioEffectType::custom({4294967295u, 2, 3, 4, 5})},
         }) {
        SCOPED_TRACE(row.json);
        EXPECT_EQ(AudioEffectType::fromJson(Json::parse(row.json)), row.expected);
    }

    struct Refused {
        std::string json;
        Kind kind;
        std::string message;  // empty: the reader's own message
    };
    const std::string wrongCount = "Invalid number of keys found, expected one.";
    // Only known kind names are counted, and case matters: "Delay" counts as none and gets the
    // same message as an empty object. A known key must hold an object, so an array or null is
    // refused. For the numbers, 1.5 is not an integer and counts as a type mismatch, while
    // 4294967296 and -1 are integers that do not fit in 32 unsigned bits and count as corrupted
    // data.
    for (const auto& row : std::vector<Refused>{
             {R"({"eq": {}, "reverb": {}})", Kind::typeMismatch, wrongCount},
             {R"({})", Kind::typeMismatch, wrongCount},
             {R"({"Delay": {}})", Kind::typeMismatch, wrongCount},
             {R"({"eq": []})", Kind::typeMismatch, ""},
             {R"({"eq": null})", Kind::typeMismatch, ""},
             {R"(["eq"])", Kind::typeMismatch, ""},
             {R"({"custom": {}})", Kind::keyNotFound, ""},
             {description("1", ""), Kind::keyNotFound, ""},
             {description("1", "\"5\""), Kind::typeMismatch, ""},
             {description("1.5", "5"), Kind::typeMismatch, ""},
             {description("4294967296", "5"), Kind::dataCorrupted, ""},
             {description("-1", "5"), Kind::dataCorrupted, ""},
         }) {
        SCOPED_TRACE(row.json);
        try {
            AudioEffectType::fromJson(Json::parse(row.json));
            // Makes a row fail when its text is decoded without an exception.
            ADD_FAILURE() << "decoded";
        } catch (const Json::DecodeError& error) {
            EXPECT_EQ(error.kind(), row.kind) << error.what();
            if (!row.message.empty()) {
                EXPECT_EQ(std::string(error.what()), row.message);
            }
        }
    }
}

TEST(AudioEffectTypeTests, CustomKindsCompareEveryDescriptionField) {
    // The copy differs in its last field alone, so a comparison that skipped the mask would call
    // the two equal.
    auto otherMask = dynamics;
    otherMask.componentFlagsMask = 1;
    EXPECT_NE(AudioEffectType::custom(dynamics), AudioEffectType::custom(otherMask));
    EXPECT_EQ(AudioEffectType::custom(dynamics), AudioEffectType::custom(dynamics));
    EXPECT_NE(AudioEffectType::eq(), AudioEffectType::compressor());

    // Seven values go in, with eq listed twice, so six remain. The two custom types must both
    // survive although they differ only in the mask.
    const std::unordered_set<AudioEffectType> set{
        AudioEffectType::eq(),    AudioEffectType::compressor(),     AudioEffectType::reverb(),
        AudioEffectType::delay(), AudioEffectType::custom(dynamics), AudioEffectType::custom(otherMask),
        AudioEffectType::eq()};
    EXPECT_EQ(set.size(), 6u);
    // Equal values have to hash alike, or an unordered set could store the same type twice.
    EXPECT_EQ(std::hash<AudioEffectType>{}(AudioEffectType::custom(dynamics)),
              std::hash<AudioEffectType>{}(AudioEffectType::custom(dynamics)));
}

}  // namespace
