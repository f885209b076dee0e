/*
 * Checks how groups of clips nest, move and dissolve, first step by step and then under thousands
 * of random operations. The first test follows three clips through a fixed story in which each
 * step builds on the groups left by the one before, so its order matters. The second keeps its own
 * list of live groups beside the model and compares the two at the end, checking along the way
 * that parent and member links agree.
 */
#include "TimelineKit/GroupsModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace TimelineKit;
using IDSet = GroupsModel::IDSet;

TEST(GroupsModel, NestingMovingAndDissolving) {
    GroupsModel groups;
    const Uuid c1 = Uuid::random(), c2 = Uuid::random(), c3 = Uuid::random();

    const Uuid g = groups.group({c1, c2});
    EXPECT_TRUE(groups.isGrouped(c1));
    EXPECT_FALSE(groups.isGrouped(g));
    EXPECT_EQ(groups.rootGroup(c1), g);
    EXPECT_EQ(groups.leaves(g), (IDSet{c1, c2}));

    const Uuid h = groups.group({g, c3});
    EXPECT_EQ(groups.rootGroup(c1), h);
    EXPECT_EQ(groups.leaves(h), (IDSet{c1, c2, c3}));
    EXPECT_TRUE(groups.isGrouped(g));

    // Dissolving the nested group hands its members to its parent.
    groups.ungroup(g);
    EXPECT_FALSE(groups.isGroup(g));
    EXPECT_EQ(groups.members(h), (IDSet{c1, c2, c3}));
    EXPECT_EQ(groups.rootGroup(c1), h);
    EXPECT_FALSE(groups.isGrouped(g));
    EXPECT_EQ(groups.leaves(h), (IDSet{c1, c2, c3})) << "no group id among the leaves";

    // A member grouped again moves; the group it left stays, possibly empty.
    const Uuid k = groups.group({c1});
    EXPECT_EQ(groups.members(h), (IDSet{c2, c3}));
    EXPECT_EQ(groups.rootGroup(c1), k);
    // Takes the last two members out of `h`, which stays a group with no leaves rather than
    // vanishing.
    const Uuid m = groups.group({c2, c3});
    EXPECT_TRUE(groups.isGroup(h));
    EXPECT_TRUE(groups.leaves(h).empty());
    EXPECT_EQ(groups.parent(c2), m);

    // Dissolving a top-level group leaves its members ungrouped.
    groups.ungroup(m);
    EXPECT_FALSE(groups.isGrouped(c2));
    EXPECT_EQ(groups.rootGroup(c2), c2);

    // An id the model has never seen counts as its own root and its own single leaf, while an
    // empty group has no leaves at all. Ungrouping such an id changes nothing.
    const Uuid empty = groups.group({});
    EXPECT_TRUE(groups.leaves(empty).empty());
    const Uuid stranger = Uuid::random();
    EXPECT_EQ(groups.leaves(stranger), (IDSet{stranger}));
    EXPECT_EQ(groups.rootGroup(stranger), stranger);
    const auto before = groups.groupIDs();
    groups.ungroup(stranger);
    EXPECT_EQ(groups.groupIDs(), before);
}

TEST(GroupsModel, RandomGroupingKeepsTheInvariants) {
    // The fixed seed repeats the same choices on each run, though the ids themselves differ.
    std::mt19937 random(42);
    // Gives an index from 0 to n - 1, so n must be at least 1; with 0 the subtraction would wrap.
    // That is why `live.empty()` is tested before each pick from `live`.
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    GroupsModel groups;
    std::vector<Uuid> clips(60);
    for (auto& c : clips) c = Uuid::random();

    auto checkInvariants = [&] {
        const auto ids = groups.groupIDs();
        for (const Uuid& g : ids) {
            for (const Uuid& member : groups.members(g)) ASSERT_EQ(groups.parent(member), g);
            if (const auto parent = groups.parent(g)) {
                ASSERT_TRUE(groups.members(*parent).contains(g));
            }
            for (const Uuid& leaf : groups.leaves(g)) ASSERT_FALSE(groups.isGroup(leaf));
        }
        for (const Uuid& c : clips) {
            if (const auto parent = groups.parent(c)) {
                ASSERT_TRUE(groups.members(*parent).contains(c));
            }
            // Up-links end, and the root's leaves hold the clip.
            std::size_t steps = 0;
            // A chain of parents can pass through each group at most once, so more steps than
            // there are groups means a cycle. The bound also keeps a broken model from looping
            // forever.
            for (auto up = groups.parent(c); up; up = groups.parent(*up)) ASSERT_LE(++steps, ids.size());
            ASSERT_TRUE(groups.leaves(groups.rootGroup(c)).contains(c));
        }
    };

    std::vector<Uuid> live;  // the groups that exist, kept here so each step need not list them
    for (int op = 0; op < 10000; ++op) {
        // Two draws in five dissolve a group and the rest make one, so the number of groups tends
        // to grow.
        if (!live.empty() && pick(5) < 2) {
            const std::size_t index = pick(live.size());
            groups.ungroup(live[index]);
            // Filling the gap with the last entry makes removal cheap but loses the order, hence
            // the sort before the final comparison.
            live[index] = live.back();
            live.pop_back();
        } else {
            IDSet members;
            for (std::size_t n = pick(4); n > 0; --n) members.insert(clips[pick(clips.size())]);
            // Half the time an existing group goes under the new one, which builds deep nesting
            // and also takes groups away from their former parents.
            if (!live.empty() && pick(2) == 0) members.insert(live[pick(live.size())]);
            live.push_back(groups.group(members));
        }
        // Checking after each step would be slow; this gives 50 checks in the loop, plus the one
        // at the end.
        if (op % 200 == 0) checkInvariants();
    }
    std::sort(live.begin(), live.end());
    EXPECT_EQ(groups.groupIDs(), live);
    checkInvariants();
}
