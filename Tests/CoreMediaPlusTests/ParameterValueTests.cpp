/*
 * Checks how parameter values and their descriptors are encoded, decoded, compared and looked up
 * by name. The JSON tests work in two directions: objects are written as compact text, parsed and
 * decoded again, and handwritten texts are decoded to a known value or a known failure. The round
 * trip and the missing-key test draw on one shared list of values. Tables of rows are walked by
 * loops that name the current row in a trace, so a failed expectation points at its row and the
 * later rows still run.
 */
#include "CoreMediaPlus/MediaTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace {

using CoreMediaPlus::ParameterDescriptor;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::ParameterValues;
namespace Json = Platform::Core::Json;
using Kind = Json::DecodeError::Kind;

// Shared by the value and descriptor tests, so both decoders must report this exact text. It
// covers no key, two known keys and a lone unknown key alike, because unknown keys are not
// counted.
const std::string wrongKeyCount = "Invalid number of keys found, expected one.";

// One value of every case, with extremes where the JSON form could lose them.
std::vector<ParameterValue> everyCase() {
    // The two integer limits would not both survive a detour through double, which has 53 bits of
    // precision, and -1e300 needs a number format with an exponent or very many digits. The long
    // string holds characters that JSON must escape. NaN is left out because it would never equal
    // its decoded copy.
    return {
        ParameterValue::ofFloat(0.5),
        ParameterValue::ofFloat(-1e300),
        ParameterValue::ofInt(3),
        ParameterValue::ofInt(std::numeric_limits<std::int64_t>::min()),
        ParameterValue::ofInt(std::numeric_limits<std::int64_t>::max()),
        ParameterValue::ofBool(true),
        ParameterValue::ofBool(false),
        ParameterValue::ofString(""),
        ParameterValue::ofString("Say \"h\u00e9\"\n\t\\"),
        ParameterValue::ofColor(1, 0.5, 0, 1),
        ParameterValue::ofPoint(0.5, -0.25),
        ParameterValue::ofSize(1920, 1080),
    };
}

TEST(ParameterValueJson, EncodesEachCaseUnderItsNameAndLabels) {
    struct Case {
        ParameterValue value;
        const char* json;
    };
    // A single unnamed payload sits under "_0", while color, point and size spell out their own
    // labels. These names are the stored format, so renaming one makes existing documents
    // undecodable.
    const Case cases[] = {
        {ParameterValue::ofFloat(0.5), R"({"float":{"_0":0.5}})"},
        {ParameterValue::ofInt(3), R"({"int":{"_0":3}})"},
        {ParameterValue::ofBool(true), R"({"bool":{"_0":true}})"},
        {ParameterValue::ofString("fade"), R"({"string":{"_0":"fade"}})"},
        {ParameterValue::ofColor(1, 0.5, 0, 1), R"({"color":{"r":1,"g":0.5,"b":0,"a":1}})"},
        {ParameterValue::ofPoint(0.5, 0.25), R"({"point":{"x":0.5,"y":0.25}})"},
        {ParameterValue::ofSize(1920, 1080), R"({"size":{"width":1920,"height":1080}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // Parsed trees are compared, not text, so the spelling of a number does not matter: a
        // component encoded as 1.0 still equals the 1 written in the table.
        EXPECT_EQ(c.value.toJson(), Json::parse(c.json));
    }
    // The tree comparison above would also accept 3.0 for 3, so the number type needs a check of
    // its own.
    EXPECT_TRUE(ParameterValue::ofInt(3).toJson()["int"]["_0"].is_number_integer());
}

TEST(ParameterValueJson, EveryCaseRoundTripsThroughText) {
    for (const auto& value : everyCase()) {
        // Passing through text, instead of handing the tree straight to fromJson, brings number
        // formatting, string escapes and the parser into the check.
        const std::string text = Json::writeCompact(value.toJson());
        SCOPED_TRACE(text);
        EXPECT_EQ(ParameterValue::fromJson(Json::parse(text)), value);
    }
}

TEST(ParameterValueJson, DecodeTable) {
    struct Case {
        const char* json;
        std::optional<ParameterValue> expected;  // nothing: decoding fails
        // Read only in rows that expect a failure; the default lets the successful rows end after
        // their value.
        Kind errorKind = Kind::typeMismatch;
        // When absent, the error text is left open and the kind alone is compared.
        std::optional<std::string> message = std::nullopt;
    };
    // Unknown keys are ignored at both levels, so "opacity" beside "float" does no harm. A float
    // accepts the whole number 1, but an int refuses 1.5 and even 1e3, which the parser stores as
    // floating point. 9223372036854775808 is an integer one above the 64-bit signed maximum, hence
    // dataCorrupted and not typeMismatch. A null payload gives valueNotFound, a missing one
    // keyNotFound.
    const Case cases[] = {
        {R"({"float":{"_0":1}})", ParameterValue::ofFloat(1.0)},
        {R"({"float":{"_0":1},"opacity":{"_0":2}})", ParameterValue::ofFloat(1.0)},
        {R"({"point":{"x":0.5,"y":0.25,"z":9}})", ParameterValue::ofPoint(0.5, 0.25)},
        {R"({"int":{"_0":-9223372036854775808}})", ParameterValue::ofInt(std::numeric_limits<std::int64_t>::min())},
        {R"({"size":{"width":1.5,"height":2}})", ParameterValue::ofSize(1.5, 2)},
        {R"({})", std::nullopt, Kind::typeMismatch, wrongKeyCount},
        {R"({"float":{"_0":1},"int":{"_0":2}})", std::nullopt, Kind::typeMismatch, wrongKeyCount},
        {R"({"opacity":{"_0":2}})", std::nullopt, Kind::typeMismatch, wrongKeyCount},
        {R"({"Float":{"_0":1}})", std::nullopt, Kind::typeMismatch, wrongKeyCount},
        {R"({"int":{"_0":1.5}})", std::nullopt, Kind::typeMismatch},
        {R"({"int":{"_0":1e3}})", std::nullopt, Kind::typeMismatch},
        {R"({"int":{"_0":9223372036854775808}})", std::nullopt, Kind::dataCorrupted},
        {R"({"float":{"_0":"1"}})", std::nullopt, Kind::typeMismatch},
        {R"({"bool":{"_0":1}})", std::nullopt, Kind::typeMismatch},
        {R"({"string":{"_0":3}})", std::nullopt, Kind::typeMismatch},
        {R"({"float":{"_0":null}})", std::nullopt, Kind::valueNotFound},
        {R"({"float":{}})", std::nullopt, Kind::keyNotFound},
        {R"({"float":{"value":1}})", std::nullopt, Kind::keyNotFound},
        {R"({"color":{"r":1,"g":0.5,"b":0}})", std::nullopt, Kind::keyNotFound},
        {R"({"float":1})", std::nullopt, Kind::typeMismatch},
        {R"([{"float":{"_0":1}}])", std::nullopt, Kind::typeMismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const Json::Value json = Json::parse(c.json);
        if (c.expected) {
            EXPECT_EQ(ParameterValue::fromJson(json), *c.expected);
            continue;
        }
        // EXPECT_THROW would prove just the type; catching the error by hand gives access to its
        // kind and text.
        try {
            ParameterValue::fromJson(json);
            ADD_FAILURE() << "decoded";
        } catch (const Json::DecodeError& error) {
            EXPECT_EQ(error.kind(), c.errorKind) << error.what();
            if (c.message) {
                EXPECT_EQ(error.what(), *c.message);
            }
        }
    }
}

TEST(ParameterValueJson, MissingPayloadKeyOfAnyCaseFails) {
    for (const auto& value : everyCase()) {
        const Json::Value json = value.toJson();
        // The name is used as a key into a const tree below, where nlohmann's operator[] requires
        // the key to exist, so caseName() has to match the key that toJson() writes.
        const std::string caseName(value.caseName());
        for (const auto& [key, ignored] : json[caseName].items()) {
            // A fresh copy for each key keeps the iteration over json valid and leaves exactly one
            // key missing. A color yields four broken documents, lacking r, g, b and a in turn.
            Json::Value broken = json;
            broken[caseName].erase(key);
            SCOPED_TRACE(Json::writeCompact(broken));
            EXPECT_THROW(ParameterValue::fromJson(broken), Json::DecodeError);
        }
    }
}

TEST(ParameterValueEquality, ComparesCaseThenPayloadNumerically) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        ParameterValue a, b;
        bool equal;
    };
    // The case decides first: point(1, 2) and size(1, 2) differ although their numbers agree.
    // Doubles then follow the usual floating-point rules, so 0.0 equals -0.0, also inside a point,
    // and NaN differs from itself. Comparing payload bytes would break these rows.
    const Case cases[] = {
        {ParameterValue::ofFloat(1.0), ParameterValue::ofInt(1), false},
        {ParameterValue::ofBool(true), ParameterValue::ofInt(1), false},
        {ParameterValue::ofPoint(1, 2), ParameterValue::ofSize(1, 2), false},
        {ParameterValue::ofColor(1, 0.5, 0, 1), ParameterValue::ofColor(1, 0.5, 0, 1), true},
        {ParameterValue::ofColor(1, 0.5, 0, 1), ParameterValue::ofColor(1, 0.5, 0, 0.9), false},
        {ParameterValue::ofFloat(0.0), ParameterValue::ofFloat(-0.0), true},
        {ParameterValue::ofPoint(-0.0, 1), ParameterValue::ofPoint(0.0, 1), true},
        {ParameterValue::ofFloat(nan), ParameterValue::ofFloat(nan), false},
        {ParameterValue::ofString("a"), ParameterValue::ofString("a"), true},
        {ParameterValue::ofString("a"), ParameterValue::ofString("A"), false},
    };
    const std::hash<ParameterValue> hash;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.toJson().dump() + " vs " + c.b.toJson().dump());  // dump: NaN is no error here
        EXPECT_EQ(c.a == c.b, c.equal);
        // Equal values must hash alike or unordered containers lose them. The rows with 0.0 and
        // -0.0 make this strict, since their bits differ and hashing raw bits would separate them.
        // Unequal rows are skipped because collisions are allowed.
        if (c.equal) {
            EXPECT_EQ(hash(c.a), hash(c.b));
        }
    }
}

TEST(ParameterDescriptorJson, EveryCaseRoundTripsWithItsFields) {
    const std::vector<ParameterDescriptor> descriptors = {
        ParameterDescriptor::Float{"mix", "Mix", 1, 0, 1},
        ParameterDescriptor::Int{"taps", "Taps", -3, std::numeric_limits<std::int64_t>::min(), 9},
        ParameterDescriptor::Bool{"invert", "Invert", true},
        ParameterDescriptor::Color{"tint", "Tint", 1, 0.5, 0.25, 1},
        ParameterDescriptor::Point{"center", "Center", 0.5, 0.5},
        ParameterDescriptor::Choice{"mode", "Mode", {"fast", "best"}, 1},
        ParameterDescriptor::String{"label", "Label", "Title"},
    };
    // A case added to caseNames without an entry above stops the test here. Only the counts are
    // compared, so the list must keep one entry per case.
    ASSERT_EQ(descriptors.size(), ParameterDescriptor::caseNames.size());
    for (const auto& descriptor : descriptors) {
        const std::string text = Json::writeCompact(descriptor.toJson());
        SCOPED_TRACE(text);
        const auto decoded = ParameterDescriptor::fromJson(Json::parse(text));
        EXPECT_EQ(decoded.caseIndex(), descriptor.caseIndex());
        EXPECT_EQ(decoded.name(), descriptor.name());
        EXPECT_EQ(decoded.displayName(), descriptor.displayName());
        // Encoding the decoded descriptor again and comparing texts covers the fields not compared
        // above, such as defaults, limits and options.
        EXPECT_EQ(Json::writeCompact(decoded.toJson()), text);
    }

    // Two options allow the indexes 0 and 1, yet 7 comes back unchanged: decoding neither clamps
    // nor refuses it, so a caller has to check the range before indexing.
    const auto choice = ParameterDescriptor::fromJson(
        Json::parse(R"({"choice":{"name":"mode","displayName":"Mode","options":["a","b"],"defaultIndex":7}})"));
    // An ASSERT, because the lines below dereference the pointer.
    ASSERT_NE(choice.getIf<ParameterDescriptor::Choice>(), nullptr);
    EXPECT_EQ(choice.getIf<ParameterDescriptor::Choice>()->options, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(choice.getIf<ParameterDescriptor::Choice>()->defaultIndex, 7) << "the index is not checked";
    EXPECT_EQ(ParameterDescriptor::fromJson(
                  Json::parse(R"({"float":{"name":"mix","displayName":"Mix","defaultValue":1,"min":0,"max":1}})"))
                  .toJson(),
              Json::parse(R"({"float":{"name":"mix","displayName":"Mix","defaultValue":1.0,"min":0.0,"max":1.0}})"));
}

TEST(ParameterDescriptorJson, RefusesWrongKeyCountMissingFieldsAndWrongTypes) {
    // "size" is a case of values but not of descriptors, so it counts as no key. The second text
    // has two empty payloads and still reports the key count, which means keys are counted before
    // a payload is read.
    for (const char* text : {R"({})", R"({"float":{},"choice":{}})", R"({"size":{"name":"a","displayName":"A"}})"}) {
        SCOPED_TRACE(text);
        try {
            ParameterDescriptor::fromJson(Json::parse(text));
            ADD_FAILURE() << "decoded";
        } catch (const Json::DecodeError& error) {
            EXPECT_EQ(error.kind(), Kind::typeMismatch);
            EXPECT_EQ(error.what(), wrongKeyCount);
        }
    }
    // The case key is right here and one field has the wrong type. The array ["a",2] shows that
    // each option is checked, not just the array around them.
    for (const char* text : {
             R"({"int":{"name":"n","displayName":"N","defaultValue":1.5,"min":0,"max":2}})",
             R"({"choice":{"name":"m","displayName":"M","options":["a",2],"defaultIndex":0}})",
             R"({"choice":{"name":"m","displayName":"M","options":"a","defaultIndex":0}})",
             R"({"bool":{"name":"b","displayName":"B","defaultValue":"true"}})",
             R"({"string":{"name":1,"displayName":"S","defaultValue":"x"}})",
         }) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ParameterDescriptor::fromJson(Json::parse(text)), Json::DecodeError);
    }
    // Every field of a case is required.
    const Json::Value color = ParameterDescriptor(ParameterDescriptor::Color{"tint", "Tint", 1, 1, 1, 1}).toJson();
    // The keys come from the encoder's own output, so a field added to this case is covered
    // without touching the test.
    for (const auto& [key, ignored] : color["color"].items()) {
        Json::Value broken = color;
        broken["color"].erase(key);
        SCOPED_TRACE(key);
        EXPECT_THROW(ParameterDescriptor::fromJson(broken), Json::DecodeError);
    }
}

TEST(ParameterValues, TypedGettersReturnThePayloadOnlyForTheirOwnCase) {
    const ParameterValues values({
        {"mix", ParameterValue::ofFloat(0.5)},
        {"taps", ParameterValue::ofInt(2)},
        {"on", ParameterValue::ofBool(false)},
        {"label", ParameterValue::ofString("x")},
    });
    // The getters do not convert: "taps" holds int 2, yet floatValue returns its fallback 0.3 and
    // not 2.0. A name that is absent gives the same fallback. Stored values differ from the
    // fallbacks, which is why "on" holds false while the fallback is true.
    struct Case {
        const char* name;
        double floatResult;
        std::int64_t intResult;
        bool boolResult;
    };
    // Defaults used below: float 0.3, int 7, bool true.
    const Case cases[] = {
        {"mix", 0.5, 7, true},   {"taps", 0.3, 2, true},   {"on", 0.3, 7, false},
        {"label", 0.3, 7, true}, {"absent", 0.3, 7, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(values.floatValue(c.name, 0.3), c.floatResult);
        EXPECT_EQ(values.intValue(c.name, 7), c.intResult);
        EXPECT_EQ(values.boolValue(c.name, true), c.boolResult);
    }
    EXPECT_EQ(values.get("label"), ParameterValue::ofString("x"));
    EXPECT_EQ(values.get("absent"), std::nullopt);
}

TEST(ParameterValues, SetInsertsReplacesAndRemoves) {
    ParameterValues values;
    EXPECT_TRUE(values.allKeys().empty());
    values.set("mix", ParameterValue::ofFloat(0.5));
    // Replacing may change the case as well, here from float to int.
    values.set("mix", ParameterValue::ofInt(1));
    EXPECT_EQ(values.get("mix"), ParameterValue::ofInt(1));

    // Setting nothing means removal. For an unknown name it must leave no entry behind, and for
    // "mix" below the key itself has to go, not just its value.
    values.set("absent", std::nullopt);
    EXPECT_EQ(values.allKeys(), std::vector<std::string>{"mix"});
    values.set("mix", std::nullopt);
    EXPECT_EQ(values.get("mix"), std::nullopt);
    EXPECT_TRUE(values.allKeys().empty());
}

TEST(ParameterValues, AllKeysSortsByByteValue) {
    const ParameterValues values({
        {"b", ParameterValue::ofBool(true)},
        {"A", ParameterValue::ofBool(true)},
        {"a", ParameterValue::ofBool(true)},
        {"\xC3\xA9", ParameterValue::ofBool(true)},  // é sorts after every ASCII name
        {"B2", ParameterValue::ofBool(true)},
    });
    // The first bytes are 0x41, 0x42, 0x61, 0x62 and 0xC3. std::string compares them as unsigned;
    // a comparison of signed char would put 0xC3 first.
    EXPECT_EQ(values.allKeys(), (std::vector<std::string>{"A", "B2", "a", "b", "\xC3\xA9"}));
}

}  // namespace
