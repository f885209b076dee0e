/*
 * Checks SnapModel in three ways: a table of chosen times, a comparison with a plain scan over the
 * points, and counts of repeated points. The scan reads the model's own points, threshold and
 * enabled flag, so it judges the search but not how those are stored; the multiset test covers the
 * storage. Times are exact rationals, so cases at the very edge of the threshold need no
 * tolerance.
 */
#include "TimelineKit/SnapModel.h"

#include <gtest/gtest.h>

#include <random>

using namespace TimelineKit;

namespace {

// Nearest point strictly within the threshold, the earlier of two equally near ones.
Rational bruteSnap(const SnapModel& model, const Rational& t) {
    if (!model.isEnabled()) return t;
    std::optional<Rational> best;
    // Starting at the threshold makes the strict comparison below reject a point exactly that far
    // away, and every point when the threshold is zero or negative.
    Rational bestDistance = model.snapThreshold();
    for (const auto& [p, count] : model.points()) {
        const Rational d = (p - t).abs();
        // The tie clause asks for an earlier hit first; without that, a point exactly the
        // threshold away would be taken.
        if (d < bestDistance || (best && d == bestDistance && p < *best)) {
            best = p;
            bestDistance = d;
        }
    }
    return best.value_or(t);
}

}  // namespace

TEST(SnapModel, DistanceTable) {
    SnapModel model;
    EXPECT_EQ(model.snap(Rational(5, 1)), Rational(5, 1)) << "no points";
    model.addPoint(Rational(5, 1));
    model.addPoint(Rational(10, 1));
    struct Case {
        const char* name;
        Rational time;
        Rational expected;
    };
    // These run with the default threshold: 9/100 snaps and 1/10 does not.
    const Case cases[] = {
        {"exactly the threshold away does not snap", Rational(51, 10), Rational(51, 10)},
        {"9/100 away snaps", Rational(509, 100), Rational(5, 1)},
        {"1/20 below 10 snaps", Rational(199, 20), Rational(10, 1)},
        {"exactly 1/10 below 10 does not snap", Rational(99, 10), Rational(99, 10)},
        {"on a point", Rational(10, 1), Rational(10, 1)},
        {"far from both", Rational(15, 2), Rational(15, 2)},
        {"the invalid time", Rational::invalid(), Rational::invalid()},
    };
    for (const auto& c : cases) EXPECT_EQ(model.snap(c.time), c.expected) << c.name;

    SnapModel pair;
    pair.addPoint(Rational(1, 1));
    pair.addPoint(Rational(2, 1));
    EXPECT_EQ(pair.snap(Rational(3, 2)), Rational(3, 2)) << "both half a second away";
    pair.setSnapThreshold(Rational(1, 1));
    EXPECT_EQ(pair.snap(Rational(3, 2)), Rational(1, 1)) << "a tie goes to the earlier point";

    model.setEnabled(false);
    EXPECT_EQ(model.snap(Rational(509, 100)), Rational(509, 100));
    model.setEnabled(true);
    // 501/100 is only 1/100 from the point at 5, so it would snap if either threshold still let
    // anything through.
    for (const Rational threshold : {Rational(0, 1), Rational(-1, 10)}) {
        model.setSnapThreshold(threshold);
        EXPECT_EQ(model.snap(Rational(5, 1)), Rational(5, 1));
        EXPECT_EQ(model.snap(Rational(501, 100)), Rational(501, 100));
    }
}

TEST(SnapModel, AgreesWithTheNearestPointOracle) {
    std::mt19937 random(7);
    auto time = [&] {
        // Mixed denominators give points and times that are often close but not equal, next to
        // exact hits.
        return Rational(std::uniform_int_distribution<std::int64_t>(-300, 3000)(random),
                        std::array<std::int64_t, 3>{1, 10, 24}[random() % 3]);
    };
    SnapModel model;
    for (int i = 0; i < 400; ++i) model.addPoint(time());
    for (const Rational threshold : {Rational(1, 10), Rational(1, 1), Rational(7, 3)}) {
        model.setSnapThreshold(threshold);
        for (int i = 0; i < 5000; ++i) {
            const Rational t = time();
            ASSERT_EQ(model.snap(t), bruteSnap(model, t)) << "at " << t << " threshold " << threshold;
        }
    }
}

TEST(SnapModel, PointsAreAMultiset) {
    SnapModel model;
    // 10/2 equals 5/1, so the end of one range and the start of the other share one entry with
    // count 2.
    model.rebuild({{Rational(0, 1), Rational(5, 1)}, {Rational(10, 2), Rational(8, 1)}});
    EXPECT_EQ(model.points(), (SnapModel::Points{{Rational(0, 1), 1}, {Rational(5, 1), 2}, {Rational(8, 1), 1}}));
    model.removePoint(Rational(5, 1));
    EXPECT_EQ(model.points().at(Rational(5, 1)), 1);
    model.removePoint(Rational(5, 1));
    EXPECT_FALSE(model.points().contains(Rational(5, 1)));
    // The entry is already gone, so this third removal must change nothing.
    model.removePoint(Rational(5, 1));
    EXPECT_EQ(model.points().size(), 2u);
    model.rebuild({});
    EXPECT_TRUE(model.points().empty());
}
