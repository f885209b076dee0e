// A track's clips revision moves on every change of the clips that lie on it (arrivals, departures and
// every field written) and on no other, and never takes a value it had before: whoever keeps something
// derived from a track's clips relies on it to know whether that still holds. The timeline announces each
// field written of a clip in its store (`clipWritten`), so one connection watches them all.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CoreMediaPlus/TimeRemapCurve.h"
#include "TestEdits.h"
#include "TimelineKit/TrackClipIndex.h"

using namespace TimelineKit;
using namespace TimelineKitTesting;

namespace {

struct Change {
    std::string name;
    std::function<void()> apply;
    bool movesLeft;
    bool movesRight;
    /// Announced through `clipWritten`: a field of a stored clip written.
    bool written;
};

}  // namespace

TEST(ClipsRevision, MovesWithEveryChangeOfTheTracksClipsOnly) {
    const auto timeline = TimelineModel::create();
    const Uuid left = Uuid::random(), right = Uuid::random(), other = Uuid::random();
    const auto clip = addTestClip(*timeline, left, Rational(0, 1), Rational(4, 1));
    addTestClip(*timeline, right, Rational(0, 1), Rational(4, 1));
    const auto bystander = addTestClip(*timeline, other, Rational(0, 1), Rational(4, 1));
    std::shared_ptr<ClipModel> added;
    const auto ramp = CoreMediaPlus::TimeRemapCurve::constantSpeed(2.0, 4.0);

    const std::vector<Change> changes = {
        {"start", [&] { clip->setStartTime(Rational(1, 1)); }, true, false, true},
        {"source in", [&] { clip->setSourceIn(Rational(1, 2)); }, true, false, true},
        {"source out", [&] { clip->setSourceOut(Rational(3, 1)); }, true, false, true},
        {"speed", [&] { clip->setSpeed(2.0); }, true, false, true},
        {"enabled", [&] { clip->setEnabled(false); }, true, false, true},
        {"speed ramp", [&] { clip->setSpeedRamp(ramp); }, true, false, true},
        {"the same value again", [&] { clip->setSpeed(2.0); }, false, false, false},
        {"to the other track", [&] { clip->setTrackID(right); }, true, true, true},
        {"back", [&] { clip->setTrackID(left); }, true, true, true},
        {"added", [&] { added = addTestClip(*timeline, right, Rational(8, 1), Rational(1, 1)); }, false, true, false},
        {"taken", [&] { timeline->takeClip(added->id()); }, false, true, false},
        {"replaced by a copy", [&] { timeline->storeClip(ClipModel::create(clip->snapshot(), left)); }, true, false,
         false},
        {"the taken clip written", [&] { added->setStartTime(Rational(20, 1)); }, false, false, false},
        {"a clip of a third track", [&] { bystander->setStartTime(Rational(9, 1)); }, false, false, true},
    };
    int writes = 0;
    const auto watching = timeline->clipWritten().connect([&writes] { ++writes; });
    std::map<Uuid, std::set<std::uint64_t>> seen;
    std::uint64_t leftBefore = timeline->clipsRevision(left), rightBefore = timeline->clipsRevision(right);
    seen[left].insert(leftBefore);
    seen[right].insert(rightBefore);
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const int writesBefore = writes;
        change.apply();
        EXPECT_EQ(writes - writesBefore, change.written ? 1 : 0);
        const std::uint64_t leftNow = timeline->clipsRevision(left), rightNow = timeline->clipsRevision(right);
        EXPECT_EQ(leftNow != leftBefore, change.movesLeft);
        EXPECT_EQ(rightNow != rightBefore, change.movesRight);
        // A track that still holds clips never shows a value it had before (none, zero, is an empty track).
        if (change.movesLeft && leftNow != 0) {
            EXPECT_TRUE(seen[left].insert(leftNow).second);
        }
        if (change.movesRight && rightNow != 0) {
            EXPECT_TRUE(seen[right].insert(rightNow).second);
        }
        leftBefore = leftNow;
        rightBefore = rightNow;
    }
}

// A text kept for a track's revision may outlive its timeline (a project loaded anew holds the same track ids):
// no two timelines of the process give the same revision, even after the same edits.
TEST(ClipsRevision, NoTwoTimelinesShareARevision) {
    const Uuid track = Uuid::random();
    std::set<std::uint64_t> seen;
    for (int i = 0; i < 3; ++i) {
        const auto timeline = TimelineModel::create();
        addTestClip(*timeline, track, Rational(0, 1), Rational(4, 1));
        EXPECT_TRUE(seen.insert(timeline->clipsRevision(track)).second);
    }
}

// Since an earlier revision the track names the clips that changed on it, each once; nothing once its kept
// history no longer reaches back (many changes later, or the track emptied and filled again).
TEST(ClipsRevision, NamesTheClipsChangedSinceAnEarlierRevision) {
    const auto timeline = TimelineModel::create();
    const Uuid left = Uuid::random(), right = Uuid::random();
    const auto a = addTestClip(*timeline, left, Rational(0, 1), Rational(4, 1));
    const auto b = addTestClip(*timeline, left, Rational(4, 1), Rational(4, 1));
    const auto since = [&](const Uuid& track, std::uint64_t revision) {
        return timeline->clipsChangedSince(track, revision);
    };
    const auto start = timeline->clipsRevision(left);
    EXPECT_EQ(since(left, start), std::vector<Uuid>{});
    a->setSpeed(2.0);
    EXPECT_EQ(since(left, start), std::vector<Uuid>{a->id()});
    const auto afterA = timeline->clipsRevision(left);
    b->setEnabled(false);
    a->setStartTime(Rational(1, 2));
    std::vector<Uuid> both = {a->id(), b->id()};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(since(left, start), both) << "each once";
    EXPECT_EQ(since(left, afterA), both);

    const auto rightStart = timeline->clipsRevision(right);
    const auto c = addTestClip(*timeline, right, Rational(0, 1), Rational(1, 1));
    EXPECT_EQ(since(right, rightStart), std::nullopt) << "the right track had no clips, so no history";
    const auto rightFilled = timeline->clipsRevision(right);
    const auto leftBeforeMove = timeline->clipsRevision(left);
    b->setTrackID(right);
    EXPECT_EQ(since(left, leftBeforeMove), std::vector<Uuid>{b->id()}) << "gone from the left";
    EXPECT_EQ(since(right, rightFilled), std::vector<Uuid>{b->id()}) << "arrived on the right";

    // The kept history ends: the older revisions cannot be answered, the recent ones still are.
    const auto old = timeline->clipsRevision(left);
    for (std::size_t i = 0; i <= TrackClipIndex::changesKept; ++i) a->setSpeed(i % 2 ? 2.0 : 3.0);
    EXPECT_EQ(since(left, old), std::nullopt);
    const auto recent = timeline->clipsRevision(left);
    a->setEnabled(false);
    EXPECT_EQ(since(left, recent), std::vector<Uuid>{a->id()});

    // Emptied and filled again: what happened between is not known.
    const auto beforeEmptied = timeline->clipsRevision(right);
    timeline->takeClip(b->id());
    timeline->takeClip(c->id());
    addTestClip(*timeline, right, Rational(0, 1), Rational(1, 1));
    EXPECT_EQ(since(right, beforeEmptied), std::nullopt);
}
