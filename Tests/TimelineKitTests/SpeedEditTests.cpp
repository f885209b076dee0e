// Speed change and speed ramp: the exact rescaled lengths, the undo step and event, and refusals.

#include "EditFixtures.h"
#include "RecordedTimeline.h"

#include "TimelineKit/SpeedScaling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace TimelineKit;
using namespace TimelineKitTesting;

namespace {

const double nanSpeed = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

struct LengthCase {
    Rational length;
    double oldSpeed, newSpeed;
    std::optional<Rational> expected;
};

// Exact from the doubles' binary values, rounded once to the nearest 1/600 s, halves away from zero.
TEST(RescaledLength, IsExactThenRoundedToTheNearestTick) {
    // With the denominator 600 this is the longest length a signed 64-bit tick count can hold;
    // doubling it, as going from speed 2 to 1 does, has to be refused.
    const std::int64_t maxTicks = std::numeric_limits<std::int64_t>::max();
    // The new length is length × oldSpeed / newSpeed, counted in ticks of 1/600 s. 1001/30000 s is
    // 20.02 ticks and becomes 20 even when both speeds are equal. The double 1.0 / 3.0 is not
    // exactly a third, but the error is far below half a tick, so 10 s still gives 30 s. A result
    // that rounds to zero is a valid answer here, while one that does not fit, an invalid length,
    // or a speed that is zero, negative or not finite gives no value.
    const LengthCase cases[] = {
        {sec(10), 1.0, 2.0, sec(5)},
        {sec(10), 1.0, 3.0, Rational(10, 3)},  // the double product 1999.99… would truncate to 1999/600
        {sec(10), 1.0, 1.0 / 3.0, sec(30)},
        {sec(5), 1.0, 5.0 / 13.0, sec(13)},
        {sec(1), 1.0, 7.0, Rational(86, 600)},            // 85.71 ticks: nearest, not truncated
        {Rational(1, 1200), 1.0, 1.0, Rational(1, 600)},  // half a tick rounds away from zero
        {Rational(-1, 1200), 1.0, 1.0, Rational(-1, 600)},
        {sec(-10), 1.0, 2.0, sec(-5)},
        {Rational(1001, 30000), 2.0, 2.0, Rational(20, 600)},
        {sec(0), 1.0, 4.0, sec(0)},
        {Rational(maxTicks, 600), 1.0, 1.0, Rational(maxTicks, 600)},  // the last tick count that fits
        {Rational(maxTicks, 600), 2.0, 1.0, std::nullopt},
        {sec(10), 1.0, 1e-300, std::nullopt},
        {sec(10), 1.0, 5e-324, std::nullopt},  // the smallest subnormal
        {sec(10), 1e300, 1e-300, std::nullopt},
        {sec(10), 1e-300, 1e300, sec(0)},
        {Rational::invalid(), 1.0, 2.0, std::nullopt},
        {sec(10), 0.0, 2.0, std::nullopt},
        {sec(10), 1.0, -1.0, std::nullopt},
        {sec(10), nanSpeed, 2.0, std::nullopt},
        {sec(10), 1.0, infinity, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rescaledLength(c.length, c.oldSpeed, c.newSpeed), c.expected)
            << c.length << " from " << c.oldSpeed << " to " << c.newSpeed;
    }
}

struct SpeedEdit : RecordedTimeline {
    // The base is constructed before this member, so the timeline already exists when the track is
    // added to it.
    Uuid track = addVideoTrack(*timeline);
};

// One speed change on a clip placed at 2 s. Only the source out point moves: expectedOut is
// sourceIn plus the rescaled length, so 4 s to 14 s at four times the speed ends at 4 + 10/4 =
// 13/2.
struct SpeedCase {
    const char* name;
    Rational sourceIn, sourceOut;
    double oldSpeed, newSpeed;
    Rational expectedOut;
};

// In the last row rescaledLength would turn 1001/30000 s into 20/600 s, so a request for the
// current speed must not take over its rounded result.
const SpeedCase speedCases[] = {
    {"twice as fast", sec(0), sec(10), 1.0, 2.0, sec(5)},
    {"half speed", sec(0), sec(10), 1.0, 0.5, sec(20)},
    {"three times, exact", sec(0), sec(10), 1.0, 3.0, Rational(10, 3)},
    {"back to normal", sec(0), sec(5), 2.0, 1.0, sec(10)},
    {"from a later sourceIn", sec(4), sec(14), 1.0, 4.0, Rational(13, 2)},
    {"rounded to the nearest tick", sec(0), sec(1), 1.0, 7.0, Rational(86, 600)},
    // The current speed again keeps a length off the 1/600 grid as it is.
    {"same speed", sec(0), Rational(1001, 30000), 1.0, 1.0, Rational(1001, 30000)},
};

class SpeedChange : public SpeedEdit, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedChange, RescalesTheLengthFromTheStart) {
    const SpeedCase& c = GetParam();
    const auto clip = placeClip(*timeline, track, sec(2), c.sourceIn, c.sourceOut);
    // Set on the clip itself and not through a request, so it leaves no undo step and the history
    // below holds just the one change.
    clip->setSpeed(c.oldSpeed);
    // Taken after the old speed is set, because undo has to return to that speed and not to the
    // one the clip was created with.
    const auto before = captureState(*timeline);

    ASSERT_TRUE(timeline->requestSpeedChange(clip->id(), c.newSpeed));
    EXPECT_EQ(clip->speed(), c.newSpeed);
    EXPECT_EQ(clip->sourceOut(), c.expectedOut);
    EXPECT_EQ(clip->sourceIn(), c.sourceIn);
    EXPECT_EQ(clip->startTime(), sec(2));
    // The clip is alone on the timeline, so the duration must have been recalculated to its new
    // end.
    EXPECT_EQ(timeline->duration(), clip->endTime());
    EXPECT_EQ(undoDescriptions(*timeline), std::vector<std::string>{"Speed Change"});
    EXPECT_EQ(recorder.texts(), std::vector<std::string>{clipResized(clip->id())});
    // Holds the undo description on top when each event arrived, so the step has to be recorded
    // before the event is sent; a listener that looks at the history then finds the change there.
    EXPECT_EQ(recorder.undoTopAtEach(), std::vector<std::string>{"Speed Change"});
    expectUndoRedo(*timeline, before, captureState(*timeline));
}

// GoogleTest allows only letters, digits and underscores in these names, so the index is used and
// not the readable name with its spaces and commas.
INSTANTIATE_TEST_SUITE_P(Examples, SpeedChange, ::testing::ValuesIn(speedCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// Slowing a clip down does not push later clips. The first grows from 4 s to 8 s and covers the
// whole of the second, which still runs from 4 s to 8 s, so both end at the new duration.
TEST_F(SpeedEdit, OtherClipsStayWhereTheyAre) {
    const auto slowed = placeClip(*timeline, track, sec(0), sec(0), sec(4));
    const auto next = placeClip(*timeline, track, sec(4), sec(0), sec(4));
    ASSERT_TRUE(timeline->requestSpeedChange(slowed->id(), 0.5));
    EXPECT_EQ(slowed->endTime(), sec(8)) << "it now overlaps the next clip";
    EXPECT_EQ(next->startTime(), sec(4));
    EXPECT_EQ(timeline->duration(), sec(8));
}

TEST_F(SpeedEdit, RefusalsLeaveEverythingAlone) {
    const auto clip = placeClip(*timeline, track, sec(0), sec(0), sec(10));
    // Making a change and undoing it leaves a redo step, so a refusal that cleared the redo
    // history would show up in the comparison.
    ASSERT_TRUE(timeline->requestSpeedChange(clip->id(), 2.0));
    ASSERT_TRUE(timeline->undoManager().undo());
    const auto before = observe(*timeline, recorder);

    // The last two rows fail for different reasons. At 1e-300 the length does not fit the tick
    // range and rescaledLength gives no value; at 1e300 it gives zero, which is a valid length
    // there but would leave an empty clip, so the request has to refuse it itself.
    const struct {
        const char* name;
        Uuid clipID;
        double speed;
    } refusals[] = {
        {"unknown clip", Uuid::random(), 2.0},
        {"zero", clip->id(), 0.0},
        {"negative", clip->id(), -1.0},
        {"not a number", clip->id(), nanSpeed},
        {"infinite", clip->id(), infinity},
        {"length beyond the tick range", clip->id(), 1e-300},
        {"length rounding to nothing", clip->id(), 1e300},
    };
    for (const auto& refusal : refusals) {
        EXPECT_FALSE(timeline->requestSpeedChange(refusal.clipID, refusal.speed)) << refusal.name;
        EXPECT_TRUE(unchanged(before, observe(*timeline, recorder))) << refusal.name;
    }
}

// Unlike a speed change, a ramp leaves the source range alone: the clip still ends at 4 s in the
// source and at 1 + 4 = 5 s on the timeline.
TEST_F(SpeedEdit, RampIsSetClearedAndUndoneWithoutTouchingTheLength) {
    const auto clip = placeClip(*timeline, track, sec(1), sec(0), sec(4));
    const auto ramp = CoreMediaPlus::TimeRemapCurve::constantSpeed(2.0, 4.0);
    const auto before = captureState(*timeline);

    ASSERT_TRUE(timeline->requestSetSpeedRamp(clip->id(), ramp));
    EXPECT_EQ(clip->speedRamp(), ramp);
    EXPECT_EQ(clip->sourceOut(), sec(4));
    EXPECT_EQ(timeline->duration(), sec(5));
    // This must finish with the step redone, since the history read further down still counts this
    // ramp as the first of three.
    expectUndoRedo(*timeline, before, captureState(*timeline));

    ASSERT_TRUE(timeline->requestSetSpeedRamp(clip->id(), std::nullopt));
    EXPECT_FALSE(clip->speedRamp().has_value());
    // Clearing a ramp the clip does not have is still a step and an event.
    ASSERT_TRUE(timeline->requestSetSpeedRamp(clip->id(), std::nullopt));
    EXPECT_EQ(undoDescriptions(*timeline), (std::vector<std::string>{"Speed Ramp", "Speed Ramp", "Speed Ramp"}));
    // One event for each of the three requests; the undo and redo run in between added none to the
    // record.
    EXPECT_EQ(recorder.texts(), std::vector<std::string>(3, clipResized(clip->id())));
    EXPECT_EQ(recorder.undoTopAtEach(), std::vector<std::string>(3, "Speed Ramp"));

    // Observed after the three accepted requests, so the refusal for an unknown clip is compared
    // with a history and an event list that are not empty.
    const auto afterAll = observe(*timeline, recorder);
    EXPECT_FALSE(timeline->requestSetSpeedRamp(Uuid::random(), ramp));
    EXPECT_TRUE(unchanged(afterAll, observe(*timeline, recorder)));
}

}  // namespace
