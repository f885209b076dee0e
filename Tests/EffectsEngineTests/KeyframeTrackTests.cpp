/*
 * Checks keyframe tracks: how a value is found for a time, how the easing curve is solved, and how
 * keyframes are added and removed. Tables of tracks and times cover each value kind and
 * interpolation, and most tracks are built through addKeyframe, so lookup runs on the order that
 * insertion produces. Bezier results are compared with a separate reference solver that uses a
 * different method, so a shared mistake is unlikely to go unnoticed. The solver and the value
 * interpolation are also called directly, to reach inputs outside the range from 0 to 1 and
 * integers near the limits of 64 bits.
 */
#include "EffectsEngine/KeyframeTrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace EffectsEngine;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::Rational;
using Keyframe = KeyframeTrack::Keyframe;

// Interpolation is linear unless stated. It describes the span from this keyframe to the next, so
// on the last keyframe it has no effect.
Keyframe key(Rational time, ParameterValue value, Keyframe::InterpolationType interpolation = Keyframe::Linear{}) {
    return Keyframe{time, std::move(value), interpolation};
}

// Adds the keyframes one at a time, so the track sorts them and replaces equal times just as it
// would for any caller.
KeyframeTrack trackOf(std::vector<Keyframe> keyframes) {
    KeyframeTrack track;
    for (auto& keyframe : keyframes) track.addKeyframe(std::move(keyframe));
    return track;
}

const Keyframe::Bezier easeInOut = KeyframeTrack::easeInOut.bezier();

// One table row: the keyframes to build a track from, the time to ask for, and the value that must
// come back.
struct InterpolationCase {
    std::string name;
    std::vector<Keyframe> keyframes;
    Rational time;
    ParameterValue expected;
};

TEST(KeyframeTrack, EmptyTrackHasNoValue) { EXPECT_EQ(KeyframeTrack{}.value(Rational(1, 1)), std::nullopt); }

TEST(KeyframeTrack, InterpolationTable) {
    const auto f = ParameterValue::ofFloat;
    const auto i = ParameterValue::ofInt;
    const auto b = ParameterValue::ofBool;
    // A two-second span from 0 to 10 whose first keyframe carries the interpolation under test; a
    // time of 1 is therefore exactly halfway.
    const auto zeroToTen = [&](Keyframe::InterpolationType first) {
        return std::vector{key(Rational(0, 1), f(0), first), key(Rational(2, 1), f(10))};
    };
    // Outside the keyframes the nearest end value holds. Integers drop the fraction toward zero,
    // so -2.9 gives -2. Booleans, strings and mixed kinds switch at the midpoint: 99/100 of a
    // two-second span is 0.495 and still gives the left value, while 0.5 gives the right one.
    // Colours, points and sizes blend each component, so a quarter of the way from 1 to 0 is 0.75.
    // For time 1/3 the progress is 1/6, giving 10/6.
    const std::vector<InterpolationCase> cases{
        {"single keyframe before", {key(Rational(1, 1), f(7))}, Rational(-5, 1), f(7)},
        {"single keyframe after", {key(Rational(1, 1), f(7))}, Rational(50, 1), f(7)},
        {"linear midpoint", zeroToTen(Keyframe::Linear{}), Rational(1, 1), f(5)},
        {"before first", zeroToTen(Keyframe::Linear{}), Rational(-1, 1), f(0)},
        {"after last", zeroToTen(Keyframe::Linear{}), Rational(3, 1), f(10)},
        {"exactly on last", zeroToTen(Keyframe::Linear{}), Rational(2, 1), f(10)},
        {"hold just before next", zeroToTen(Keyframe::Hold{}), Rational(1999, 1000), f(0)},
        {"hold at next", zeroToTen(Keyframe::Hold{}), Rational(2, 1), f(10)},
        {"bezier symmetric midpoint", zeroToTen(easeInOut), Rational(1, 1), f(5)},
        {"int truncates 1.5", {key(Rational(0, 1), i(0)), key(Rational(3, 1), i(3))}, Rational(3, 2), i(1)},
        {"int truncates 2.9", {key(Rational(0, 1), i(0)), key(Rational(3, 1), i(3))}, Rational(29, 10), i(2)},
        {"int truncates toward zero", {key(Rational(0, 1), i(0)), key(Rational(3, 1), i(-3))}, Rational(29, 10), i(-2)},
        {"bool before midpoint",
         {key(Rational(0, 1), b(false)), key(Rational(2, 1), b(true))},
         Rational(99, 100),
         b(false)},
        {"bool at midpoint", {key(Rational(0, 1), b(false)), key(Rational(2, 1), b(true))}, Rational(1, 1), b(true)},
        {"color then float before midpoint",
         {key(Rational(0, 1), ParameterValue::ofColor(1, 0, 0, 1)), key(Rational(2, 1), f(3))},
         Rational(1, 2),
         ParameterValue::ofColor(1, 0, 0, 1)},
        {"color then float from midpoint",
         {key(Rational(0, 1), ParameterValue::ofColor(1, 0, 0, 1)), key(Rational(2, 1), f(3))},
         Rational(1, 1),
         f(3)},
        {"color components",
         {key(Rational(0, 1), ParameterValue::ofColor(0, 1, 0, 0)),
          key(Rational(4, 1), ParameterValue::ofColor(1, 0, 1, 1))},
         Rational(1, 1),
         ParameterValue::ofColor(0.25, 0.75, 0.25, 0.25)},
        {"point components",
         {key(Rational(0, 1), ParameterValue::ofPoint(0, 10)), key(Rational(2, 1), ParameterValue::ofPoint(4, 0))},
         Rational(1, 2),
         ParameterValue::ofPoint(1, 7.5)},
        {"size components",
         {key(Rational(0, 1), ParameterValue::ofSize(100, 50)), key(Rational(2, 1), ParameterValue::ofSize(200, 50))},
         Rational(1, 1),
         ParameterValue::ofSize(150, 50)},
        {"strings step at midpoint",
         {key(Rational(0, 1), ParameterValue::ofString("a")), key(Rational(1, 1), ParameterValue::ofString("b"))},
         Rational(1, 2),
         ParameterValue::ofString("b")},
        {"kind of the left keyframe governs",
         {key(Rational(0, 1), f(0)), key(Rational(1, 1), f(10), Keyframe::Hold{}), key(Rational(2, 1), f(20))},
         Rational(3, 2),
         f(10)},
        {"rational times off the frame grid", zeroToTen(Keyframe::Linear{}), Rational(1, 3), f(10.0 / 6.0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto track = trackOf(c.keyframes);
        const auto value = track.value(c.time);
        ASSERT_TRUE(value.has_value());
        // Only floats get a tolerance, for rounding in results such as 10/6. All other kinds must
        // match exactly, and their expected components can be represented exactly in binary.
        if (const auto* expected = c.expected.getIf<ParameterValue::Float>()) {
            ASSERT_TRUE(value->holds<ParameterValue::Float>());
            EXPECT_NEAR(value->getIf<ParameterValue::Float>()->value, expected->value, 1e-12);
        } else {
            EXPECT_EQ(*value, c.expected);
        }
    }
}

TEST(KeyframeTrack, EaseInOutLagsBehindLinearInItsFirstQuarter) {
    const auto track = trackOf(
        {key(Rational(0, 1), ParameterValue::ofFloat(0), easeInOut), key(Rational(2, 1), ParameterValue::ofFloat(10))});
    // Time 1/2 is a quarter of the span, where linear interpolation would give 2.5. An ease that
    // starts slowly must still be below that.
    EXPECT_LT(track.value(Rational(1, 2))->getIf<ParameterValue::Float>()->value, 2.5);
}

// The reference evaluates the curve by de Casteljau's construction and inverts x by plain bisection, sharing
// nothing with the track's power-basis polynomial and Newton solver.
double referenceBezierProgress(double fraction, KeyframeTrack::ControlPoint p1, KeyframeTrack::ControlPoint p2) {
    // Returns x and y of the curve at parameter s. The end points are fixed at (0, 0) and (1, 1);
    // three rounds of interpolation between neighbouring points reduce the four control points to
    // one.
    const auto point = [&](long double s) {
        const auto lerp = [](long double a, long double b, long double t) { return a + (b - a) * t; };
        const long double x01 = lerp(0, p1.x, s), x12 = lerp(p1.x, p2.x, s), x23 = lerp(p2.x, 1, s);
        const long double y01 = lerp(0, p1.y, s), y12 = lerp(p1.y, p2.y, s), y23 = lerp(p2.y, 1, s);
        const long double xa = lerp(x01, x12, s), xb = lerp(x12, x23, s);
        const long double ya = lerp(y01, y12, s), yb = lerp(y12, y23, s);
        return std::pair{lerp(xa, xb, s), lerp(ya, yb, s)};
    };
    // Finds the s whose x equals the fraction by halving the interval. This needs x to rise with
    // s, which holds while both control x values lie between 0 and 1. After 200 halvings the
    // interval is far below long double precision, so a fixed count does without a stopping test.
    long double low = 0, high = 1;
    for (int round = 0; round < 200; ++round) {
        const long double mid = (low + high) / 2;
        (point(mid).first < fraction ? low : high) = mid;
    }
    // The y at the solved s is the eased progress; it can leave the range 0 to 1 when the control
    // points do.
    return static_cast<double>(point((low + high) / 2).second);
}

TEST(KeyframeTrack, BezierMatchesAnIndependentCubicBezier) {
    // Each pair holds the first and second inner control points. For the named curves these are
    // the outgoing and then the incoming tangent.
    const std::vector<std::pair<KeyframeTrack::ControlPoint, KeyframeTrack::ControlPoint>> curves{
        {KeyframeTrack::easeIn.outTangent, KeyframeTrack::easeIn.inTangent},
        {KeyframeTrack::easeOut.outTangent, KeyframeTrack::easeOut.inTangent},
        {KeyframeTrack::easeInOut.outTangent, KeyframeTrack::easeInOut.inTangent},
        {{0.1, 0.9}, {0.3, 0.2}},
        {{0.68, -0.55}, {0.27, 1.55}},  // overshoots below 0 and above 1
        {{0.0, 0.0}, {1.0, 1.0}},       // flat start and end: Newton gives way to bisection
    };
    for (const auto& [first, second] : curves) {
        SCOPED_TRACE(testing::Message() << "(" << first.x << ", " << first.y << ") (" << second.x << ", " << second.y
                                        << ")");
        // Both tangents sit on the left keyframe: outTangent shapes the start of the span and
        // inTangent its end. Running from -4 to 6 gives the values an offset and a range of 10, so
        // progress p must appear as -4 + 10·p.
        const auto track = trackOf({key(Rational(0, 1), ParameterValue::ofFloat(-4),
                                        Keyframe::Bezier{.inTangent = second, .outTangent = first}),
                                    key(Rational(1, 1), ParameterValue::ofFloat(6))});
        // Covers 1/100 to 99/100 and leaves out both ends, where the keyframe values apply.
        for (int step = 1; step < 100; ++step) {
            const double fraction = step / 100.0;
            const double value = track.value(Rational(step, 100))->getIf<ParameterValue::Float>()->value;
            // As the values span 10, this tolerance allows an error of 1e-5 in the progress
            // itself.
            EXPECT_NEAR(value, -4 + 10 * referenceBezierProgress(fraction, first, second), 1e-4) << "at " << fraction;
        }
    }
}

TEST(KeyframeTrack, SolverClampsAndStopsAtOnceOnTheIdentityCurve) {
    // Control x values of 1/3 and 2/3 make x(s) equal to s, so the fraction is its own solution.
    // The exact comparison requires the solver to return it without drifting in the last digits.
    EXPECT_EQ(KeyframeTrack::solveCubicBezierX(0.25, 1.0 / 3.0, 2.0 / 3.0), 0.25);
    // Fractions outside 0 to 1 must give exactly 0 or 1 whatever the control points are, including
    // the pair 0.9 and 0.1, whose curve is flat in the middle.
    for (const auto& [p1, p2] : {std::pair{0.42, 0.58}, std::pair{0.9, 0.1}, std::pair{0.0, 1.0}}) {
        EXPECT_EQ(KeyframeTrack::solveCubicBezierX(-0.5, p1, p2), 0.0);
        EXPECT_EQ(KeyframeTrack::solveCubicBezierX(1.5, p1, p2), 1.0);
    }
}

TEST(KeyframeTrack, IntInterpolationSaturatesInsteadOfOverflowing) {
    const auto max = std::numeric_limits<std::int64_t>::max();
    const auto min = std::numeric_limits<std::int64_t>::min();
    const auto lerp = [](std::int64_t a, std::int64_t b, double t) {
        return KeyframeTrack::lerpValues(ParameterValue::ofInt(a), ParameterValue::ofInt(b), t)
            .getIf<ParameterValue::Int>()
            ->value;
    };
    // The distance from min to max does not fit in 64 bits, so subtracting as integers would
    // overflow. The true midpoint is -0.5, which truncates to 0.
    EXPECT_EQ(lerp(min, max, 0.5), 0);
    // Three times the largest value is out of range and must stop at the limit; the next line
    // checks the same at the lower end.
    EXPECT_EQ(lerp(0, max, 3.0), max);
    EXPECT_EQ(lerp(0, min, 3.0), min);
    EXPECT_EQ(lerp(10, 20, -1.0), 0);  // t is not clamped
}

TEST(KeyframeTrack, AddReplacesAtEqualTimeAndInsertsInOrder) {
    auto track =
        trackOf({key(Rational(0, 1), ParameterValue::ofFloat(0)), key(Rational(1, 1), ParameterValue::ofFloat(1))});
    track.addKeyframe(key(Rational(1, 2), ParameterValue::ofFloat(5)));
    ASSERT_EQ(track.keyframes.size(), 3u);
    EXPECT_EQ(track.keyframes[1].time, Rational(1, 2));

    // 2/4 equals 1/2, so this replaces the keyframe just added instead of placing a second one
    // beside it. The new value and the new interpolation both take effect.
    track.addKeyframe(key(Rational(2, 4), ParameterValue::ofFloat(6), Keyframe::Hold{}));
    ASSERT_EQ(track.keyframes.size(), 3u);
    EXPECT_EQ(track.keyframes[1].value, ParameterValue::ofFloat(6));
    EXPECT_TRUE(std::holds_alternative<Keyframe::Hold>(track.keyframes[1].interpolation));

    // The two remaining insertion positions: before the first keyframe, with a negative time, and
    // after the last.
    track.addKeyframe(key(Rational(-1, 1), ParameterValue::ofFloat(-1)));
    track.addKeyframe(key(Rational(9, 1), ParameterValue::ofFloat(9)));
    std::vector<Rational> times;
    for (const auto& keyframe : track.keyframes) times.push_back(keyframe.time);
    EXPECT_EQ(times, (std::vector{Rational(-1, 1), Rational(0, 1), Rational(1, 2), Rational(1, 1), Rational(9, 1)}));
}

TEST(KeyframeTrack, RemoveTakesOnlyTheExactTime) {
    auto track =
        trackOf({key(Rational(0, 1), ParameterValue::ofFloat(0)), key(Rational(1, 1), ParameterValue::ofFloat(1))});
    // A full copy, so the comparison below covers values and interpolation as well as times.
    const auto before = track;
    // No keyframe lies at exactly 1/3, and the nearest one must not be removed in its place.
    // Below, 2/2 does match the keyframe at 1, because times are compared by value.
    track.removeKeyframe(Rational(1, 3));
    EXPECT_EQ(track, before);
    track.removeKeyframe(Rational(2, 2));
    ASSERT_EQ(track.keyframes.size(), 1u);
    EXPECT_EQ(track.keyframes[0].time, Rational(0, 1));
}

}  // namespace
