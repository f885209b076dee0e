// Identifier order, the Lamport clock (saturation included), the last-writer-wins register and the JSON
// forms of identifiers and property values.
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "CollaborationKit/CRDTTypes.h"

namespace {

using namespace CollaborationKit;
using DecodeError = Platform::Core::Json::DecodeError;

// Dereferences the parse result unchecked, so the text has to be a valid UUID.
Uuid uuid(const char* text) { return *Uuid::parse(text); }

// The two sites differ only in their first digit, so 0 against F alone decides their order.
const Uuid siteZero = uuid("0AAAAAAA-0000-4000-8000-000000000000");
const Uuid siteF = uuid("FAAAAAAA-0000-4000-8000-000000000000");

TEST(CRDTIdentifier, OrdersByClockThenBySiteText) {
    // The smaller clock comes first even though its site sorts last. The site only breaks ties, as
    // the next line shows.
    EXPECT_LT((CRDTIdentifier{siteF, 2}), (CRDTIdentifier{siteZero, 3}));
    EXPECT_LT((CRDTIdentifier{siteZero, 3}), (CRDTIdentifier{siteF, 3}));
    const CRDTIdentifier lowerCaseZero{uuid("0aaaaaaa-0000-4000-8000-000000000000"), 3};
    const CRDTIdentifier lowerCaseF{uuid("faaaaaaa-0000-4000-8000-000000000000"), 3};
    EXPECT_LT(lowerCaseZero, lowerCaseF);
    const CRDTIdentifier a{siteZero, 7};
    EXPECT_FALSE(a < a);
    EXPECT_LE(a, a);
    EXPECT_GE(a, a);
    // Clocks compare as unsigned numbers.
    EXPECT_LT((CRDTIdentifier{siteF, 1}), (CRDTIdentifier{siteZero, std::numeric_limits<std::uint64_t>::max()}));
}

TEST(LamportClock, TicksAndMergesAsLamportClocksDo) {
    LamportClock clock(siteZero, 0);
    EXPECT_EQ(clock.tick()->clock, 1u);
    // A merge takes the greater of the two values and adds one: max(1, 10) + 1 is 11. Merging the
    // smaller 3 afterwards still advances the clock, to 12.
    clock.merge(10);
    EXPECT_EQ(clock.value(), 11u);
    clock.merge(3);
    EXPECT_EQ(clock.value(), 12u);
    const auto next = clock.tick();
    EXPECT_EQ(next->clock, 13u);
    EXPECT_EQ(next->siteID, siteZero);
}

TEST(LamportClock, SaturatesWithoutRepeatingAnIdentifier) {
    constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
    // Two values are left above the start, so of the five ticks below two succeed and three return
    // nothing.
    LamportClock clock(siteZero, top - 2);
    std::set<std::uint64_t> issued;
    for (int i = 0; i < 5; ++i) {
        if (auto id = clock.tick()) {
            // Insertion reports false for a value already present, so a clock that repeated its
            // top value would be caught here.
            EXPECT_TRUE(issued.insert(id->clock).second);
        }
    }
    EXPECT_EQ(issued, (std::set<std::uint64_t>{top - 1, top}));
    EXPECT_EQ(clock.value(), top);

    LamportClock merged(siteF, 5);
    merged.merge(top);  // a peer decides this value: the clock holds at the top instead of wrapping
    EXPECT_EQ(merged.value(), top);
    // The top value arrived from a peer and may already be in use there, so no identifier is
    // issued at it.
    EXPECT_FALSE(merged.tick().has_value());
    // Neither wraps to 0 nor falls back to the smaller value.
    merged.merge(1);
    EXPECT_EQ(merged.value(), top);
}

TEST(LWWRegister, KeepsTheGreatestTimestampAndMergesSymmetrically) {
    LWWRegister<PropertyValue> reg(PropertyValue(1.0), CRDTIdentifier{siteZero, 4});
    // An equal timestamp does not replace the value; only a strictly greater one does. The next
    // write has the same clock but a greater site, so it wins.
    EXPECT_FALSE(reg.set(PropertyValue(2.0), CRDTIdentifier{siteZero, 4}));
    EXPECT_EQ(reg.value(), PropertyValue(1.0));
    EXPECT_TRUE(reg.set(PropertyValue(3.0), CRDTIdentifier{siteF, 4}));
    EXPECT_EQ(reg.value(), PropertyValue(3.0));

    // The register with clock 9 must win in both merge orders, although the other has the greater
    // site and a value of another type.
    LWWRegister<PropertyValue> a(PropertyValue("a"), CRDTIdentifier{siteZero, 9});
    LWWRegister<PropertyValue> b(PropertyValue(true), CRDTIdentifier{siteF, 8});
    auto aThenB = a;
    aThenB.merge(b);
    auto bThenA = b;
    bThenA.merge(a);
    EXPECT_EQ(aThenB, bThenA);
    EXPECT_EQ(propertyRegisterFromJson(toJson(aThenB)), aThenB);
}

TEST(PropertyValue, EveryCaseRoundTripsAndEqualityIsNumeric) {
    // Goes through text, not just a JSON object, so that number formatting and parsing are covered
    // too.
    for (const PropertyValue& value :
         {PropertyValue(1.5), PropertyValue("text"), PropertyValue(false), PropertyValue(Rational(3, 4))})
        EXPECT_EQ(PropertyValue::fromJson(nlohmann::json::parse(nlohmann::json(value.toJson()).dump())), value);
    EXPECT_EQ(PropertyValue(0.0), PropertyValue(-0.0));
    // Equal values must have equal hashes or unordered containers would miss them, and the two
    // zeros have different bit patterns.
    EXPECT_EQ(std::hash<PropertyValue>{}(PropertyValue(0.0)), std::hash<PropertyValue>{}(PropertyValue(-0.0)));
    EXPECT_NE(PropertyValue(std::nan("")), PropertyValue(std::nan("")));
    // Equality looks at the type as well: the number 1 is not the boolean true.
    EXPECT_NE(PropertyValue(1.0), PropertyValue(true));
    EXPECT_EQ(PropertyValue::fromJson(nlohmann::json::parse(R"({"type":"rational","payload":[2,4]})")),
              PropertyValue(Rational(1, 2)));
    // JSON has no form for infinity, so writing it has to fail instead of producing something
    // unreadable.
    EXPECT_THROW(PropertyValue(std::numeric_limits<double>::infinity()).toJson(), Platform::Core::Json::EncodeError);
}

TEST(PropertyValue, MalformedFormsFailToRead) {
    // In order: an unknown type, a number given as a string, a missing payload, a missing type and
    // a rational with one part.
    for (const char* text : {R"({"type":"colour","payload":1})", R"({"type":"double","payload":"1"})",
                             R"({"type":"bool"})", R"({"payload":true})", R"({"type":"rational","payload":[1]})"})
        EXPECT_THROW(PropertyValue::fromJson(nlohmann::json::parse(text)), DecodeError) << text;
}

TEST(CRDTIdentifier, ClockReadsOnlyUnsigned64BitIntegers) {
    // Splices the clock in as raw JSON text, so numbers too large for any C++ integer, strings and
    // null can all be tried.
    const auto read = [](const char* clock) {
        return CRDTIdentifier::fromJson(nlohmann::json::parse(
            std::string(R"({"siteID":"0aaaaaaa-0000-4000-8000-000000000000","clock":)") + clock + "}"));
    };
    EXPECT_EQ(read("18446744073709551615").clock, std::numeric_limits<std::uint64_t>::max());
    // The text read is lower case while this constant was parsed from upper case, so the case of
    // the digits does not affect identity.
    EXPECT_EQ(read("0").siteID, siteZero);
    // The third value is 2^64, one more than the largest accepted above. It must be refused, not
    // rounded or wrapped.
    for (const char* bad : {"-1", "1.5", "18446744073709551616", "\"3\"", "null"})
        EXPECT_THROW(read(bad), DecodeError) << bad;
    EXPECT_THROW(CRDTIdentifier::fromJson(nlohmann::json::parse(R"({"siteID":"nope","clock":1})")), DecodeError);
    EXPECT_THROW(CRDTIdentifier::fromJson(nlohmann::json::parse(R"({"clock":1})")), DecodeError);
}

}  // namespace
