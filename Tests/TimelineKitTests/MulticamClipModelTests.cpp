/*
 * Checks the multicam model on its own, without a timeline or undo. Switches are kept in time
 * order, and the angle in effect at a time comes from the last switch at or before it, or from the
 * active angle when there is none. Indices are stored as given and limited only when read, which
 * the tests show by comparing the stored list with the answers.
 */
#include "TimelineKit/MulticamClipModel.h"

#include <gtest/gtest.h>

using namespace TimelineKit;

namespace {

std::vector<MulticamAngle> angles(int count) {
    std::vector<MulticamAngle> result;
    for (int i = 0; i < count; ++i)
        result.emplace_back(Uuid::random(), "Angle " + std::to_string(i + 1), Uuid::random(), Rational(0, 1),
                            Rational(60, 1));
    return result;
}

// Copies the switches into plain pairs of time and stored index, so a comparison shows the raw
// index and not the limited one.
std::vector<std::pair<Rational, std::int64_t>> switches(const MulticamClipModel& m) {
    std::vector<std::pair<Rational, std::int64_t>> result;
    for (const auto& s : m.angleSwitches()) result.emplace_back(s.time, s.angleIndex);
    return result;
}

}  // namespace

TEST(MulticamClipModel, AngleInEffectAndSwitchEditing) {
    auto multicam = MulticamClipModel::create(Uuid::random(), "Multicam", angles(3), 0);
    multicam->addSwitch(Rational(2, 1), 1);
    multicam->addSwitch(Rational(5, 1), 2);
    struct Case {
        Rational time;
        std::int64_t index;
    };
    const Case cases[] = {{Rational(199, 100), 0}, {Rational(2, 1), 1},   {Rational(499, 100), 1},
                          {Rational(5, 1), 2},     {Rational(100, 1), 2}, {Rational(-1, 1), 0}};
    for (const auto& c : cases) EXPECT_EQ(multicam->angleIndex(c.time), c.index) << "at " << c.time;
    // At 3 the switch at 2 is in effect with index 1, and the names count from 1, hence "Angle 2".
    EXPECT_EQ(multicam->activeAngle(Rational(3, 1))->name, "Angle 2");

    using Switches = std::vector<std::pair<Rational, std::int64_t>>;
    multicam->addSwitch(Rational(5, 1), 0);
    EXPECT_EQ(switches(*multicam), (Switches{{Rational(2, 1), 1}, {Rational(5, 1), 0}})) << "replaced at 5";
    multicam->addSwitch(Rational(3, 1), 2);
    EXPECT_EQ(switches(*multicam), (Switches{{Rational(2, 1), 1}, {Rational(3, 1), 2}, {Rational(5, 1), 0}}));
    // The model stores index 7 although only three angles exist. Reading the angle at 2 then gives
    // 2, the last valid index.
    multicam->addSwitch(Rational(4, 2), 7);
    EXPECT_EQ(switches(*multicam), (Switches{{Rational(2, 1), 7}, {Rational(3, 1), 2}, {Rational(5, 1), 0}}))
        << "4/2 is the same time as 2/1";
    EXPECT_EQ(multicam->angleIndex(Rational(2, 1)), 2) << "an index past the last angle is the last angle";
    // No switch lies at 9, so the removal does nothing; it needs an exact time and does not take
    // the nearest entry.
    multicam->removeSwitch(Rational(9, 1));
    EXPECT_EQ(switches(*multicam).size(), 3u);
    multicam->removeSwitch(Rational(3, 1));
    EXPECT_EQ(switches(*multicam), (Switches{{Rational(2, 1), 7}, {Rational(5, 1), 0}}));
}

// Index 5 of two angles reads as 1, but -3 is returned unchanged and names no angle. With no
// angles the highest index is 0 - 1, so even the active index 0 reads as -1.
TEST(MulticamClipModel, IndicesAreClampedOnlyFromAbove) {
    auto two = MulticamClipModel::create(Uuid::random(), "Multicam", angles(2), 0);
    two->setActiveAngleIndex(5);
    EXPECT_EQ(two->angleIndex(Rational(0, 1)), 1);
    two->setActiveAngleIndex(-3);
    EXPECT_EQ(two->angleIndex(Rational(0, 1)), -3);
    EXPECT_FALSE(two->activeAngle(Rational(0, 1)));

    auto none = MulticamClipModel::create(Uuid::random(), "Multicam", {}, 0);
    EXPECT_EQ(none->angleIndex(Rational(0, 1)), -1);
    EXPECT_FALSE(none->activeAngle(Rational(0, 1)));
}
