/*
 * Fixes the behaviour of Rational with handpicked values: reduction, exact arithmetic, ordering,
 * frame numbers, and conversion to and from text, seconds, MediaTime and JSON. A valid value is
 * kept reduced with a positive denominator, so each number has one pair of fields. A zero
 * denominator or an arithmetic result outside ±(2^63 - 1) gives the single invalid value 0/0,
 * which passes through further arithmetic without an exception. Malformed JSON, by contrast,
 * throws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "CoreMediaPlus/Rational.h"

using CoreMediaPlus::Rational;
using Platform::Core::MediaTime;
namespace Json = Platform::Core::Json;

namespace {

constexpr std::int64_t maxInt = INT64_MAX;
// One below the smallest field a value may hold. Leaving it out makes the range symmetric, so
// changing a sign, as abs() does, cannot overflow.
constexpr std::int64_t minInt = INT64_MIN;
// Unlike NaN it equals itself, so EXPECT_EQ can be used with it directly.
const Rational invalid = Rational::invalid();

::testing::AssertionResult hasFields(const Rational& r, std::int64_t numerator, std::int64_t denominator) {
    // The fields are read directly instead of through operator==, so an unreduced 2/4 cannot pass
    // for 1/2, whatever == does.
    if (r.numerator() == numerator && r.denominator() == denominator) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << r.numerator() << "/" << r.denominator() << ", expected "
                                         << numerator << "/" << denominator;
}

}  // namespace

TEST(RationalTest, ConstructorNormalises) {
    struct Case {
        std::int64_t n, d, expectedN, expectedD;
    };
    // 6/-4 is divided by 2 and the sign moves to the numerator, giving -3/2. Zero over any other
    // nonzero denominator in range becomes 0/1. The row {minInt, 2} would reduce to -2^62/1, which
    // fits, but the input is judged as given, before reduction, and so it is refused.
    const Case cases[] = {
        {2, 4, 1, 2},
        {6, -4, -3, 2},
        {-6, -4, 3, 2},
        {0, -3, 0, 1},
        {0, -7, 0, 1},
        {5, 0, 0, 0},
        {0, 0, 0, 0},
        {maxInt, maxInt, 1, 1},
        {-maxInt, maxInt, -1, 1},
        {maxInt, -1, -maxInt, 1},
        {1, -maxInt, -1, maxInt},
        {INT64_C(1) << 62, INT64_C(1) << 61, 2, 1},
        // -2^63 is never a field of a value, and is refused as input.
        {minInt, 1, 0, 0},
        {minInt, 2, 0, 0},
        {1, minInt, 0, 0},
        {0, minInt, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << "/" << c.d);
        EXPECT_TRUE(hasFields(Rational(c.n, c.d), c.expectedN, c.expectedD));
    }
    EXPECT_EQ(Rational(2, 4), Rational(1, 2));
    EXPECT_EQ(Rational(0, -7), Rational::zero());
    EXPECT_EQ(Rational(5, 0), invalid);
    // Evaluated at compile time: zero(), invalid() and the accessors used here must stay constexpr
    // or the test no longer builds.
    static_assert(Rational::zero().numerator() == 0 && Rational::zero().denominator() == 1);
    static_assert(!Rational::invalid().isValid());
}

TEST(RationalTest, ArithmeticIsExactAndPropagatesInvalid) {
    enum class Op { add, subtract, multiply, divide };
    struct Case {
        const char* name;
        Op op;
        Rational x, y, expected;
    };
    const Rational third(1, 3), half(1, 2), quarter(1, 4);
    // Range is judged on the reduced result. For halves, maxInt + (maxInt - 2) is 2·maxInt - 2,
    // too large for 64 bits, but over 2 it becomes maxInt - 1 and is kept. For thirds, 2·maxInt
    // has no factor 3 to cancel, so the sum is invalid. -2^62 times 2 is -2^63, which an int64
    // could hold but a Rational may not. Invalid also wins over zero: their product is not 0/1.
    const Case cases[] = {
        {"1/3 + 1/6", Op::add, third, Rational(1, 6), half},
        {"1/2 - 3/4", Op::subtract, half, Rational(3, 4), Rational(-1, 4)},
        {"2/3 * 3/4", Op::multiply, Rational(2, 3), Rational(3, 4), half},
        {"1/2 / 1/4", Op::divide, half, quarter, Rational(2, 1)},
        {"frame times add up", Op::add, Rational(1001, 30000), Rational(1001, 30000), Rational(1001, 15000)},
        {"negative divisor moves the sign", Op::divide, half, Rational(-1, 4), Rational(-2, 1)},
        {"invalid + x", Op::add, invalid, half, invalid},
        {"x + invalid", Op::add, half, invalid, invalid},
        {"invalid - x", Op::subtract, invalid, half, invalid},
        {"invalid * zero", Op::multiply, invalid, Rational::zero(), invalid},
        {"x * invalid", Op::multiply, half, invalid, invalid},
        {"invalid / x", Op::divide, invalid, half, invalid},
        {"x / invalid", Op::divide, half, invalid, invalid},
        {"x / zero", Op::divide, half, Rational::zero(), invalid},
        {"zero / x", Op::divide, Rational::zero(), Rational(7, 3), Rational::zero()},
        // Intermediates beyond 64 bits that reduce back into range stay exact.
        {"large cross products reduce", Op::add, Rational(maxInt, 2), Rational(maxInt, 2), Rational(maxInt, 1)},
        {"large products cancel", Op::multiply, Rational(maxInt, 3), Rational(3, maxInt), Rational(1, 1)},
        {"large quotient cancels", Op::divide, Rational(maxInt - 1, 5), Rational(maxInt - 1, 10), Rational(2, 1)},
        // One denominator on both sides: reduced, and out of range as any other sum.
        {"sixths reduce", Op::add, Rational(1, 6), Rational(1, 6), third},
        {"one denominator cancels to zero", Op::subtract, Rational(7, 600), Rational(7, 600), Rational::zero()},
        {"one large denominator", Op::add, Rational(maxInt - 2, maxInt), Rational(1, maxInt),
         Rational(maxInt - 1, maxInt)},
        {"whole seconds", Op::subtract, Rational(3, 1), Rational(5, 1), Rational(-2, 1)},
        {"whole seconds below -INT64_MAX", Op::add, Rational(-maxInt, 1), Rational(-1, 1), invalid},
        {"halves beyond INT64_MAX reduce back", Op::add, Rational(maxInt, 2), Rational(maxInt - 2, 2),
         Rational(maxInt - 1, 1)},
        {"thirds beyond range", Op::add, Rational(maxInt, 3), Rational(maxInt, 3), invalid},
        // Results that do not fit are invalid.
        {"sum beyond INT64_MAX", Op::add, Rational(maxInt, 1), Rational(1, 1), invalid},
        {"difference below -INT64_MAX", Op::subtract, Rational(-maxInt, 1), Rational(1, 1), invalid},
        {"product beyond range", Op::multiply, Rational(INT64_C(1) << 32, 1), Rational(INT64_C(1) << 32, 1), invalid},
        {"denominator beyond range", Op::multiply, Rational(1, INT64_C(1) << 32), Rational(1, INT64_C(1) << 32),
         invalid},
        {"-2^63 result is invalid", Op::multiply, Rational(-(INT64_C(1) << 62), 1), Rational(2, 1), invalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rational result;
        // Each Op assigns the result, so the default-constructed value is never what a row
        // compares.
        switch (c.op) {
        case Op::add:
            result = c.x + c.y;
            break;
        case Op::subtract:
            result = c.x - c.y;
            break;
        case Op::multiply:
            result = c.x * c.y;
            break;
        case Op::divide:
            result = c.x / c.y;
            break;
        }
        EXPECT_EQ(result, c.expected);
    }
    // Multiplying by the reciprocal gives 4/2; the text shows that the quotient is stored reduced.
    EXPECT_EQ((half / quarter).description(), "2/1");
}

TEST(RationalTest, OrderingIsExactAndInvalidIsUnordered) {
    EXPECT_TRUE(Rational(1, 3) < Rational(1, 2));
    EXPECT_FALSE(Rational(1, 2) < Rational(1, 3));
    EXPECT_TRUE(Rational(1, 2) > Rational(1, 3));
    EXPECT_TRUE(Rational(1, 2) <= Rational(2, 4));
    EXPECT_TRUE(Rational(1, 2) >= Rational(2, 4));
    EXPECT_TRUE(Rational(-1, 2) < Rational::zero());

    // Neighbours whose cross products need more than 64 bits.
    EXPECT_TRUE(Rational(maxInt - 2, maxInt - 1) < Rational(maxInt - 1, maxInt));
    // With M = maxInt, the cross products are (M - 2)·M = M² - 2M and (M - 1)² = M² - 2M + 1. They
    // differ by one at a size near 2^126, so wrapping at 64 bits or rounding to double would lose
    // the order.
    EXPECT_FALSE(Rational(maxInt - 1, maxInt) < Rational(maxInt - 2, maxInt - 1));
    EXPECT_TRUE(Rational(maxInt, maxInt - 1) < Rational(maxInt - 1, maxInt - 2));
    EXPECT_TRUE(Rational(-maxInt, 3) < Rational(-maxInt + 1, 3));

    // Here <= means "not greater" and >= means "not less", so both hold against invalid although
    // == does not. Under < invalid is equivalent to each valid value while valid values still
    // differ among themselves. That is no strict weak ordering, so a range containing invalid does
    // not meet what std::sort requires.
    const Rational x(3, 7);
    EXPECT_FALSE(invalid < x);
    EXPECT_FALSE(x < invalid);
    EXPECT_FALSE(invalid > x);
    EXPECT_TRUE(invalid <= x);
    EXPECT_TRUE(invalid >= x);
    EXPECT_TRUE(x <= invalid);
    EXPECT_TRUE(x >= invalid);
    EXPECT_FALSE(invalid == x);
    EXPECT_TRUE(invalid == Rational::invalid());
}

TEST(RationalTest, FrameNumberTruncatesTowardZero) {
    struct Case {
        Rational time, rate;
        std::int64_t expected;
    };
    // 7/10 s at 24 is 16.8 and gives 16, and the negative time gives -16 where rounding down would
    // give -17. -1/60 s at 30 is -0.5 and lands on frame 0. The product is exact before it is cut,
    // so 1001/30000 at 30000/1001 is 1 and cannot slip to 0. As 0 also stands for an invalid
    // operand or an overflow, a caller who must tell these apart cannot do so from the result.
    const Case cases[] = {
        {Rational(1001, 30000), Rational(30000, 1001), 1},
        {Rational(1, 2), Rational(30, 1), 15},
        {Rational(7, 10), Rational(24, 1), 16},
        {Rational(-1, 60), Rational(30, 1), 0},
        {Rational(-1, 15), Rational(30, 1), -2},
        {Rational(-7, 10), Rational(24, 1), -16},
        {Rational(1, 2), invalid, 0},
        {invalid, Rational(24, 1), 0},
        {Rational(maxInt, 1), Rational(1, 1), maxInt},
        {Rational(maxInt, 2), Rational(4, 1), 0},  // 2·INT64_MAX does not fit: documented as 0
        {Rational(-maxInt, 1), Rational(1, 1), -maxInt},
        {Rational(maxInt, 3), Rational(3, maxInt), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time << " at " << c.rate);
        EXPECT_EQ(c.time.frameNumber(c.rate), c.expected);
    }
}

TEST(RationalTest, TextSecondsAndAbs) {
    const std::pair<Rational, const char*> texts[] = {
        {Rational(1, 2), "1/2"},   {Rational(-3, 4), "-3/4"},   {Rational::zero(), "0/1"},
        {Rational(24, 1), "24/1"}, {Rational(5, 0), "invalid"}, {Rational(-maxInt, 1), "-9223372036854775807/1"},
    };
    for (const auto& [value, text] : texts) EXPECT_EQ(value.description(), text);

    // 1.5 and -0.25 are exact in binary, so no tolerance is needed.
    EXPECT_EQ(Rational(3, 2).seconds(), 1.5);
    EXPECT_EQ(Rational(-1, 4).seconds(), -0.25);
    // The same number that zero gives, so isValid() has to be asked first where the difference
    // matters.
    EXPECT_EQ(invalid.seconds(), 0.0);

    EXPECT_EQ(Rational(-3, 2).abs(), Rational(3, 2));
    EXPECT_EQ(Rational(3, 2).abs(), Rational(3, 2));
    EXPECT_EQ(Rational(-maxInt, 5).abs(), Rational(maxInt, 5));
    EXPECT_EQ(invalid.abs(), invalid);
}

TEST(RationalTest, FromMediaTime) {
    struct Case {
        const char* name;
        MediaTime time;
        Rational expected;
    };
    // Invalid, indefinite and both infinities have no fraction to keep, so they all become 0/0 and
    // cannot be told apart afterwards. A numeric time is reduced like any other input: 90/60
    // becomes 3/2, and the original timescale is lost.
    const Case cases[] = {
        {"NTSC frame", MediaTime(1001, 30000), Rational(1001, 30000)},
        {"one second", MediaTime(600, 600), Rational(1, 1)},
        {"reduced", MediaTime(90, 60), Rational(3, 2)},
        {"negative", MediaTime(-90, 60), Rational(-3, 2)},
        {"invalid", MediaTime::invalid(), invalid},
        {"indefinite", MediaTime::indefinite(), invalid},
        {"positive infinity", MediaTime::positiveInfinity(), invalid},
        {"negative infinity", MediaTime::negativeInfinity(), invalid},
        {"value -2^63", MediaTime(minInt, 1), invalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Rational(c.time), c.expected);
    }

    MediaTime withEpoch(3, 2);
    withEpoch.epoch = 7;
    // Added with |= so that the flags already marking the time as valid stay set. Epoch and
    // rounding flag have no place in a Rational and are dropped, so converting back does not
    // restore them.
    withEpoch.flags |= MediaTime::Flags::hasBeenRounded;
    EXPECT_EQ(Rational(withEpoch), Rational(3, 2));

    // The second argument is the timescale to which the seconds are rounded: 1.5 s at 600 is 900
    // ticks, and 900/600 reduces to 3/2.
    EXPECT_EQ(Rational::fromSeconds(1.5, 600), Rational(3, 2));
    EXPECT_EQ(Rational::fromSeconds(0.125, 4), Rational(1, 4));  // half a tick rounds away from zero
    EXPECT_EQ(Rational::fromSeconds(std::nan(""), 600), invalid);
    EXPECT_EQ(Rational::fromSeconds(std::numeric_limits<double>::infinity(), 600), invalid);
    EXPECT_EQ(Rational::fromSeconds(1.0, 0), invalid);
}

TEST(RationalTest, ToMediaTime) {
    EXPECT_EQ(Rational(3, 2).mediaTime(), MediaTime(3, 2));
    EXPECT_EQ(Rational(-1001, 30000).mediaTime(), MediaTime(-1001, 30000));
    // The largest denominator that can serve directly as the 32-bit timescale; from 2^31 on, the
    // rows below apply.
    EXPECT_EQ(Rational(1, INT32_MAX).mediaTime(), MediaTime(1, INT32_MAX));
    EXPECT_EQ(invalid.mediaTime(), MediaTime::invalid());
    EXPECT_FALSE(invalid.mediaTime().isValid());

    // Denominators beyond a 32-bit timescale become nanosecond ticks, flagged as rounded when inexact.
    struct Case {
        Rational value;
        std::int64_t ticks;
        bool rounded;
    };
    // Ticks are the value times 10^9, rounded to the nearest whole number with the sign kept: 0.75
    // gives 1 and -0.75 gives -1. In the last row maxInt / 2^31 is 2^32 less a tiny fraction, and
    // times 10^9 this is about 0.47 below 4294967296000000000, so it rounds up to it. The product
    // of numerator and 10^9 needs about 93 bits there, so the step cannot be done in 64.
    const Case wide[] = {
        {Rational(3'000'000'001, 3'000'000'000), 1'000'000'000, true},
        {Rational(-3'000'000'001, 3'000'000'000), -1'000'000'000, true},
        {Rational(3, INT64_C(4'000'000'000)), 1, true},  // 0.75 ns
        {Rational(-3, INT64_C(4'000'000'000)), -1, true},
        {Rational(1, INT64_C(1) << 31), 0, true},        // 0.47 ns
        {Rational(5, INT64_C(5'000'000'001)), 1, true},  // 0.9999999998 ns
        {Rational(INT64_C(7'000'000'000'000'000'000), INT64_C(7'000'000'001)), INT64_C(999'999'999'857'142'857), true},
        {Rational(maxInt, INT64_C(1) << 31), INT64_C(4294967296000000000), true},
    };
    for (const auto& c : wide) {
        SCOPED_TRACE(testing::Message() << c.value);
        const MediaTime t = c.value.mediaTime();
        // Even 1/2^31, which becomes 0 ticks, stays numeric; the rounding flag is what tells it
        // from a true zero.
        EXPECT_TRUE(t.isNumeric());
        EXPECT_EQ(t.timescale, 1'000'000'000);
        EXPECT_EQ(t.value, c.ticks);
        EXPECT_EQ(t.hasBeenRounded(), c.rounded);
    }
    const MediaTime exact = Rational(INT64_C(6'000'000'000), INT64_C(4'000'000'000)).mediaTime();
    EXPECT_EQ(exact, MediaTime(3, 2));  // reduced first, so it fits
}

TEST(RationalTest, JsonForm) {
    const std::pair<Rational, const char*> encodings[] = {
        {Rational(1, 2), "[1,2]"}, {Rational::zero(), "[0,1]"}, {invalid, "[0,0]"}, {Rational(-3, 2), "[-3,2]"}};
    // Each pair is checked both ways. The invalid value has a form of its own, [0,0], and so
    // survives storage instead of causing an error.
    for (const auto& [value, text] : encodings) {
        EXPECT_EQ(Json::writeCompact(value.toJson()), text);
        EXPECT_EQ(Rational::fromJson(Json::parse(text)), value);
    }

    struct Case {
        const char* text;
        std::optional<Rational> expected;  // nothing: decoding fails
    };
    // Two integers that fit 64 bits always decode, if need be to invalid, as [1,0] and -2^63 show.
    // One step lower, -9223372036854775809 no longer fits and throws. 1.0 is refused although it
    // is whole, because the parser keeps it as floating point. At least two elements are needed,
    // and those after the second are not looked at, whatever their type.
    const Case decodings[] = {
        {"[1,2]", Rational(1, 2)},
        {"[2,4]", Rational(1, 2)},
        {"[4,8,99]", Rational(1, 2)},
        {"[4,8,\"ignored\"]", Rational(1, 2)},
        {"[3,-6]", Rational(-1, 2)},
        {"[1,0]", invalid},
        {"[-9223372036854775808,1]", invalid},
        {"[9223372036854775807,1]", Rational(maxInt, 1)},
        {"[7]", std::nullopt},
        {"[]", std::nullopt},
        {"[1,2.5]", std::nullopt},
        {"[1.0,2]", std::nullopt},
        {"[1,9223372036854775808]", std::nullopt},
        {"[-9223372036854775809,1]", std::nullopt},
        {"[\"1\",2]", std::nullopt},
        {"[null,2]", std::nullopt},
        {"{\"numerator\":1,\"denominator\":2}", std::nullopt},
        {"\"1/2\"", std::nullopt},
        {"0.5", std::nullopt},
    };
    for (const auto& c : decodings) {
        SCOPED_TRACE(c.text);
        const Json::Value json = Json::parse(c.text);
        if (c.expected) {
            EXPECT_EQ(Rational::fromJson(json), *c.expected);
        } else {
            // The error's kind and text are left open; any DecodeError will do.
            EXPECT_THROW(Rational::fromJson(json), Json::DecodeError);
        }
    }
}
