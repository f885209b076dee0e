/*
 * Converts between ISO 8601 text, clock times and seconds since the start of 2001, and checks that
 * the three agree in both directions. Conversions that can fail return an empty optional, so the
 * tests of bad input look for a missing value and not an exception. Several cases sit at the
 * limits of the clock or just before 1970, where the count turns negative.
 */
#include "Platform/Core/Dates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace Platform::Core::Dates;
using namespace std::chrono;

TEST(Dates, ReferenceDateIsTheStartOf2001) {
    EXPECT_EQ(formatIso8601(referenceDate()), "2001-01-01T00:00:00Z");
    EXPECT_EQ(secondsSinceReferenceDate(referenceDate()), 0.0);
    // 1970 to 2001 is 31 years with 8 leap days: 11323 days of 86400 seconds.
    EXPECT_EQ(referenceDate().time_since_epoch(), seconds(978307200));
}

TEST(Dates, TextAndSecondsSinceTheReferenceDateAgree) {
    struct Case {
        const char* text;
        double seconds;
    };
    // The 2262 case is the last whole second that a signed 64-bit count of nanoseconds from 1970
    // can hold: 8245064836 + 978307200 = 9223372036. Whole seconds of this size are exact in a
    // double, so equality is a fair test.
    for (auto [text, expected] : {Case{"2025-03-14T09:26:53Z", 763637213.0}, Case{"1970-01-01T00:00:00Z", -978307200.0},
                                  Case{"2000-02-29T12:00:00Z", -26481600.0}, Case{"2262-04-11T23:47:16Z", 8245064836.0},
                                  Case{"1678-01-01T00:00:00Z", -10192867200.0}}) {
        SCOPED_TRACE(text);
        auto parsed = parseIso8601(text);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(secondsSinceReferenceDate(*parsed), expected);
        EXPECT_EQ(formatIso8601(*parsed), text);
        EXPECT_EQ(fromSecondsSinceReferenceDate(expected), parsed);
    }
}

TEST(Dates, SecondsRoundTripToTheNearestRepresentableTime) {
    // Near 763637213 neighbouring doubles lie about 1.2e-7 apart, far coarser than a nanosecond,
    // so rounding to the clock and back must return the very same double.
    for (double seconds : {0.0, 0.5, -0.25, 763637213.123456, -978307199.999999, 1e-9, 8e9 + 0.75}) {
        SCOPED_TRACE(seconds);
        auto time = fromSecondsSinceReferenceDate(seconds);
        ASSERT_TRUE(time);
        EXPECT_EQ(secondsSinceReferenceDate(*time), seconds);
    }
}

TEST(Dates, SecondsOutsideTheClockGiveNothing) {
    // NaN compares false with any limit, so a range check that only asks whether a value is too
    // small or too large would let it through. 1e11 seconds is over 3000 years.
    for (double seconds : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), 1e11, -1e11, 1e300}) {
        EXPECT_FALSE(fromSecondsSinceReferenceDate(seconds)) << seconds;
    }
}

TEST(Dates, FractionsAreWrittenTruncated) {
    // One nanosecond short of 54 seconds: rounding at any shorter precision would show a second
    // that has not been reached.
    const auto time = *parseIso8601("2025-03-14T09:26:53.999999999Z");
    EXPECT_EQ(formatIso8601(time), "2025-03-14T09:26:53Z");
    EXPECT_EQ(formatIso8601(time, 3), "2025-03-14T09:26:53.999Z");
    EXPECT_EQ(formatIso8601(time, 9), "2025-03-14T09:26:53.999999999Z");
    // This time is half a second before 1970, a negative count. Cutting towards zero would give
    // midnight; the second has to be rounded down to 59, leaving .50.
    EXPECT_EQ(formatIso8601(*parseIso8601("1969-12-31T23:59:59.5Z"), 2), "1969-12-31T23:59:59.50Z");
}

TEST(Dates, NumericOffsetsAreConvertedToUTC) {
    const auto utc = parseIso8601("2025-03-14T09:26:53Z");
    // The offset is subtracted: 10:26 at +01:00 and 03:56 at -05:30 are both 09:26 UTC. The +15:00
    // case also goes back across midnight to the previous day.
    EXPECT_EQ(parseIso8601("2025-03-14T10:26:53+01:00"), utc);
    EXPECT_EQ(parseIso8601("2025-03-14T03:56:53-05:30"), utc);
    EXPECT_EQ(parseIso8601("2025-03-14T09:26:53+00:00"), utc);
    EXPECT_EQ(parseIso8601("2025-03-15T00:26:53+15:00"), utc);
}

TEST(Dates, FractionsCanBeRefused) {
    EXPECT_TRUE(parseIso8601("2025-03-14T09:26:53.5Z", Fraction::accepted));
    EXPECT_FALSE(parseIso8601("2025-03-14T09:26:53.5Z", Fraction::refused));
    EXPECT_TRUE(parseIso8601("2025-03-14T09:26:53Z", Fraction::refused));
}

TEST(Dates, MalformedTextGivesNothing) {
    // The list covers missing or extra characters, lower-case letters, single-digit fields, values
    // out of range, a leap second, ten fraction digits and incomplete offsets. The years 9999 and
    // 0000 are well formed but lie outside the clock's range.
    for (const char* text : {"",
                             "2025-03-14",
                             "2025-03-14T09:26:53",
                             "2025-03-14t09:26:53Z",
                             "2025-03-14T09:26:53z",
                             "2025-03-14 09:26:53Z",
                             " 2025-03-14T09:26:53Z",
                             "2025-03-14T09:26:53Z ",
                             "2025-3-14T09:26:53Z",
                             "2025-03-14T9:26:53Z",
                             "+2025-03-14T09:26:53Z",
                             "2025-13-01T00:00:00Z",
                             "2025-00-01T00:00:00Z",
                             "2025-02-29T00:00:00Z",
                             "2025-04-31T00:00:00Z",
                             "2025-03-00T00:00:00Z",
                             "2025-03-14T24:00:00Z",
                             "2025-03-14T09:60:00Z",
                             "2025-03-14T09:26:60Z",
                             "2025-03-14T09:26:53.Z",
                             "2025-03-14T09:26:53.1234567890Z",
                             "2025-03-14T09:26:53+0100",
                             "2025-03-14T09:26:53+01",
                             "2025-03-14T09:26:53+24:00",
                             "2025-03-14T09:26:53+01:60",
                             "2025-03-14T09:26:53UTC",
                             "2025-03-14T09:26:53ZZ",
                             "2025-03-14T09:26:53.5.5Z",
                             "9999-12-31T23:59:59Z",
                             "0000-01-01T00:00:00Z",
                             "2O25-03-14T09:26:53Z",
                             "2025-03-14T09:26:53\xd9\xa0Z"}) {
        EXPECT_FALSE(parseIso8601(text)) << text;
    }
}

TEST(Dates, LeapDaysOfLeapYearsAreAccepted) {
    // 2024 is divisible by 4 and 2000 by 400, while 1900 is divisible by 100 but not by 400. 1900
    // is within the clock's range, so it is the day that is refused.
    EXPECT_TRUE(parseIso8601("2024-02-29T00:00:00Z"));
    EXPECT_TRUE(parseIso8601("2000-02-29T00:00:00Z"));
    EXPECT_FALSE(parseIso8601("1900-02-29T00:00:00Z"));
}
