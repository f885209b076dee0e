// The duration is read from the ends the clip index keeps: it must follow every write to a stored clip
// and forget clips that left the store, whichever way they left.

#include "EditFixtures.h"

#include <gtest/gtest.h>

using namespace TimelineKit;
using namespace TimelineKitTesting;

TEST(DurationTracking, FollowsWritesAndForgetsClipsThatLeft) {
    const auto timeline = TimelineModel::create();
    const Uuid track = Uuid::random();
    const auto longest = placeClip(*timeline, track, sec(0), sec(0), sec(10));
    const auto other = placeClip(*timeline, track, sec(2), sec(0), sec(4));
    const auto check = [&](const Rational& expected, const char* after) {
        timeline->recalculateDuration();
        EXPECT_EQ(timeline->duration(), expected) << after;
    };
    check(sec(10), "placing");

    longest->setSourceOut(sec(3));
    check(sec(6), "shortening the longest clip");
    longest->setStartTime(sec(20));
    check(sec(23), "moving it");
    other->setSourceIn(Rational::invalid());
    check(sec(23), "an invalid end counts for nothing");
    other->setSourceIn(sec(-30));
    check(sec(36), "and a valid one counts again");

    const auto replacement = ClipModel::create(other->snapshot(), track);
    replacement->setSourceOut(sec(1));
    timeline->storeClip(replacement);
    check(sec(33), "replacing a clip by id");
    other->setSourceOut(sec(100));
    check(sec(33), "the replaced object is no longer counted");

    timeline->takeClip(longest->id());
    check(sec(33), "taking out a clip that ends earlier");
    timeline->takeClip(replacement->id());
    check(sec(0), "an empty store");
}
