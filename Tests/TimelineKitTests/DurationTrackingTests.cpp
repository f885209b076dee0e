// The duration is read from the ends the clip index keeps: it must follow every write to a stored clip
// and forget clips that left the store, whichever way they left.

#include "EditFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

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

// Each track keeps its own latest end: whichever way the clip holding it leaves or shrinks, the next
// latest end (of its track or another) takes over, and a track built in order keeps answering queries.
TEST(DurationTracking, LosingTheLatestEndOfATrack) {
    struct Case {
        const char* change;
        std::function<void(TimelineModel&, ClipModel& last, const Uuid& otherTrack)> apply;
        Rational expected;
    };
    const std::vector<Case> cases = {
        {"taken out", [](TimelineModel& t, ClipModel& last, const Uuid&) { t.takeClip(last.id()); }, sec(8)},
        {"replaced by a shorter object",
         [](TimelineModel& t, ClipModel& last, const Uuid&) {
             auto shorter = ClipModel::create(last.snapshot(), last.trackID());
             shorter->setSourceOut(sec(1));
             t.storeClip(shorter);
         },
         sec(11)},
        {"moved to another track", [](TimelineModel&, ClipModel& last, const Uuid& other) { last.setTrackID(other); },
         sec(20)},
        {"moved earlier", [](TimelineModel&, ClipModel& last, const Uuid&) { last.setStartTime(sec(-5)); }, sec(8)},
        {"trimmed", [](TimelineModel&, ClipModel& last, const Uuid&) { last.setSourceOut(sec(1)); }, sec(11)},
        {"given an invalid end",
         [](TimelineModel&, ClipModel& last, const Uuid&) { last.setSourceOut(Rational::invalid()); }, sec(8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        const auto timeline = TimelineModel::create();
        const Uuid track = Uuid::random();
        const Uuid otherTrack = Uuid::random();
        placeClip(*timeline, otherTrack, sec(0), sec(0), sec(6));
        // Built from its start, with a query between the additions, as a track grows while it is shown.
        for (int i = 0; i < 4; ++i) {
            placeClip(*timeline, track, sec(2 * i), sec(0), sec(2));
            ASSERT_NE(timeline->clipAt(sec(2 * i), track), nullptr);
        }
        const auto last = placeClip(*timeline, track, sec(10), sec(0), sec(10));
        ASSERT_EQ(timeline->duration(), sec(20));
        ASSERT_EQ(timeline->clipAt(sec(19), track), last);

        c.apply(*timeline, *last, otherTrack);
        timeline->recalculateDuration();
        EXPECT_EQ(timeline->duration(), c.expected);
        EXPECT_EQ(timeline->clipAt(sec(7), track)->startTime(), sec(6));
    }
}

// The index follows the clips it holds without a connection per clip: a clip held past its timeline's
// life (by a view, a record) must still take writes and announce them, reporting to no dead index.
TEST(DurationTracking, ClipsOutlivingTheirTimelineStayWritable) {
    std::shared_ptr<ClipModel> kept;
    {
        const auto timeline = TimelineModel::create();
        kept = placeClip(*timeline, Uuid::random(), sec(0), sec(0), sec(4));
    }
    int announcements = 0;
    const auto connection = kept->changed().connect([&](ClipModel::Property) { ++announcements; });
    kept->setStartTime(sec(3));
    kept->setTrackID(Uuid::random());
    EXPECT_EQ(announcements, 2);
    EXPECT_EQ(kept->endTime(), sec(7));
}
