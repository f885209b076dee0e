/*
 * Tests a curve that maps output time to source time through keyframes, and the cubic Bezier
 * solver. Keyframe order matters: the constructor sorts by output time, while assigning the
 * keyframes or decoding them from JSON keeps the order given, and lookup works on whatever order
 * is stored. Source times are held flat before the first and after the last keyframe. The solver
 * tests mostly put the result of solveX() back into xAt() and judge how far it lands from the
 * requested value.
 */
#include "CoreMediaPlus/CubicBezierTiming.h"
#include "CoreMediaPlus/TimeRemapCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <vector>

namespace {

using CoreMediaPlus::CodablePoint;
using CoreMediaPlus::TimeRemapCurve;
using Keyframe = TimeRemapCurve::RemapKeyframe;
namespace Bezier = CoreMediaPlus::CubicBezierTiming;
namespace Json = Platform::Core::Json;

// Both control points lie on the diagonal, so x(s) and y(s) are the same polynomial and a segment
// is linear up to the solver's tolerance. constantSpeed() has to use these very numbers, as later
// tests compare its keyframes with linearKey() exactly.
const CodablePoint linearOut{0.333, 0.333};
const CodablePoint linearIn{0.667, 0.667};

Keyframe linearKey(double outputTime, double sourceTime) { return {outputTime, sourceTime, linearOut, linearIn}; }

std::vector<double> outputTimes(const TimeRemapCurve& curve) {
    std::vector<double> times;
    for (const auto& k : curve.keyframes) times.push_back(k.outputTime);
    return times;
}

TEST(TimeRemapCurve, WithoutKeyframesIsTheIdentity) {
    const TimeRemapCurve curve;
    // The comparison is exact: without keyframes the time comes back unchanged, negative times
    // included.
    for (double t : {-3.0, 0.0, 0.25, 1e9}) EXPECT_EQ(curve.sourceTime(t), t);
    EXPECT_EQ(curve.outputDuration(), std::nullopt);
}

TEST(TimeRemapCurve, OneKeyframeHoldsItsSourceTime) {
    const TimeRemapCurve curve({linearKey(2, 7)});
    for (double t : {-1.0, 2.0, 3.0, 1e9}) EXPECT_EQ(curve.sourceTime(t), 7.0);
    // The duration is the last keyframe's output time, not the distance between first and last, so
    // a single keyframe at 2 gives 2 and not 0.
    EXPECT_EQ(curve.outputDuration(), 2.0);
}

TEST(TimeRemapCurve, DiagonalTangentsMapLinearlyAndHoldOutsideTheEnds) {
    const TimeRemapCurve curve({linearKey(0, 0), linearKey(4, 8)});
    EXPECT_NEAR(curve.sourceTime(1), 2.0, 1e-6);
    // From the ends outwards the source time is held exactly and not extended along the slope of
    // 2: time 9 gives 8, not 18. Times strictly inside go through the solver and are compared with
    // a tolerance.
    EXPECT_EQ(curve.sourceTime(-1), 0.0);
    EXPECT_EQ(curve.sourceTime(0), 0.0);
    EXPECT_EQ(curve.sourceTime(4), 8.0);
    EXPECT_EQ(curve.sourceTime(9), 8.0);
    for (double t = 0.01; t < 4; t += 0.01) EXPECT_NEAR(curve.sourceTime(t), 2 * t, 1e-6) << t;
}

TEST(TimeRemapCurve, ConstructorSortsStablyButAssignmentKeepsTheOrder) {
    EXPECT_EQ(outputTimes(TimeRemapCurve({linearKey(4, 0), linearKey(0, 0), linearKey(2, 0)})),
              (std::vector<double>{0, 2, 4}));

    // Three keyframes share output time 1. Their relative order must survive the sort because it
    // decides which source time applies at the tie.
    const TimeRemapCurve ties({linearKey(3, 0), linearKey(1, 10), linearKey(1, 20), linearKey(0, 0), linearKey(1, 30)});
    std::vector<double> sourcesAtOne;
    for (const auto& k : ties.keyframes)
        if (k.outputTime == 1) sourcesAtOne.push_back(k.sourceTime);
    EXPECT_EQ(sourcesAtOne, (std::vector<double>{10, 20, 30}));
    EXPECT_EQ(outputTimes(ties), (std::vector<double>{0, 1, 1, 1, 3}));

    TimeRemapCurve assigned;
    assigned.keyframes = {linearKey(4, 0), linearKey(0, 0)};
    EXPECT_EQ(outputTimes(assigned), (std::vector<double>{4, 0}));
}

TEST(TimeRemapCurve, TimeAtARepeatedOutputTimeUsesTheSegmentAfterIt) {
    const TimeRemapCurve curve({linearKey(0, 0), linearKey(2, 5), linearKey(2, 9), linearKey(4, 10)});
    // The two keyframes at time 2 make a jump from 5 to 9. At exactly 2 the segment from 2 to 4
    // applies and starts at 9, while time 1 still lies halfway between 0 and 5.
    EXPECT_EQ(curve.sourceTime(2), 9.0);
    EXPECT_NEAR(curve.sourceTime(1), 2.5, 1e-6);
    EXPECT_NEAR(curve.sourceTime(3), 9.5, 1e-6);
}

TEST(TimeRemapCurve, UnsortedKeyframesAreEvaluatedInStoredOrder) {
    TimeRemapCurve curve;
    // Held values come from the first and the last stored keyframe; the segment search scans from the front.
    curve.keyframes = {linearKey(5, 1), linearKey(0, 2), linearKey(10, 3)};
    EXPECT_EQ(curve.sourceTime(3), 1.0) << "at or before the first stored output time";
    // The pair 5 to 0 cannot hold time 7, so the next pair does: 2 + 0.7 * (3 - 2) = 2.7.
    EXPECT_NEAR(curve.sourceTime(7), 2.7, 1e-6) << "segment (0, 2) to (10, 3)";
    EXPECT_EQ(curve.sourceTime(10), 3.0);

    curve.keyframes = {linearKey(0, 0), linearKey(4, 8), linearKey(2, 20)};
    EXPECT_NEAR(curve.sourceTime(1), 2.0, 1e-6) << "segment (0, 0) to (4, 8)";
    // Time 3 also lies inside the segment from 0 to 4, which would give 6. The hold at the last
    // stored keyframe, at time 2, is tested before any segment and wins.
    EXPECT_EQ(curve.sourceTime(3), 20.0) << "at or after the last stored output time";
    EXPECT_EQ(curve.outputDuration(), 2.0) << "the last stored keyframe, not the largest";
}

TEST(TimeRemapCurve, EaseInSegmentStaysBelowTheDiagonal) {
    // The first keyframe's outTangent and the second one's inTangent give the control points
    // (0.42, 0) and (1, 1), the same curve as ease-in in CSS.
    const TimeRemapCurve curve({{0, 0, {0.42, 0}, {0, 0}}, {1, 1, {0, 0}, {1, 1}}});
    const double half = curve.sourceTime(0.5);
    EXPECT_LT(half, 0.5);
    EXPECT_GT(half, 0.0);
    for (double t = 0.05; t < 1; t += 0.05) {
        EXPECT_LT(curve.sourceTime(t), t) << t;
        EXPECT_LT(curve.sourceTime(t - 0.01), curve.sourceTime(t)) << "rises monotonically at " << t;
    }
}

TEST(TimeRemapCurve, ConstantSpeed) {
    // The far keyframe sits at source duration over speed, 3 / 0.5 = 6, and output time 2 shows
    // source time 2 * 0.5 = 1.
    const TimeRemapCurve slow = TimeRemapCurve::constantSpeed(0.5, 3);
    EXPECT_EQ(slow.outputDuration(), 6.0);
    EXPECT_NEAR(slow.sourceTime(2), 1.0, 1e-6);

    const TimeRemapCurve fast = TimeRemapCurve::constantSpeed(2, 10);
    EXPECT_EQ(fast.keyframes, (std::vector<Keyframe>{linearKey(0, 0), linearKey(5, 10)}));

    // A negative source duration puts the far keyframe first after sorting.
    EXPECT_EQ(outputTimes(TimeRemapCurve::constantSpeed(1, -2)), (std::vector<double>{-2, 0}));

    // A speed that is not above zero gives a curve without keyframes, which is the identity. NaN
    // fails every ordering comparison, so a guard written as speed <= 0 would let it through.
    for (double speed : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        const TimeRemapCurve none = TimeRemapCurve::constantSpeed(speed, 3);
        EXPECT_TRUE(none.keyframes.empty()) << speed;
        EXPECT_EQ(none.outputDuration(), std::nullopt);
    }
}

TEST(TimeRemapCurve, EqualityAndHashingAreFieldWiseAndNumeric) {
    const std::hash<TimeRemapCurve> hash;
    const TimeRemapCurve a = TimeRemapCurve::constantSpeed(2, 10);
    TimeRemapCurve negativeZero = a;
    // -0.0 equals 0.0 but has different bits, so a hash taken over the raw bytes would give two
    // equal curves different hashes.
    negativeZero.keyframes[0].outputTime = -0.0;
    EXPECT_EQ(a, negativeZero);
    EXPECT_EQ(hash(a), hash(negativeZero));

    TimeRemapCurve tangent = a;
    tangent.keyframes[1].inTangent.y = 0.6;
    EXPECT_NE(a, tangent);
    TimeRemapCurve longer = a;
    longer.keyframes.push_back(linearKey(6, 11));
    EXPECT_NE(a, longer);

    TimeRemapCurve nan = a;
    // NaN is unequal to itself, and so is a curve that holds one. A shortcut in operator== that
    // compares addresses or bytes would break this.
    nan.keyframes[0].sourceTime = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(nan, nan);
}

// The JSON form of constantSpeed(2, 10), with its far keyframe at 10 / 2 = 5. The tests below
// damage or extend copies of it.
const char* const constantSpeedJson =
    R"({"keyframes": [{"outputTime": 0, "sourceTime": 0, "outTangent": {"x": 0.333, "y": 0.333}, "inTangent": {"x": 0.667, "y": 0.667}},)"
    R"( {"outputTime": 5, "sourceTime": 10, "outTangent": {"x": 0.333, "y": 0.333}, "inTangent": {"x": 0.667, "y": 0.667}}]})";

TEST(TimeRemapCurveJson, ExampleRoundTrips) {
    const Json::Value example = Json::parse(constantSpeedJson);
    const TimeRemapCurve decoded = TimeRemapCurve::fromJson(example);
    EXPECT_EQ(decoded, TimeRemapCurve::constantSpeed(2, 10));
    // Numbers compare by value here, so the whole numbers in the text match the doubles that
    // toJson() writes.
    EXPECT_EQ(decoded.toJson(), example);
    EXPECT_EQ(TimeRemapCurve::fromJson(Json::parse(Json::writeCompact(decoded.toJson()))), decoded);
    EXPECT_EQ(TimeRemapCurve().toJson(), Json::parse(R"({"keyframes": []})"));
}

TEST(TimeRemapCurveJson, DecodingKeepsTheOrderRead) {
    TimeRemapCurve unsorted;
    // Assigning the field avoids the sort. If fromJson() passed the keyframes through the sorting
    // constructor, the times would come back as 0, 2, 4.
    unsorted.keyframes = {linearKey(4, 1), linearKey(0, 2), linearKey(2, 3)};
    const TimeRemapCurve decoded = TimeRemapCurve::fromJson(Json::parse(Json::writeCompact(unsorted.toJson())));
    EXPECT_EQ(outputTimes(decoded), (std::vector<double>{4, 0, 2}));
}

TEST(TimeRemapCurveJson, EveryKeyIsRequiredAtEveryLevel) {
    const Json::Value example = Json::parse(constantSpeedJson);
    std::vector<Json::Value> broken;
    // Each entry is a fresh copy with a single defect, so one defect cannot hide behind another.
    // The keys are read from example and erased from the copy, because erasing from the object
    // being walked would invalidate the iterator.
    for (const auto& [key, ignored] : example["keyframes"][1].items()) {
        broken.push_back(example);
        broken.back()["keyframes"][1].erase(key);
    }
    for (const char* tangent : {"outTangent", "inTangent"}) {
        for (const char* coordinate : {"x", "y"}) {
            broken.push_back(example);
            broken.back()["keyframes"][0][tangent].erase(coordinate);
            broken.push_back(example);
            broken.back()["keyframes"][0][tangent][coordinate] = "0.5";
        }
    }
    broken.push_back(Json::parse(R"({})"));
    broken.push_back(Json::parse(R"({"keyframes": {}})"));
    broken.push_back(Json::parse(R"({"keyframes": [1]})"));
    broken.push_back(example);
    broken.back()["keyframes"][0]["outputTime"] = nullptr;
    broken.push_back(example);
    broken.back()["keyframes"][0]["sourceTime"] = true;

    for (const auto& json : broken) {
        SCOPED_TRACE(json.dump());
        EXPECT_THROW(TimeRemapCurve::fromJson(json), Json::DecodeError);
    }

    // Unknown keys are skipped at all three levels: the curve, a keyframe and a tangent.
    Json::Value extra = example;
    extra["speed"] = 2;
    extra["keyframes"][0]["label"] = "start";
    extra["keyframes"][0]["inTangent"]["z"] = 1;
    EXPECT_EQ(TimeRemapCurve::fromJson(extra), TimeRemapCurve::constantSpeed(2, 10));
}

// Bisection over [0, 1] ends within 2^-20 of the root, and |x'| <= 3 on [0, 1] when both control x values lie in
// [0, 1] (x is then monotonic), so that bounds the residual when Newton's method gives up; when it succeeds
// the residual is below the solver tolerance.
const double bisectionResidualBound = 3.0 * std::ldexp(1.0, -20);

TEST(CubicBezierTiming, SolverResidualIsSmallForRandomTangents) {
    std::mt19937_64 random(20240611);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 20000; ++i) {
        const double p1x = unit(random), p2x = unit(random), u = unit(random);
        const double s = Bezier::solveX(u, p1x, p2x);
        // The bound is about 2.9e-6. It has to allow for bisection, since some random tangents may
        // defeat Newton's method.
        ASSERT_LE(std::fabs(Bezier::xAt(s, p1x, p2x) - u), bisectionResidualBound)
            << "u " << u << " p1x " << p1x << " p2x " << p2x << " s " << s;
    }
}

TEST(CubicBezierTiming, NewtonConvergesToTheSolverToleranceOnWellBehavedCurves) {
    for (double u = 0; u <= 1; u += 0.01) {
        // Newton's method is expected to converge for all three pairs, so the tighter
        // solverTolerance applies instead of the bisection bound. The last pair has the x values
        // of the ease-in curve above.
        for (auto [p1x, p2x] : {std::pair{0.333, 0.667}, std::pair{0.25, 0.75}, std::pair{0.42, 1.0}}) {
            const double s = Bezier::solveX(u, p1x, p2x);
            EXPECT_LT(std::fabs(Bezier::xAt(s, p1x, p2x) - u), Bezier::solverTolerance) << u << " " << p1x;
        }
    }
}

TEST(CubicBezierTiming, BisectionStartsAgainInsideTheUnitIntervalWhenNewtonFails) {
    // Newton's eight rounds end far outside [0, 1] for these (x = s^3 from s = 0.001 first jumps to about 333;
    // the second wanders to about s = 50), so the result must come from a fresh bisection of [0, 1].
    struct Case {
        double u, p1x, p2x;
    };
    for (const Case& c : {Case{0.001, 0, 0}, Case{0.6, 2.0, 2.3}}) {
        const double s = Bezier::solveX(c.u, c.p1x, c.p2x);
        SCOPED_TRACE(testing::Message() << "u " << c.u << " p1x " << c.p1x << " p2x " << c.p2x << " s " << s);
        EXPECT_GE(s, 0.0);
        EXPECT_LE(s, 1.0);
        // The limit is wider than bisectionResidualBound because p1x = 2.0 lies outside [0, 1]:
        // the slope of x at s = 0 is then 3 * 2.0 = 6, and an error of 2^-20 in s can mean nearly
        // 6e-6 in x.
        EXPECT_LT(std::fabs(Bezier::xAt(s, c.p1x, c.p2x) - c.u), 1e-5);
    }
}

TEST(CubicBezierTiming, NewtonResultIsNotClampedToTheUnitInterval) {
    // Control values outside [0, 1] bend x(s) = s^3 + 6s^2 - 6s below zero; Newton from s = 0.25 settles on the
    // root near -0.04, and that root is the answer even though another lies inside [0, 1].
    const double s = Bezier::solveX(0.25, -2, -2);
    // Clamping the result would turn this s into 0, where x is 0 and not the requested 0.25.
    // Callers that pass such control values must accept a parameter below 0.
    EXPECT_LT(s, 0.0);
    EXPECT_NEAR(s, -0.0400717, 1e-6);
    EXPECT_LT(std::fabs(Bezier::xAt(s, -2, -2) - 0.25), Bezier::solverTolerance);
}

TEST(CubicBezierTiming, TimeFractionIsClampedToTheUnitInterval) {
    // The requested time is clamped, unlike the result in the test before: -0.5 is solved as 0 and
    // 1.5 as 1.
    EXPECT_EQ(Bezier::solveX(-0.5, 0.42, 1.0), 0.0);
    EXPECT_NEAR(Bezier::solveX(1.5, 0.42, 1.0), 1.0, 1e-6);
    // y runs from 0 to 1 whatever the control values are, so an eased segment still begins and
    // ends on its keyframes.
    EXPECT_EQ(Bezier::yAt(0, 0.3, 0.9), 0.0);
    EXPECT_NEAR(Bezier::yAt(1, 0.3, 0.9), 1.0, 1e-15);
}

}  // namespace
