// The selection, snapping and groups facades against a real engine's timeline.
#include "OrvantaAPI/Facades/GroupsAPI.h"
#include "OrvantaAPI/Facades/SelectionAPI.h"
#include "OrvantaAPI/Facades/SnapAPI.h"
#include "EngineFixture.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "TimelineKit/TimelineModel.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using CoreMediaPlus::Rational;
using CoreMediaPlus::TrackType;
using Platform::Core::Uuid;

// Edits a live engine's timeline directly, then checks that the selection, snapping and grouping
// facades report what those edits imply. Each test builds its own tracks and clips through the
// helpers below, acts through a facade, and reads the result back from the facade or from the
// timeline's selection state. Selection tests therefore see both sides of the state that facade
// and timeline share. The clips carry random media IDs, as no test here imports a file. The
// helpers dereference what the timeline returns, so they suit only inserts it accepts.
class TimelineFacadeTest : public OrvantaAPITesting::EngineTest {
protected:
    TimelineKit::TimelineModel& timeline() { return OrvantaAPI::liveTimeline(*engine); }
    Uuid addTrack(TrackType type) {
        // The insert index is the number of tracks of the same type, so a new track goes after its
        // own kind: the first audio track gets index 0 even when a video track exists.
        const auto count = static_cast<std::int64_t>(type == TrackType::video ? timeline().videoTracks().size()
                                                                              : timeline().audioTracks().size());
        return *timeline().requestTrackInsert(count, type);
    }
    // A clip covering [start, end) on the track.
    Uuid addClip(const Uuid& track, Rational start, Rational end) {
        // The timeline takes a length, not an end: [2, 5) is passed as start 2 and length 3. The
        // zero before it starts the clip at the beginning of its source.
        return *timeline().requestAddClip(Uuid::random(), track, start, Rational(0, 1), end - start);
    }
};

TEST_F(TimelineFacadeTest, RangeSelectionTakesClipsThatOverlapAndNotThoseThatTouch) {
    const Uuid video = addTrack(TrackType::video);
    const Uuid clip = addClip(video, {2, 1}, {5, 1});
    struct Case {
        Rational start, end;
        bool selected;
    };
    // Both the clip, [2, 5), and the ranges are half-open. [4, 10) shares [4, 5) with it and
    // selects it, while [5, 10) and [0, 2) only meet it at an edge. [3, 4) lies wholly inside, so
    // neither clip edge has to fall in the range.
    for (const auto& [start, end, selected] : std::vector<Case>{{{4, 1}, {10, 1}, true},
                                                                {{0, 1}, {3, 1}, true},
                                                                {{5, 1}, {10, 1}, false},
                                                                {{0, 1}, {2, 1}, false},
                                                                {{3, 1}, {4, 1}, true}}) {
        SCOPED_TRACE(testing::Message() << "[" << start << ", " << end << ")");
        // Clears the previous case's result, so a clip left selected cannot pass for a new hit.
        engine->selection().deselectAll();
        engine->selection().selectClipsInRange(start, end);
        EXPECT_EQ(engine->selection().isSelected(clip), selected);
        // The range only picks clips; it must not stay behind as the timeline's own selected
        // range.
        EXPECT_FALSE(timeline().selection().selectedRange.has_value());
    }
}

TEST_F(TimelineFacadeTest, RangeSelectionOnOneTrackReplacesASelectionMadeElsewhere) {
    const Uuid video = addTrack(TrackType::video);
    const Uuid audio = addTrack(TrackType::audio);
    const Uuid onVideo = addClip(video, {0, 1}, {4, 1});
    const Uuid onAudio = addClip(audio, {0, 1}, {4, 1});
    engine->selection().select({onVideo});
    // Both clips overlap [1, 2), so only the track argument keeps the video clip from being picked
    // again.
    engine->selection().selectClipsInRange({1, 1}, {2, 1}, audio);
    EXPECT_EQ(engine->selection().selectedClipIDs(), (OrvantaAPI::SelectionAPI::IDSet{onAudio}));
}

TEST_F(TimelineFacadeTest, SelectReplacesTracksAndRangeWhileAddingKeepsThem) {
    const Uuid video = addTrack(TrackType::video);
    const Uuid a = addClip(video, {0, 1}, {1, 1});
    const Uuid b = addClip(video, {1, 1}, {2, 1});
    // Tracks and a range are set on the timeline itself, giving the facade calls below something
    // to keep or to drop.
    CoreMediaPlus::SelectionState withTracks;
    withTracks.selectedTrackIDs = {video};
    withTracks.selectedRange = CoreMediaPlus::TimeRange(Rational(0, 1), Rational(1, 1));
    timeline().setSelection(withTracks);

    engine->selection().addToSelection(a);
    EXPECT_EQ(timeline().selection().selectedTrackIDs.size(), 1u);
    EXPECT_TRUE(timeline().selection().selectedRange.has_value());

    engine->selection().select({b});
    EXPECT_TRUE(timeline().selection().selectedTrackIDs.empty());
    EXPECT_FALSE(timeline().selection().selectedRange.has_value());
    EXPECT_EQ(engine->selection().selectedClipIDs(), (OrvantaAPI::SelectionAPI::IDSet{b}));

    engine->selection().removeFromSelection(a);  // not selected: nothing changes
    engine->selection().removeFromSelection(b);
    EXPECT_TRUE(engine->selection().selectedClipIDs().empty());
}

TEST_F(TimelineFacadeTest, SelectAllTakesVideoAndAudioClipsAndSelectedClipsSkipsGoneIDs) {
    const Uuid video = addTrack(TrackType::video);
    const Uuid audio = addTrack(TrackType::audio);
    const Uuid a = addClip(video, {0, 1}, {1, 1});
    const Uuid b = addClip(audio, {0, 1}, {1, 1});
    addClip(Uuid::random(), {0, 1}, {1, 1});  // on no video or audio track
    engine->selection().selectAll();
    EXPECT_EQ(engine->selection().selectedClipIDs(), (OrvantaAPI::SelectionAPI::IDSet{a, b}));

    // An ID with no clip behind it joins the selection, and then a selected clip is deleted.
    // Looking up the selected clips must leave out both and return b alone.
    engine->selection().addToSelection(Uuid::random());
    ASSERT_TRUE(timeline().requestClipDelete(a));
    const auto clips = engine->selection().selectedClips();
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips.front()->id(), b);
}

// The points follow the timeline without anyone asking for a rebuild.
TEST_F(TimelineFacadeTest, SnappingFollowsEditsOfTheTimeline) {
    auto& snap = engine->snap();
    const Uuid video = addTrack(TrackType::video);
    const Uuid clip = addClip(video, {0, 1}, {10, 1});
    EXPECT_EQ(snap.threshold(), Rational(1, 10));
    EXPECT_EQ(snap.snap({199, 20}), Rational(10, 1));  // 9.95 is nearer than a tenth
    EXPECT_EQ(snap.snap({99, 10}), Rational(99, 10));  // 9.9 is exactly a tenth away: no snap

    // The clip now covers [5, 15), so 9.95 has no edge near it and comes back unchanged, while
    // 14.95 snaps to 15.
    ASSERT_TRUE(timeline().requestClipMove(clip, video, {5, 1}));
    EXPECT_EQ(snap.snap({199, 20}), Rational(199, 20));  // the old end is no point any more
    EXPECT_EQ(snap.snap({299, 20}), Rational(15, 1));

    // Undo restores [0, 10), and the snap points must follow it just as they follow a direct edit.
    ASSERT_TRUE(timeline().undoManager().undo());
    EXPECT_EQ(snap.snap({199, 20}), Rational(10, 1));

    // Markers are snap points too: 30.05 is 0.05 from this one and far from any clip edge.
    timeline().requestAddMarker("Beat", {30, 1}, TimelineKit::MarkerType::standard,
                                TimelineKit::TimelineMarker::Color::red, "", std::nullopt);
    EXPECT_EQ(snap.snap({601, 20}), Rational(30, 1));

    snap.setEnabled(false);
    EXPECT_FALSE(snap.isEnabled());
    EXPECT_EQ(snap.snap({199, 20}), Rational(199, 20));
    snap.setEnabled(true);
    // 9.5 is half a second from the clip's end, which the default tenth would not reach but a
    // threshold of one second does.
    snap.setThreshold({1, 1});
    EXPECT_EQ(snap.snap({19, 2}), Rational(10, 1));
}

// A dragged clip snaps to other edges only: its own start and end are no targets, unless another clip
// shares them.
TEST_F(TimelineFacadeTest, ASnapTargetLeavesOutTheDraggedClipsOwnEdges) {
    auto& snap = engine->snap();
    const Uuid video = addTrack(TrackType::video);
    addClip(video, {0, 1}, {2, 1});
    addClip(video, {2, 1}, {4, 1});
    addClip(video, {6, 1}, {7, 1});
    // This distance goes in with each call and is wider than the default threshold of a tenth. In
    // the first case 4.1 is exactly a tenth from 4, which would not snap at the default.
    const Rational within(1, 4);
    const std::vector<Rational> ownOfMiddle{{2, 1}, {4, 1}};
    const std::vector<Rational> ownOfLast{{6, 1}, {7, 1}};
    // The clips cover [0, 2), [2, 4) and [6, 7). Time 2 is an edge of two clips, so ignoring the
    // middle clip's edges still leaves the first clip's end there; 4 and 6 belong to one clip each
    // and vanish when ignored.
    const struct {
        Rational time;
        std::vector<Rational> ignoring;
        std::optional<Rational> target;
    } cases[] = {
        {{41, 10}, {}, Rational(4, 1)},
        {{41, 10}, ownOfMiddle, std::nullopt},    // 4 is only the dragged clip's end
        {{21, 10}, ownOfMiddle, Rational(2, 1)},  // 2 is also the first clip's end
        {{61, 10}, ownOfLast, std::nullopt},
        {{59, 10}, ownOfMiddle, Rational(6, 1)},
        {{5, 1}, {}, std::nullopt},   // a second from anything
        {{17, 4}, {}, std::nullopt},  // exactly the distance away: no snap
    };
    for (const auto& c : cases)
        EXPECT_EQ(snap.snapTarget(c.time, within, c.ignoring), c.target) << c.time.description();
    // While disabled there is no target at all, even for the time that found 4 in the first case;
    // snap() instead hands back the time it was given.
    snap.setEnabled(false);
    EXPECT_EQ(snap.snapTarget({41, 10}, within, {}), std::nullopt);
}

TEST_F(TimelineFacadeTest, NestedGroupsGiveTheirLeafClips) {
    auto& groups = engine->groups();
    const Uuid a = Uuid::random(), b = Uuid::random(), c = Uuid::random();
    // Groups work on bare IDs: none of these belongs to a clip on the timeline.
    const Uuid inner = groups.group({a, b});
    const Uuid outer = groups.group({inner, c});
    EXPECT_EQ(groups.rootGroup(a), outer);
    EXPECT_EQ(groups.rootGroup(outer), outer);
    EXPECT_EQ(groups.leaves(outer), (OrvantaAPI::GroupsAPI::IDSet{a, b, c}));
    EXPECT_EQ(groups.leaves(inner), (OrvantaAPI::GroupsAPI::IDSet{a, b}));
    EXPECT_TRUE(groups.isGrouped(c));

    // Only the outer level is dissolved. The inner group survives and becomes the root of a, while
    // c, a direct member of the outer one, is left ungrouped.
    groups.ungroup(outer);
    EXPECT_FALSE(groups.isGrouped(c));
    // An ID that is no longer a group counts as its own single leaf.
    EXPECT_EQ(groups.leaves(outer), (OrvantaAPI::GroupsAPI::IDSet{outer}));
    EXPECT_EQ(groups.rootGroup(a), inner);
    const Uuid stranger = Uuid::random();
    // Ungrouping an ID that was never a group does nothing, and such an ID is its own root.
    groups.ungroup(stranger);
    EXPECT_EQ(groups.rootGroup(stranger), stranger);
    EXPECT_FALSE(groups.isGrouped(stranger));
}

}  // namespace
