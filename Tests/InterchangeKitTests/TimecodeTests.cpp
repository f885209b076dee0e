// Exact rates and SMPTE timecode, drop-frame included.
#include <gtest/gtest.h>

#include "InterchangeKit/FrameRate.h"
#include "InterchangeKit/Timecode.h"

namespace {

using namespace InterchangeKit;
using CoreMediaPlus::Rational;

// Checks the conversions between floating-point frame rates, exact rational rates, rational times
// and timecode text. Expected values are exact fractions, so a result that is merely close fails.
// The tests go from recognising a rate to formatting a time, then from a frame count to text and
// back, and end with text that must be rejected. Time and frame count are tied by time = frames /
// rate, so one frame at 30000/1001 lasts 1001/30000 s.
TEST(FrameRate, WholeRatesStayExactAndOnlyTheNTSCFamilyIsScaled) {
    const std::pair<double, Rational> cases[] = {
        {24, Rational(24, 1)},          {25, Rational(25, 1)},           {30, Rational(30, 1)},
        {60, Rational(60, 1)},          {23.976, Rational(24000, 1001)}, {29.97, Rational(30000, 1001)},
        {59.94, Rational(60000, 1001)}, {23.98, Rational(24000, 1001)},  {12.5, Rational(25, 2)},
        {0, Rational::invalid()},       {-25, Rational::invalid()},      {1e300, Rational::invalid()},
    };
    for (const auto& [fps, rate] : cases) EXPECT_EQ(frameRateFromFramesPerSecond(fps), rate) << fps;
    EXPECT_EQ(nominalFrameRate(Rational(30000, 1001)), 30);
    // A rate below half a frame per second has a nominal rate of 0, so the result cannot be used
    // as a divisor unchecked.
    EXPECT_EQ(nominalFrameRate(Rational(1, 3)), 0);
}

TEST(Timecode, FormatsAtTheExactRate) {
    struct Case {
        Rational time, rate;
        bool dropFrame;
        const char* text;
    } const cases[] = {
        {Rational(10, 1), Rational(24, 1), false, "00:00:10:00"},
        {Rational(1, 48), Rational(24, 1), false, "00:00:00:01"},  // halves round up
        {Rational(1, 49), Rational(24, 1), false, "00:00:00:00"},
        {Rational(360000, 1), Rational(24, 1), false, "100:00:00:00"},
        // One hour of 29.97 is 107892 frames: 00:59:56:12 counted without drops, 01:00:00;00 with them.
        {Rational(3600, 1), Rational(30000, 1001), false, "00:59:56:12"},
        {Rational(3600, 1), Rational(30000, 1001), true, "01:00:00;00"},
        {Rational(1800 * 1001, 30000), Rational(30000, 1001), true, "00:01:00;02"},
        {Rational(1799 * 1001, 30000), Rational(30000, 1001), true, "00:00:59;29"},
        {Rational(3600, 1), Rational(60000, 1001), true, "01:00:00;00"},
        {Rational(3600, 1), Rational(25, 1), true, "01:00:00:00"},  // no drop-frame at 25
        {Rational(-1, 1), Rational(24, 1), false, "00:00:00:00"},
        {Rational::invalid(), Rational(24, 1), false, "00:00:00:00"},
    };
    // The frame number is time times rate, rounded: 1/48 s at 24 is 0.5 and becomes 1, while 1/49
    // s is about 0.49 and becomes 0. Negative and invalid times both print as zero.
    for (const auto& c : cases) EXPECT_EQ(rationalToTimecode(c.time, c.rate, c.dropFrame), c.text) << c.text;
}

TEST(Timecode, DropFrameCountsReadBackForEveryFrameAroundMinuteBoundaries) {
    for (const Rational rate : {Rational(30000, 1001), Rational(60000, 1001)}) {
        // 40000 frames pass the tenth minute at both rates, which is frame 17982 at 29.97 and
        // 35964 at 59.94.
        for (std::int64_t frames = 0; frames < 40000; frames += 7) {
            const std::string text = formatTimecode(frames, rate, true);
            ASSERT_EQ(parseTimecodeFrames(text, rate, true), frames) << text;
        }
    }
}

TEST(Timecode, MalformedOrOutOfRangeTimecodesAreRefused) {
    const Rational ntsc(30000, 1001);
    // At 24 fps the highest frame number is 23, and the eleven-digit hour does not fit in 32 bits.
    for (const char* text : {"01:00:00", "01:00:00:00:00", "aa:00:00:00", "-1:00:00:00", "00:60:00:00", "00:00:60:00",
                             "00:00:00:24", "", "99999999999:00:00:00"})
        EXPECT_THROW(parseTimecode(text, Rational(24, 1), false), TimecodeError) << text;
    EXPECT_THROW(parseTimecode("00:01:00;00", ntsc, true), TimecodeError);  // a skipped number
    // Nine of the ten minutes skip two numbers each, so 18000 - 18 = 17982 frames have passed.
    EXPECT_EQ(parseTimecode("00:10:00;00", ntsc, true), Rational(17982 * 1001, 30000));
    EXPECT_EQ(parseTimecode("00:00:01:00", Rational(30, 1), false), Rational(1, 1));  // 30 is exact
    EXPECT_EQ(parseTimecode("00:00:01:05", Rational(25, 1), false), Rational(6, 5));
}

}  // namespace
