/*
 * Checks the JSON form and the value behaviour of transitions, from direction names through
 * transition types to whole instances. A type is nested inside an instance, so the errors met when
 * reading a type come out unchanged when an instance is read. Round trips compare the exact
 * compact text before reading it back, and the refusal tables pair bad JSON with an error kind
 * and, where it is fixed, a message. The instance tests share a builder that gives an equal value
 * on each call, so an edited instance can be compared with a fresh one.
 */
#include "EffectsEngine/TransitionInstance.h"
#include "EffectsEngine/TransitionType.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using namespace EffectsEngine;
namespace Json = Platform::Core::Json;
using Kind = Json::DecodeError::Kind;
using Platform::Core::Uuid;

// Names are matched exactly: a capital letter, a trailing space or empty text gives no direction
// rather than a nearest guess.
TEST(TransitionDirection, RawValuesRoundTripAndOtherTextHasNoDirection) {
    for (auto direction : CoreMediaPlus::allCases<TransitionDirection>())
        EXPECT_EQ(CoreMediaPlus::fromRawValue<TransitionDirection>(CoreMediaPlus::rawValue(direction)), direction);
    // The round trip alone would still pass if a name were changed, because writing and reading
    // would change together; this pins one spelling that stored JSON depends on.
    EXPECT_EQ(CoreMediaPlus::rawValue(TransitionDirection::up), "up");
    for (const char* text : {"Left", "", "diagonal", "left "})
        EXPECT_FALSE(CoreMediaPlus::fromRawValue<TransitionDirection>(text)) << text;
}

TEST(TransitionType, EveryCaseWritesItsJsonFormAndReadsItBack) {
    // Types without a direction still write an empty object under their name. Each of the four
    // directions appears once among the types that carry one.
    const std::vector<std::pair<TransitionType, std::string>> cases = {
        {TransitionType::crossDissolve(), R"({"crossDissolve":{}})"},
        {TransitionType::dipToBlack(), R"({"dipToBlack":{}})"},
        {TransitionType::dipToWhite(), R"({"dipToWhite":{}})"},
        {TransitionType::wipe(TransitionDirection::left), R"({"wipe":{"direction":"left"}})"},
        {TransitionType::push(TransitionDirection::up), R"({"push":{"direction":"up"}})"},
        {TransitionType::slide(TransitionDirection::down), R"({"slide":{"direction":"down"}})"},
        {TransitionType::push(TransitionDirection::right), R"({"push":{"direction":"right"}})"},
    };
    for (const auto& [type, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Json::writeCompact(type.toJson()), text);
        EXPECT_EQ(TransitionType::fromJson(Json::parse(text)), type);
    }
}

// Unknown keys are dropped both beside the type's name and inside its object, so "note" next to
// "wipe" still counts as one key. A direction given to a type that has none is dropped too.
TEST(TransitionType, ReadingIgnoresKeysThatNameNoCase) {
    EXPECT_EQ(TransitionType::fromJson(Json::parse(R"({"note":1,"wipe":{"direction":"right","extra":true}})")),
              TransitionType::wipe(TransitionDirection::right));
    EXPECT_EQ(TransitionType::fromJson(Json::parse(R"({"dipToWhite":{"direction":"up"}})")),
              TransitionType::dipToWhite());
}

TEST(TransitionType, RefusedJsonGivesTheReadersErrors) {
    struct Case {
        const char* json;
        Kind kind;
        const char* message;  // empty: only the kind is fixed
    };
    // The key count covers known names alone, so {"fade":{}} counts as zero and gets the same
    // message as {}. For the direction, the kind tells the cases apart: absent is keyNotFound,
    // null is valueNotFound, a number is typeMismatch, and text that names no case is
    // dataCorrupted.
    const std::vector<Case> cases = {
        {R"({"crossDissolve":{},"dipToBlack":{}})", Kind::typeMismatch, "Invalid number of keys found, expected one."},
        {R"({})", Kind::typeMismatch, "Invalid number of keys found, expected one."},
        {R"({"fade":{}})", Kind::typeMismatch, "Invalid number of keys found, expected one."},
        {R"({"push":{"direction":"left"},"slide":{"direction":"left"}})", Kind::typeMismatch,
         "Invalid number of keys found, expected one."},
        {R"(["crossDissolve"])", Kind::typeMismatch, ""},
        {R"({"crossDissolve":1})", Kind::typeMismatch, ""},
        {R"({"push":{}})", Kind::keyNotFound, "No value associated with key \"direction\"."},
        {R"({"wipe":{"direction":null}})", Kind::valueNotFound, "Expected a string but found null."},
        {R"({"push":{"direction":"diagonal"}})", Kind::dataCorrupted,
         "\"diagonal\" is not a case of TransitionDirection."},
        {R"({"slide":{"direction":"Left"}})", Kind::dataCorrupted, "\"Left\" is not a case of TransitionDirection."},
        {R"({"wipe":{"direction":3}})", Kind::typeMismatch, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            TransitionType::fromJson(Json::parse(c.json));
            // Reached when the bad JSON is accepted. An exception of another type passes the
            // handler below and fails the test through the framework.
            ADD_FAILURE() << "decoded";
        } catch (const Json::DecodeError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            // This reads the first character, so a row without a fixed message needs an empty
            // string, not a null pointer.
            if (*c.message) {
                EXPECT_STREQ(error.what(), c.message);
            }
        }
    }
}

// The arguments are id, type, duration, clip A and clip B. The parsed ids are dereferenced without
// a check, so the literals must stay valid UUIDs.
TransitionInstance sampleInstance() {
    return TransitionInstance(*Uuid::parse("0F8E6A2C-1B3D-4E5F-8A9B-0C1D2E3F4A5B"),
                              TransitionType::wipe(TransitionDirection::down), CoreMediaPlus::Rational(1, 1),
                              *Uuid::parse("11111111-2222-4333-8444-555555555555"),
                              *Uuid::parse("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE"));
}

TEST(TransitionInstance, WritesItsFieldsAndReadsThemBackEqual) {
    const TransitionInstance instance = sampleInstance();
    const Json::Value json = instance.toJson();
    // The exact text fixes the key order, which is alphabetical, the upper-case ids and the
    // duration as a [numerator, denominator] pair.
    EXPECT_EQ(Json::writeCompact(json),
              R"({"clipAID":"11111111-2222-4333-8444-555555555555","clipBID":"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE",)"
              R"("duration":[1,1],"id":"0F8E6A2C-1B3D-4E5F-8A9B-0C1D2E3F4A5B","type":{"wipe":{"direction":"down"}}})");
    EXPECT_EQ(TransitionInstance::fromJson(Json::parse(Json::writeCompact(json))), instance);

    // Lower-case ids, unknown keys and a duration not in lowest terms read as the same value.
    const auto relaxed = Json::parse(
        R"({"id":"0f8e6a2c-1b3d-4e5f-8a9b-0c1d2e3f4a5b","type":{"wipe":{"direction":"down"}},"duration":[2,2],)"
        R"("clipAID":"11111111-2222-4333-8444-555555555555","clipBID":"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee","x":0})");
    EXPECT_EQ(TransitionInstance::fromJson(relaxed), instance);
}

TEST(TransitionInstance, WritableFieldsChangeAndTheClipPairIsUnordered) {
    TransitionInstance instance = sampleInstance();
    instance.setType(TransitionType::dipToBlack());
    instance.setDuration(CoreMediaPlus::Rational(3, 2));
    EXPECT_EQ(instance.type(), TransitionType::dipToBlack());
    EXPECT_EQ(instance.duration(), CoreMediaPlus::Rational(3, 2));
    // Shows that the setters change what equality sees; the ids of the two instances are still the
    // same.
    EXPECT_NE(instance, sampleInstance());

    EXPECT_TRUE(instance.joins(instance.clipAID(), instance.clipBID()));
    EXPECT_TRUE(instance.joins(instance.clipBID(), instance.clipAID()));
    // One matching clip is not enough, and the transition's own id does not count as a clip.
    EXPECT_FALSE(instance.joins(instance.clipAID(), instance.id()));
}

TEST(TransitionInstance, RefusedJsonReportsTheFirstBadField) {
    // Kept as text and parsed again for each row, so one row's edit cannot leak into the next.
    const std::string good = Json::writeCompact(sampleInstance().toJson());
    struct Case {
        const char* field;
        const char* replacement;  // JSON text; nullptr removes the field
        Kind kind;
        const char* message;
    };
    // Each row spoils one field and leaves the others valid, so the error can come from that field
    // alone. A duration of [1] lacks its second number and gives valueNotFound, while 1.5 is
    // present but not an integer and gives typeMismatch.
    const std::vector<Case> cases = {
        {"id", nullptr, Kind::keyNotFound, "No value associated with key \"id\"."},
        {"id", R"("not-a-uuid")", Kind::dataCorrupted,
         "Attempted to decode a UUID from the invalid UUID string \"not-a-uuid\"."},
        {"type", R"({})", Kind::typeMismatch, "Invalid number of keys found, expected one."},
        {"type", R"({"push":{"direction":"sideways"}})", Kind::dataCorrupted,
         "\"sideways\" is not a case of TransitionDirection."},
        {"duration", R"([1])", Kind::valueNotFound, ""},
        {"duration", R"([1.5,2])", Kind::typeMismatch, ""},
        {"clipAID", R"(7)", Kind::typeMismatch, ""},
        {"clipBID", nullptr, Kind::keyNotFound, "No value associated with key \"clipBID\"."},
    };
    for (const auto& c : cases) {
        // The first operand must be a std::string, since two character pointers cannot be added; a
        // null replacement is printed as absent.
        SCOPED_TRACE(std::string(c.field) + " = " + (c.replacement ? c.replacement : "(absent)"));
        Json::Value json = Json::parse(good);
        // A null pointer removes the key, which is a different case from storing a JSON null under
        // it.
        if (c.replacement) json[c.field] = Json::parse(c.replacement);
        else json.erase(c.field);
        try {
            TransitionInstance::fromJson(json);
            ADD_FAILURE() << "decoded";
        } catch (const Json::DecodeError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            if (*c.message) {
                EXPECT_STREQ(error.what(), c.message);
            }
        }
    }
    // An array in place of the object must also end in a decode error; its kind and message are
    // left open.
    EXPECT_THROW(TransitionInstance::fromJson(Json::parse("[]")), Json::DecodeError);
}

}  // namespace
