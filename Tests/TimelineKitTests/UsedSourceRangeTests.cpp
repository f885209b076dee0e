// The source a clip actually plays, and the exact Rational a double speed stands for.

#include "TimelineKit/ClipModel.h"
#include "TimelineKit/ExactSpeed.h"

#include <gtest/gtest.h>

#include <limits>

using namespace TimelineKit;

namespace {

// Each row pairs a double with the fraction expected for it, or with nullopt when there is none:
// NaN, infinity and 1e12. A denominator of exactly 1000000 is allowed, so 0.333333 stays
// 333333/1000000 and is not pulled to 1/3. 1e-9 becomes 0/1 because zero is nearer to it than
// 1/1000000.
TEST(ExactSpeed, NearestFractionWithAMillionthDenominatorAtMost) {
    const struct {
        double speed;
        std::optional<Rational> expected;
    } cases[] = {
        {1.0, Rational(1, 1)},
        {1.5, Rational(3, 2)},
        {0.25, Rational(1, 4)},
        {1.0 / 3.0, Rational(1, 3)},
        {5.0 / 13.0, Rational(5, 13)},
        {0.333333, Rational(333333, 1000000)},
        {1.001, Rational(1001, 1000)},
        {-2.5, Rational(-5, 2)},
        {0.0, Rational(0, 1)},
        {3.14159265358979, Rational(3126535, 995207)},  // the best approximation within the bound
        {1e-9, Rational(0, 1)},
        {123456789.0, Rational(123456789, 1)},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {1e12, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(exactSpeed(c.speed), c.expected) << c.speed;
}

TEST(UsedSourceRange, IsTheLengthScaledBySpeed) {
    const struct {
        double speed;
        Rational usedLength;  // clip of timeline length 6 from source 2
    } cases[] = {
        {1.0, Rational(6, 1)},
        {2.0, Rational(12, 1)},
        {0.5, Rational(3, 1)},
        {1.0 / 3.0, Rational(2, 1)},
        {std::numeric_limits<double>::quiet_NaN(), Rational::invalid()},
    };
    for (const auto& c : cases) {
        // The timeline length 6 comes from the last two arguments, 8 - 2.
        const auto clip = ClipModel::create(Uuid::random(), Uuid::random(), Uuid::random(), Rational(10, 1),
                                            Rational(2, 1), Rational(8, 1));
        // Speed changes only how much source is consumed: at 0.5 the clip plays 6 × 0.5 = 3 from
        // source 2. NaN makes the used length invalid, while the start stays 2 and the timeline
        // length 6.
        clip->setSpeed(c.speed);
        EXPECT_EQ(clip->duration(), Rational(6, 1)) << "the timeline length does not depend on the speed";
        EXPECT_EQ(clip->usedSourceRange().start(), Rational(2, 1)) << c.speed;
        EXPECT_EQ(clip->usedSourceRange().duration(), c.usedLength) << c.speed;
    }
}

TEST(UsedSourceRange, FollowsTheRampWhenOneIsSet) {
    const auto clip = ClipModel::create(Uuid::random(), Uuid::random(), Uuid::random(), Rational(0, 1), Rational(5, 1),
                                        Rational(9, 1));
    const CoreMediaPlus::CodablePoint linear{0.0, 0.0};
    // Two keys with zero handles make a straight line from (0, 0) to (4, 10), so timeline offset 2
    // maps to 2 × 10/4 = 5. The range ends at source start 5 plus 10, which is 15.
    clip->setSpeedRamp(CoreMediaPlus::TimeRemapCurve({{0, 0, linear, linear}, {4, 10, linear, linear}}));
    // Were this speed used instead, offset 2 would give 2 and the range would end at 9.
    clip->setSpeed(1.0);  // the ramp replaces it
    EXPECT_EQ(clip->sourceOffset(Rational(2, 1)), Rational(5, 1));
    EXPECT_EQ(clip->usedSourceRange().end(), Rational(15, 1));
    EXPECT_EQ(clip->sourceOffset(Rational::invalid()), Rational::invalid());
}

}  // namespace
