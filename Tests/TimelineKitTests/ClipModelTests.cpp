/*
 * Checks the arithmetic of a single clip with no timeline around it. One helper builds a clip that
 * starts at 10 s with a chosen source range, another a two-key speed ramp whose end can be moved.
 * The tests then change speed, ramp or start through the setters and read back the derived values:
 * timeline length, output length, source time at an offset, and the copy rebuilt from a snapshot.
 * Values that cannot be computed are expected to come back as the invalid Rational.
 */
#include "TimelineKit/ClipModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using CoreMediaPlus::TimeRemapCurve;
using TimelineKit::ClipModel;
using TimelineKit::Rational;
using TimelineKit::Uuid;

namespace {

// The start is fixed at 10 s, so an expected end time is 10 plus the source length.
std::shared_ptr<ClipModel> clipWithSource(Rational sourceIn, Rational sourceOut) {
    return ClipModel::create(Uuid::random(), Uuid::random(), Uuid::random(), Rational(10, 1), sourceIn, sourceOut);
}

// The last key's output time decides the ramp's output length; its source time stays at 4 s
// whatever is passed in.
TimeRemapCurve rampEndingAt(double outputSeconds) {
    return TimeRemapCurve({{0.0, 0.0, {0.33, 0.33}, {0.67, 0.67}}, {outputSeconds, 4.0, {0.33, 0.33}, {0.67, 0.67}}});
}

}  // namespace

TEST(ClipModel, NewClipHasDefaultsAndDurationIgnoresSpeed) {
    auto clip = clipWithSource(Rational(2, 1), Rational(5, 1));
    EXPECT_EQ(clip->speed(), 1.0);
    EXPECT_TRUE(clip->isEnabled());
    EXPECT_FALSE(clip->speedRamp().has_value());
    // Length is source out minus source in, 5 - 2 = 3. Speed 2 leaves it at 3, so the end stays at
    // 10 + 3 = 13.
    EXPECT_EQ(clip->duration(), Rational(3, 1));
    clip->setSpeed(2.0);
    EXPECT_EQ(clip->duration(), Rational(3, 1));
    EXPECT_EQ(clip->endTime(), Rational(13, 1));
}

TEST(ClipModel, OutputDuration) {
    auto clip = clipWithSource(Rational(2, 1), Rational(5, 1));
    EXPECT_EQ(clip->outputDuration(), Rational(3, 1)) << "no ramp";
    clip->setSpeedRamp(rampEndingAt(2.5));
    EXPECT_EQ(clip->outputDuration(), Rational(5, 2)) << "ramp ending at 2.5 s";
    // A ramp that is set but has no keys has no end to read, so the source range gives the length
    // again.
    clip->setSpeedRamp(TimeRemapCurve{});
    EXPECT_EQ(clip->outputDuration(), Rational(3, 1)) << "ramp without keyframes";
    clip->setSpeedRamp(rampEndingAt(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(clip->outputDuration().isValid()) << "ramp ending at a non-finite time";
}

TEST(ClipModel, SourceTimeAtOutputOffset) {
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double speed;
        Rational offset;
        Rational expected;
    };
    // Source time is source in plus offset times speed: 10 + 1/2 * 2 = 11. One third is exactly
    // 200/600, so that row can ask for equality.
    const Case cases[] = {
        {"speed 2 doubles the offset", 2.0, Rational(1, 2), Rational(11, 1)},
        {"the invalid offset counts as 0", 2.0, Rational::invalid(), Rational(10, 1)},
        {"a third lands on the 1/600 grid", 1.0, Rational(1, 3), Rational(10, 1) + Rational(200, 600)},
        {"NaN speed gives the invalid value", notANumber, Rational(1, 2), Rational::invalid()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto clip = clipWithSource(Rational(10, 1), Rational(20, 1));
        clip->setSpeed(c.speed);
        EXPECT_EQ(clip->sourceTime(c.offset), c.expected);
    }
    auto ramped = clipWithSource(Rational(10, 1), Rational(20, 1));
    ramped->setSpeedRamp(TimeRemapCurve::constantSpeed(2.0, 4.0));  // output 0…2 s ↦ source 0…4 s
    // One second into a ramp at double speed is 2 s of source, so 10 + 2 = 12. The curve works in
    // doubles, hence a tolerance of two 1/600 steps.
    EXPECT_NEAR(ramped->sourceTime(Rational(1, 1)).seconds(), 12.0, 2.0 / 600);
}

TEST(ClipModel, SnapshotRebuildsTheSameClipOnAnyTrackWithItsFlags) {
    auto original = clipWithSource(Rational(1, 4), Rational(9, 4));
    original->setSpeed(0.5);
    original->setEnabled(false);
    original->setSpeedRamp(rampEndingAt(3.0));
    const auto snapshot = original->snapshot();
    const Uuid otherTrack = Uuid::random();

    // The track is passed beside the snapshot, so the same clip can be rebuilt on another track
    // while keeping its id.
    const auto rebuilt = ClipModel::create(snapshot, otherTrack);
    EXPECT_NE(rebuilt.get(), original.get());
    EXPECT_EQ(rebuilt->id(), original->id());
    EXPECT_EQ(rebuilt->sourceAssetID(), original->sourceAssetID());
    EXPECT_EQ(rebuilt->trackID(), otherTrack);
    EXPECT_EQ(rebuilt->startTime(), original->startTime());
    EXPECT_EQ(rebuilt->sourceIn(), original->sourceIn());
    EXPECT_EQ(rebuilt->sourceOut(), original->sourceOut());
    EXPECT_EQ(rebuilt->speed(), 0.5);
    EXPECT_EQ(rebuilt->speedRamp(), original->speedRamp());
    EXPECT_FALSE(rebuilt->isEnabled()) << "a snapshot carries the enabled flag";
}

TEST(ClipModel, AcceptsAnyValues) {
    auto clip = ClipModel::create(Uuid::random(), Uuid::random(), Uuid::random(), Rational(-5, 1), Rational(8, 1),
                                  Rational(2, 1));
    // Source out lies before source in, and the length is simply 2 - 8 = -6, neither clamped nor
    // refused.
    EXPECT_EQ(clip->duration(), Rational(-6, 1));
    clip->setSpeed(-1.0);
    clip->setStartTime(Rational::invalid());
    EXPECT_EQ(clip->speed(), -1.0);
    EXPECT_FALSE(clip->endTime().isValid());
}
