/*
 * Checks frame arithmetic done on exact fractions: stepping a time by whole frames, snapping it to
 * a frame start, and converting between times and frame numbers. A frame lasts 1/rate, so at
 * 30000/1001 it is 1001/30000 and no rounding builds up over many frames. A rate of zero yields an
 * invalid time, or frame number 0.
 */
#include "ViewerKit/FrameStepper.h"

#include <gtest/gtest.h>

#include <vector>

using CoreMediaPlus::Rational;
using ViewerKit::FrameStepper;

TEST(FrameStepper, StepsByExactFrameDurations) {
    struct Case {
        bool backward;
        std::int64_t frames;
        Rational rate;
        Rational from;
        Rational expected;
    };
    // Only backward steps are clamped: 1/4 - 10/24 is below zero and becomes 0, while a forward
    // step of -2 frames from 0 reaches -1/12.
    const std::vector<Case> cases{
        {true, 10, Rational(24, 1), Rational(1, 4), Rational(0, 1)},  // clamped at zero
        {true, 1, Rational(24, 1), Rational(1, 12), Rational(1, 24)},
        {false, -2, Rational(24, 1), Rational(0, 1), Rational(-1, 12)},  // no bound forward
        {false, 1, Rational(30000, 1001), Rational(0, 1), Rational(1001, 30000)},
        {false, 30, Rational(30000, 1001), Rational(0, 1), Rational(1001, 1000)},  // not 1 s: 29.97 is exact
        {false, 24, Rational(24000, 1001), Rational(0, 1), Rational(1001, 1000)},
        {true, 1, Rational(24000, 1001), Rational(1001, 24000), Rational(0, 1)},
        {false, 1, Rational(0, 1), Rational(1, 1), Rational::invalid()},
        {true, 1, Rational(0, 1), Rational(1, 1), Rational::invalid()},
    };
    const FrameStepper stepper;
    for (const auto& c : cases) {
        SCOPED_TRACE((c.backward ? "back " : "forward ") + std::to_string(c.frames) + " at " + c.rate.description() +
                     " from " + c.from.description());
        const auto result =
            c.backward ? stepper.stepBackward(c.frames, c.rate, c.from) : stepper.stepForward(c.frames, c.rate, c.from);
        EXPECT_EQ(result, c.expected);
    }
}

TEST(FrameStepper, SnapsToTheStartOfTheFrameHoldingATime) {
    struct Case {
        Rational time;
        Rational rate;
        Rational snapped;
        std::int64_t frame;
    };
    // The frame number is time × rate with the fraction dropped: 7/100 × 30000/1001 is about
    // 2.098, so frame 2, which starts at 2 × 1001/30000 = 1001/15000. Likewise -1/48 × 24 = -0.5
    // gives frame 0.
    const std::vector<Case> cases{
        {Rational(3, 2), Rational(24, 1), Rational(3, 2), 36},
        {Rational(7, 100), Rational(30000, 1001), Rational(1001, 15000), 2},
        {Rational(-1, 48), Rational(24, 1), Rational(0, 1), 0},  // truncation toward zero
        {Rational(-1, 12), Rational(24, 1), Rational(-1, 12), -2},
        {Rational(2, 1), Rational(24, 1), Rational(2, 1), 48},
        {Rational(1, 1), Rational(0, 1), Rational::invalid(), 0},
    };
    const FrameStepper stepper;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time.description() + " at " + c.rate.description());
        EXPECT_EQ(stepper.snapToFrame(c.time, c.rate), c.snapped);
        // With a zero rate the number is 0, the same as for a real first frame; only the snapped
        // time shows that the input was unusable.
        EXPECT_EQ(stepper.frameForTime(c.time, c.rate), c.frame);
    }
}

TEST(FrameStepper, ConvertsFrameNumbersToTimes) {
    const FrameStepper stepper;
    EXPECT_EQ(stepper.timeForFrame(48, Rational(24, 1)), Rational(2, 1));
    EXPECT_EQ(stepper.timeForFrame(2, Rational(30000, 1001)), Rational(1001, 15000));
    EXPECT_EQ(stepper.timeForFrame(-3, Rational(25, 1)), Rational(-3, 25));
    // The round trip needs exact times: since the fraction is dropped, a time even slightly below
    // the start of frame 1799 would come back as 1798.
    EXPECT_EQ(stepper.frameForTime(stepper.timeForFrame(1799, Rational(30000, 1001)), Rational(30000, 1001)), 1799);
}
