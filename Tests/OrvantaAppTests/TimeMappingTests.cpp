// The pure time helpers: positions and times, drag offsets, timecodes and ruler labels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "OrvantaApp/Common/TimeMapping.h"

using namespace OrvantaApp::TimeMapping;

// A position is divided by the zoom, in points per second, and rounded to a tick of 1/600 s: 100 /
// 40 = 2.5 s. Positions left of the start and NaN both give zero, so a caller gets a valid time
// for either.
TEST(TimeMapping, PositionsBecomeTimesOfTheNearest600thClampedAtZero) {
    const struct {
        double x, zoom;
        Rational time;
    } cases[] = {
        {100, 40, Rational(5, 2)},
        {1, 40, Rational(1, 40)},
        {200, 40, Rational(5, 1)},
        {-30, 40, Rational(0, 1)},
        {0, 10, Rational(0, 1)},
        {1e6, 200, Rational(5000, 1)},
        {0.7, 200, Rational(2, 600)},  // 0.0035 s is 2.1 ticks: the nearest is 2
        {std::numeric_limits<double>::quiet_NaN(), 40, Rational(0, 1)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(timeForX(c.x, c.zoom), c.time) << c.x << " at " << c.zoom;
    }
    // The way back multiplies by the zoom, and an invalid time lands at 0 instead of spreading NaN
    // into the layout.
    EXPECT_DOUBLE_EQ(xForTime(Rational(5, 2), 40), 100);
    EXPECT_DOUBLE_EQ(xForTime(Rational::invalid(), 40), 0);
    EXPECT_DOUBLE_EQ(xForTime(Rational(-1, 2), 40), -20) << "no clamping from time to position";
}

// Unlike positions, offsets drop the part of a tick: 0.05 / 40 s is 0.75 ticks and gives 0, where
// rounding would give 1. They also keep their sign, since a drag may go left, and an infinite
// distance counts as no movement.
TEST(TimeMapping, DragsTruncateToWhole600ths) {
    EXPECT_EQ(offsetForDrag(10, 40), Rational(1, 4));
    EXPECT_EQ(offsetForDrag(0.05, 40), Rational(0, 1));
    EXPECT_EQ(offsetForDrag(-120, 40), Rational(-3, 1));
    EXPECT_EQ(offsetForDrag(std::numeric_limits<double>::infinity(), 40), Rational(0, 1));
}

// frameAtX takes the frame that covers the pointer, so it rounds down: 0.7 s × 24 = 16.8 gives
// frame 16, at 16/24 = 2/3 s. The 29.97 case falls exactly on frame 1000, where a small error in
// the double division must not slip back to frame 999.
TEST(TimeMapping, PointerTimesAreWholeFramesOfTheRate) {
    const Rational ntsc(30000, 1001);
    const struct {
        double x, zoom;
        Rational rate;
        Rational under;
    } positions[] = {
        {100, 40, Rational(24, 1), Rational(5, 2)},   // exactly frame 60
        {7, 10, Rational(24, 1), Rational(2, 3)},     // 0.7 s lies in frame 16
        {163, 200, Rational(25, 1), Rational(4, 5)},  // 0.815 s: frame 20
        {-5, 40, Rational(24, 1), Rational(0, 1)},
        {std::numeric_limits<double>::quiet_NaN(), 40, Rational(24, 1), Rational(0, 1)},
        {1001, 30, ntsc, Rational(1001, 30)},      // 33.3667 s: frame 1000 at 29.97
        {40, 40, Rational(0, 0), Rational(1, 1)},  // no usable rate: 24 per second
    };
    for (const auto& p : positions) EXPECT_EQ(frameAtX(p.x, p.zoom, p.rate), p.under) << p.x << " at " << p.zoom;

    // nearestFrame rounds where frameAtX rounds down: 1/50 s × 24 = 0.48 gives frame 0.
    EXPECT_EQ(nearestFrame(Rational(1, 50), Rational(24, 1)), Rational(0, 1));
    EXPECT_EQ(nearestFrame(Rational(1, 48), Rational(24, 1)), Rational(1, 24)) << "half-way goes later";
    EXPECT_EQ(nearestFrame(Rational(-3, 1), Rational(24, 1)), Rational(0, 1));
    // An invalid time stays invalid here, whereas the overload for doubles turns infinity into
    // zero.
    EXPECT_FALSE(nearestFrame(Rational::invalid(), Rational(24, 1)).isValid());
    EXPECT_EQ(nearestFrame(2.52, Rational(25, 1)), Rational(63, 25));
    EXPECT_EQ(nearestFrame(std::numeric_limits<double>::infinity(), Rational(25, 1)), Rational(0, 1));
    // Rounds up to the next frame start: 1.01 s × 25 = 25.25 gives frame 26. A time already on a
    // frame must stay put, or repeated snapping would creep forward.
    EXPECT_EQ(frameAtOrAfter(Rational(101, 100), Rational(25, 1)), Rational(26, 25));
    EXPECT_EQ(frameAtOrAfter(Rational(26, 25), Rational(25, 1)), Rational(26, 25));
    // At 29.97 a frame lasts 1001/30000 s, so 1/30 s falls just short of frame 1. The last case is
    // a tenth of a frame past frame 382.
    EXPECT_TRUE(isOnFrame(Rational(1001, 30000), ntsc));
    EXPECT_FALSE(isOnFrame(Rational(1, 30), ntsc));
    EXPECT_FALSE(isOnFrame(Rational(382, 24) + Rational(1, 240), Rational(24, 1)));
}

// The width is the larger of the visible width and duration × zoom + 200: 60 × 40 + 200 = 2600
// exceeds 900, while an empty timeline still fills its 1080.
TEST(TimeMapping, ContentWidthCoversTheTimelineAnd200Points) {
    EXPECT_DOUBLE_EQ(contentWidth(900, Rational(60, 1), 40), 2600);
    EXPECT_DOUBLE_EQ(contentWidth(500, Rational(60, 1), 10), 800);
    EXPECT_DOUBLE_EQ(contentWidth(900, Rational(60, 1), 200), 12200);
    EXPECT_DOUBLE_EQ(contentWidth(1080, Rational(0, 1), 40), 1080);
}

// The clock part is the real time in whole seconds, and the last field counts from the first frame
// that starts in that second. 7323/2 s is 3661.5 s, so 01:01:01 and frame 12. Hours may grow past
// two digits; negative or invalid times and an invalid rate show zeros.
TEST(TimeMapping, TimecodesCountFramesExactly) {
    const Rational fps24(24, 1), ntsc(30000, 1001), ntsc60(60000, 1001);
    const struct {
        Rational time, rate;
        const char* text;
    } cases[] = {
        {Rational(0, 1), fps24, "00:00:00:00"},
        {Rational(1, 24), fps24, "00:00:00:01"},
        {Rational(23, 24), fps24, "00:00:00:23"},
        {Rational(7323, 2), fps24, "01:01:01:12"},
        {Rational(360000, 1), fps24, "100:00:00:00"},
        {Rational(241, 24), fps24, "00:00:10:01"},  // exact: the frame after ten seconds is frame 1
        {Rational(181, 2), fps24, "00:01:30:12"},
        {Rational(-1, 2), fps24, "00:00:00:00"},
        {Rational::invalid(), fps24, "00:00:00:00"},
        {Rational(1, 1), Rational::invalid(), "00:00:00:00"},
        // Frame 30 at 29.97 starts at 1001/1000 s: the first frame of second 1.
        {Rational(30 * 1001, 30000), ntsc, "00:00:01:00"},
        {Rational(29 * 1001, 30000), ntsc, "00:00:00:29"},
        {Rational(59 * 1001, 60000), ntsc60, "00:00:00:59"},
        {Rational(1799 * 1001, 30000), ntsc, "00:01:00:00"},  // 60.027 s: the first frame starting in second 60
        {Rational(1800 * 1001, 30000), ntsc, "00:01:00:01"},
    };
    for (const auto& c : cases) EXPECT_EQ(timecode(c.time, c.rate), c.text) << c.time << " at " << c.rate;
    // Every exact frame time at 29.97 shows a different frame from the one before it.
    std::string previous;
    // 200 frames cross six whole seconds at 29.97, the places where the frame field restarts and a
    // rounding error could repeat a text.
    for (std::int64_t frame = 0; frame < 200; ++frame) {
        const auto text = timecode(Rational(frame * 1001, 30000), ntsc);
        EXPECT_NE(text, previous) << frame;
        previous = text;
    }
}

// There is no hours field, so minutes run on past 59: 14901/4 s is 3725.25 s, shown as 62:05 and
// frame 6. A part of a frame is dropped: 0.99 s × 24 = 23.76 shows 23.
TEST(TimeMapping, TheCornerTimecodeCountsMinutesAndTheFramesOfTheRate) {
    const Rational film(24, 1);
    EXPECT_EQ(minutesTimecode(Rational(0, 1), film), "00:00:00");
    EXPECT_EQ(minutesTimecode(Rational(167, 2), film), "01:23:12");
    EXPECT_EQ(minutesTimecode(Rational(14901, 4), film), "62:05:06");
    EXPECT_EQ(minutesTimecode(Rational(5999, 100), film), "00:59:23");
    EXPECT_EQ(minutesTimecode(Rational(3600, 1), film), "60:00:00");
    EXPECT_EQ(minutesTimecode(Rational(5, 2), film), "00:02:12");
    EXPECT_EQ(minutesTimecode(Rational::invalid(), film), "00:00:00");
    // 7.96 s is frame 24 of its second at 25 per second (a count at 24 would say 23).
    EXPECT_EQ(minutesTimecode(Rational(199, 25), Rational(25, 1)), "00:07:24");
    EXPECT_EQ(minutesTimecode(Rational(199, 25), Rational::invalid()), "00:07:23");  // no usable rate: 24
}

// Labels drop the fraction, so 59.9 does not yet read as a minute, and hours appear only from 3600
// s, when minutes gain a leading zero.
TEST(TimeMapping, RulerLabelsAndTicks) {
    const std::pair<double, const char*> labels[] = {{59.9, "0:59"},    {61, "1:01"},      {3599, "59:59"},
                                                     {3599.5, "59:59"}, {3600, "1:00:00"}, {3725, "1:02:05"},
                                                     {0, "0:00"}};
    for (const auto& [seconds, text] : labels) EXPECT_EQ(rulerLabel(seconds), text) << seconds;
    const std::pair<double, std::pair<int, int>> ticks[] = {{200, {1, 5}}, {80, {1, 5}},    {79.9, {2, 10}},
                                                            {30, {2, 10}}, {29.9, {5, 30}}, {10, {5, 30}}};
    // The limits 80 and 30 belong to the finer plan, so 79.9 and 29.9 are the first listed zooms
    // to get the coarser one.
    for (const auto& [zoom, expected] : ticks) {
        const auto plan = rulerTicks(zoom);
        EXPECT_EQ(std::make_pair(plan.step, plan.majorEvery), expected) << zoom;
    }
}
