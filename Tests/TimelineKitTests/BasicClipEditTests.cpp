// Add, delete, split, move and trim: the worked split/trim example, the cut rule at other speeds, the
// undo steps and events of each, and the refusals.

#include "EditFixtures.h"
#include "EditRecording.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace TimelineKit;
using namespace TimelineKitTesting;
using CoreMediaPlus::TrimEdge;

namespace {

// Each test gets a fresh timeline with one video and one audio track. The member order matters:
// the tracks and the recorder are built from the timeline, and the recorder comes last, after the
// tracks have been added.
struct BasicClipEdit : ::testing::Test {
    std::shared_ptr<TimelineModel> timeline = TimelineModel::create();
    Uuid v1 = addVideoTrack(*timeline);
    Uuid a1 = addAudioTrack(*timeline);
    EventRecorder recorder{*timeline};
};

// Compares the three stored times separately, so a failure shows which of them is off; where names
// the case.
void expectTiming(const ClipModel& clip, const Timing& expected, const std::string& where) {
    EXPECT_EQ(clip.startTime(), expected.start) << where;
    EXPECT_EQ(clip.sourceIn(), expected.sourceIn) << where;
    EXPECT_EQ(clip.sourceOut(), expected.sourceOut) << where;
}

// The clip of the worked example: start 10, source 2 to 8, covering [10, 16).
TEST_F(BasicClipEdit, WorkedTrimExample) {
    // A trim moves one end of the clip and its source time by the same amount, and leaves the
    // other end alone. Trailing to 14 gives a source out of 2 + (14 - 10) = 6; leading to 12 gives
    // a source in of 2 + (12 - 10) = 4; leading to 9 gives 2 - 1 = 1, which uncovers earlier
    // source. The last case moves by 1/600 to show that the arithmetic is exact: 10 + 1/600 =
    // 6001/600 and 2 + 1/600 = 1201/600.
    const struct {
        TrimEdge edge;
        Rational to;
        Timing after;
    } cases[] = {
        {TrimEdge::trailing, sec(14), {sec(10), sec(2), sec(6)}},
        {TrimEdge::leading, sec(12), {sec(12), sec(4), sec(8)}},
        {TrimEdge::leading, sec(9), {sec(9), sec(1), sec(8)}},
        {TrimEdge::trailing, sec(16), {sec(10), sec(2), sec(8)}},  // where it already is: still a step
        {TrimEdge::leading, Rational(10, 1) + Rational(1, 600), {Rational(6001, 600), Rational(1201, 600), sec(8)}},
    };
    for (const auto& c : cases) {
        // Each case starts from its own timeline, since a trim changes the clip that the next case
        // would begin with.
        const auto timelineForCase = TimelineModel::create();
        const Uuid track = addVideoTrack(*timelineForCase);
        const auto clip = placeClip(*timelineForCase, track, sec(10), sec(2), sec(8));
        // Made after the clip is in place, so that the trim's event is the only one expected.
        EventRecorder events(*timelineForCase);
        const auto before = captureState(*timelineForCase);
        const std::string where = "trim to " + c.to.description();
        ASSERT_TRUE(timelineForCase->requestClipResize(clip->id(), c.edge, c.to)) << where;
        expectTiming(*clip, c.after, where);
        // The clip is alone, so the timeline ends where it ends: after the leading trim to 12 that
        // is 12 + (8 - 4) = 16, as before the trim.
        EXPECT_EQ(timelineForCase->duration(), c.after.start + (c.after.sourceOut - c.after.sourceIn)) << where;
        EXPECT_EQ(events.texts(), std::vector<std::string>{clipResized(clip->id())}) << where;
        // The undo step has to be on the stack already when the event goes out, so that a listener
        // sees the finished edit.
        EXPECT_EQ(events.undoTopAtEach(), std::vector<std::string>{"Trim Clip"}) << where;
        expectUndoRedo(*timelineForCase, before, captureState(*timelineForCase));
    }
}

TEST_F(BasicClipEdit, WorkedSplitExample) {
    const auto clip = placeClip(*timeline, v1, sec(10), sec(2), sec(8));
    const auto before = captureState(*timeline);
    // The cut lies 3 after the start, so the source is divided at 2 + 3 = 5: the left part keeps 2
    // to 5 and the right part takes 5 to 8.
    ASSERT_TRUE(timeline->requestClipSplit(clip->id(), sec(13)));

    ASSERT_EQ(timeline->allClips().size(), 2u);
    const auto parts = timeline->clipsOnTrack(v1);
    ASSERT_EQ(parts.size(), 2u);
    // The left part is the original object, shortened; only the right part is new.
    EXPECT_EQ(parts[0], clip);
    expectTiming(*parts[0], {sec(10), sec(2), sec(5)}, "left");
    expectTiming(*parts[1], {sec(13), sec(5), sec(8)}, "right");
    EXPECT_EQ(undoDescriptions(*timeline), std::vector<std::string>{"Split Clip"});
    EXPECT_EQ(recorder.texts(), std::vector<std::string>{clipSplit(clip->id(), parts[1]->id(), sec(13))});
    EXPECT_EQ(recorder.undoTopAtEach(), std::vector<std::string>{"Split Clip"});
    expectUndoRedo(*timeline, before, captureState(*timeline));  // redo brings the right part back, same id
    // Looked up again by id, because undo took the right part away and redo had to restore it
    // under the id it had before.
    EXPECT_NE(timeline->clip(parts[1]->id()), nullptr);
}

TEST_F(BasicClipEdit, SplitOnlyStrictlyInside) {
    const auto clip = placeClip(*timeline, v1, sec(10), sec(2), sec(8));
    const auto before = observe(*timeline, recorder);
    // The clip covers [10, 16). A cut on either edge would leave an empty part, so the edges are
    // refused along with times outside the clip and the invalid time.
    for (const Rational at : {sec(10), sec(16), sec(9), sec(17), Rational::invalid()}) {
        EXPECT_FALSE(timeline->requestClipSplit(clip->id(), at)) << at;
        EXPECT_TRUE(unchanged(before, observe(*timeline, recorder))) << at;
    }
    EXPECT_FALSE(timeline->requestClipSplit(Uuid::random(), sec(12)));
    EXPECT_TRUE(unchanged(before, observe(*timeline, recorder)));
    // The smallest margins tried, 1/600 from each edge, are accepted. The first cut leaves the
    // original clip covering [10, 16 - 1/600), so the second one still falls strictly inside it.
    EXPECT_TRUE(timeline->requestClipSplit(clip->id(), sec(16) - Rational(1, 600)));
    EXPECT_TRUE(timeline->requestClipSplit(clip->id(), sec(10) + Rational(1, 600)));
}

// A cut keeps what the clip plays: the right part plays on from the source time at the cut, at the same
// speed, enabled or not as the clip was, with the ramp re-based to its own start.
TEST_F(BasicClipEdit, SplitKeepsWhatTheClipPlays) {
    // The cut comes 3 into the clip, so the right part starts at source 2 + 3 * speed: 8 at double
    // speed, 7/2 at half, 3 at a third. Its source out is that plus its length of 3 on the
    // timeline, whatever the speed, which gives 11, 13/2 and 6.
    const struct {
        const char* name;
        double speed;
        bool enabled;
        Rational rightIn;  // clip of start 10, source 2 to 8 (length 6), cut at 13
        Rational rightOut;
    } cases[] = {
        {"normal speed", 1.0, true, sec(5), sec(8)},
        {"double speed", 2.0, true, sec(8), sec(11)},
        {"half speed, disabled", 0.5, false, Rational(7, 2), Rational(13, 2)},
        {"a third", 1.0 / 3.0, true, sec(3), sec(6)},
    };
    for (const auto& c : cases) {
        const auto clip = placeClip(*timeline, v1, sec(10), sec(2), sec(8));
        clip->setSpeed(c.speed);
        clip->setEnabled(c.enabled);
        // Taken before the split, because the split shortens this same object.
        const auto playedBefore = clip->usedSourceRange();
        ASSERT_TRUE(timeline->requestClipSplit(clip->id(), sec(13))) << c.name;
        // The cases share one timeline and their clips lie over each other on the same track, so
        // the right part is found through the id in the latest event rather than by its position
        // on the track.
        const auto right =
            timeline->clip(std::get<TimelineEvent::ClipSplit>(recorder.events().back().payload).newClipID);
        ASSERT_NE(right, nullptr);
        expectTiming(*clip, {sec(10), sec(2), sec(5)}, c.name);
        expectTiming(*right, {sec(13), c.rightIn, c.rightOut}, c.name);
        EXPECT_EQ(right->speed(), c.speed) << c.name;
        EXPECT_EQ(right->isEnabled(), c.enabled) << c.name;
        EXPECT_EQ(clip->speed(), c.speed) << c.name;
        // Together the parts play exactly what the clip played, without a gap or a repeat.
        EXPECT_EQ(clip->usedSourceRange().start(), playedBefore.start()) << c.name;
        // At double speed the six seconds of clip take twelve of source. The stored source times
        // alone would not show that the parts meet, since they are kept in timeline length.
        EXPECT_EQ(clip->usedSourceRange().end(), right->usedSourceRange().start()) << c.name;
        EXPECT_EQ(right->usedSourceRange().end(), playedBefore.end()) << c.name;
    }
}

TEST_F(BasicClipEdit, SplitRebasesTheSpeedRamp) {
    const auto clip = placeClip(*timeline, v1, sec(10), sec(0), sec(6));
    using Keyframe = CoreMediaPlus::TimeRemapCurve::RemapKeyframe;
    const CoreMediaPlus::CodablePoint linear{0.0, 0.0};
    clip->setSpeedRamp(CoreMediaPlus::TimeRemapCurve(
        {Keyframe{0, 0, linear, linear}, Keyframe{2, 2, linear, linear}, Keyframe{6, 10, linear, linear}}));
    // Linear segments: 1× for two seconds, then 2×. At offset 4 the clip has reached source 6.
    ASSERT_TRUE(timeline->requestClipSplit(clip->id(), sec(14)));
    // The right part starts later, so it is the last clip on the track. Its source in is the 6
    // reached at the cut, and its remaining length of 2 makes the source out 8.
    const auto right = timeline->clipsOnTrack(v1).back();
    EXPECT_EQ(right->sourceIn(), sec(6));
    EXPECT_EQ(right->sourceOut(), sec(8));
    ASSERT_TRUE(right->speedRamp().has_value());
    const auto& keyframes = right->speedRamp()->keyframes;
    // Re-basing subtracts the cut point, output 4 and source 6, from each keyframe that is kept:
    // (2, 2) becomes (-2, -4) and (6, 10) becomes (2, 4). The keyframe at (2, 2) has to stay
    // although it lies before the cut, because the segment being cut starts there.
    ASSERT_EQ(keyframes.size(), 2u) << "the keyframes before the cut's segment are dropped";
    EXPECT_EQ(keyframes[0].outputTime, -2.0);
    EXPECT_EQ(keyframes[0].sourceTime, -4.0);
    EXPECT_EQ(keyframes[1].outputTime, 2.0);
    EXPECT_EQ(keyframes[1].sourceTime, 4.0);
    // Adding the 6 back must give the original curve shifted by 4. At t = 1 the right part gives
    // 2, and 2 + 6 = 8 is what the whole ramp gives at 5.
    for (const double t : {0.0, 0.5, 1.0, 2.0})
        EXPECT_DOUBLE_EQ(right->speedRamp()->sourceTime(t) + 6.0, clip->speedRamp()->sourceTime(t + 4.0)) << t;
    EXPECT_EQ(clip->speedRamp()->keyframes.size(), 3u) << "the left part keeps its ramp";
}

TEST_F(BasicClipEdit, EachEditRecordsOneStepAndPublishesAfterIt) {
    const Uuid asset = Uuid::random();
    const auto added = timeline->requestAddClip(asset, v1, sec(4), sec(1), sec(3));
    ASSERT_TRUE(added);
    const auto clip = timeline->clip(*added);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->sourceAssetID(), asset);
    expectTiming(*clip, {sec(4), sec(1), sec(3)}, "added");
    // The clip starts at 4 and is 3 - 1 = 2 long, so the timeline ends at 6; after the move to 20
    // it ends at 22.
    EXPECT_EQ(timeline->duration(), sec(6));

    ASSERT_TRUE(timeline->requestClipMove(*added, a1, sec(20)));
    EXPECT_EQ(clip->trackID(), a1);
    EXPECT_EQ(timeline->duration(), sec(22));
    ASSERT_TRUE(timeline->requestClipMove(*added, a1, sec(20)));  // to where it is: still a step
    ASSERT_TRUE(timeline->requestClipResize(*added, TrimEdge::trailing, sec(21)));
    ASSERT_TRUE(timeline->requestClipDelete(*added));
    EXPECT_EQ(timeline->duration(), sec(0));

    EXPECT_EQ(undoDescriptions(*timeline),
              (std::vector<std::string>{"Add Clip", "Move Clip", "Move Clip", "Trim Clip", "Delete Clip"}));
    // The removal names a1, the track the clip was on when it was deleted, not the one it was
    // added to.
    EXPECT_EQ(recorder.texts(),
              (std::vector<std::string>{clipAdded(*added, v1), clipMoved(*added, a1, sec(20)),
                                        clipMoved(*added, a1, sec(20)), clipResized(*added), clipRemoved(*added, a1)}));
    // One event for each step, in the same order, each with its own step on top of the stack.
    EXPECT_EQ(recorder.undoTopAtEach(), undoDescriptions(*timeline));

    // Undo as far back as the add: each step puts back the state before it.
    ASSERT_TRUE(timeline->undoManager().undo());
    // The clip is fetched by id, since the undo of a deletion makes a new object and the pointer
    // held from before no longer stands for the clip in the timeline.
    EXPECT_EQ(timeline->clip(*added)->startTime(), sec(20)) << "deletion undone under the same id";
    // undo() returns false once nothing is left, which ends the loop. The tracks were set up
    // without undo steps, so they are still there for the redo.
    while (timeline->undoManager().undo()) {
    }
    EXPECT_TRUE(timeline->allClips().empty());
    ASSERT_TRUE(timeline->undoManager().redo());
    const auto redone = timeline->clip(*added);
    ASSERT_NE(redone, nullptr) << "redo of the add makes the clip again under its id";
    // Back on v1 at 4, although the clip was last on a1 at 20: the redo repeats the addition and
    // nothing after it.
    EXPECT_EQ(redone->trackID(), v1);
    expectTiming(*redone, {sec(4), sec(1), sec(3)}, "redone as the add made it");
}

TEST_F(BasicClipEdit, DeleteUndoBringsTheClipBackAsItWas) {
    const auto clip = placeClip(*timeline, v1, sec(3), sec(0), sec(4));
    // Values that differ from a new clip's defaults, so that an undo which rebuilt the clip from
    // its times alone would be noticed.
    clip->setEnabled(false);
    clip->setSpeed(2.0);
    const auto before = captureState(*timeline);
    ASSERT_TRUE(timeline->requestClipDelete(clip->id()));
    EXPECT_TRUE(timeline->allClips().empty());
    ASSERT_TRUE(timeline->undoManager().undo());
    // Clips are identified by id, not by pointer: code that holds the old pointer across a delete
    // and its undo holds an object the timeline no longer uses.
    EXPECT_NE(timeline->clip(clip->id()), clip) << "a new object";
    EXPECT_TRUE(sameState(before, captureState(*timeline)));
}

// Every request that makes a clip: the clip is added at 0, moved to 5 and deleted, the three steps undone and
// the first one redone. The redo makes the clip the edit made, at 0, not the object a later step moved (the
// deletion's undo put another object in its place, so the move's undo never reached the first one).
TEST_F(BasicClipEdit, RedoOfAnAdditionMakesTheClipTheEditMade) {
    using Add = std::function<EditOutcomeWith<Uuid>(TimelineModel&, const Uuid& track)>;
    const Uuid asset = Uuid::random();
    // Each entry adds a clip at 0 and returns its id. The entry for placing on top takes no track,
    // so it ignores the one it is given.
    const std::vector<std::pair<std::string, Add>> additions{
        {"add",
         [&](TimelineModel& t, const Uuid& track) { return t.requestAddClip(asset, track, sec(0), sec(0), sec(2)); }},
        {"insert", [&](TimelineModel& t,
                       const Uuid& track) { return t.requestInsertEdit(asset, track, sec(0), sec(0), sec(2), {}); }},
        {"overwrite", [&](TimelineModel& t,
                          const Uuid& track) { return t.requestOverwriteEdit(asset, track, sec(0), sec(0), sec(2)); }},
        {"ripple overwrite",
         [&](TimelineModel& t, const Uuid& track) {
             return t.requestRippleOverwrite(asset, track, sec(0), sec(0), sec(2), {});
         }},
        {"append",
         [&](TimelineModel& t, const Uuid& track) { return t.requestAppendAtEnd(asset, track, sec(0), sec(2)); }},
        {"place on top",
         [&](TimelineModel& t, const Uuid&) { return t.requestPlaceOnTop(asset, sec(0), sec(0), sec(2)); }},
        {"fit to fill",
         [&](TimelineModel& t, const Uuid& track) {
             return t.requestFitToFill(asset, track, sec(0), sec(0), sec(2), sec(4));
         }},
    };
    for (const auto& [name, add] : additions) {
        const auto model = TimelineModel::create();
        const Uuid track = addVideoTrack(*model);
        const auto added = add(*model, track);
        ASSERT_TRUE(added) << name;
        // Read from the stack instead of assumed to be 1, so the test also holds for an addition
        // that records several steps.
        const std::size_t additionSteps = model->undoManager().undoStack().size();
        const auto made = captureState(*model);
        ASSERT_TRUE(model->requestClipMove(*added, track, sec(5))) << name;
        ASSERT_TRUE(model->requestClipDelete(*added)) << name;
        // The two extra undos are for the deletion and the move. After them the addition's own
        // steps are undone, and only those are redone.
        for (std::size_t i = 0; i < additionSteps + 2; ++i) ASSERT_TRUE(model->undoManager().undo()) << name;
        for (std::size_t i = 0; i < additionSteps; ++i) ASSERT_TRUE(model->undoManager().redo()) << name;
        EXPECT_EQ(model->clip(*added)->startTime(), sec(0)) << name;
        // Compares the whole captured state, so a difference elsewhere in the timeline fails too,
        // not only a wrong start time.
        EXPECT_TRUE(sameState(made, captureState(*model))) << name;
    }
}

TEST_F(BasicClipEdit, RefusalsLeaveEverythingAlone) {
    const auto clip = placeClip(*timeline, v1, sec(10), sec(2), sec(8));  // [10, 16), source from 2
    // A track that exists but takes no clips, to keep that refusal apart from the one for an
    // unknown track.
    const Uuid subtitles = Uuid::random();
    timeline->setSubtitleTracks({SubtitleTrackModel::create(subtitles, "S1")});
    ASSERT_TRUE(timeline->requestClipMove(clip->id(), v1, sec(11)));
    ASSERT_TRUE(timeline->undoManager().undo());  // a redo step that refusals must keep
    // Observed after the move has been undone, so the baseline includes the waiting redo step and
    // the events published so far.
    const auto before = observe(*timeline, recorder);
    const Uuid id = clip->id();
    const Uuid asset = Uuid::random();

    // All the requests run while this table is initialised, before the first check. A request that
    // changed something would therefore fail the unchanged check in every row, while the refused
    // flag still points at the row that was accepted. The leading trim to 15/2 is refused because
    // the source in would become 2 - 5/2 = -1/2.
    const struct {
        const char* name;
        bool refused;
    } refusals[] = {
        {"add, no such track", !timeline->requestAddClip(asset, Uuid::random(), sec(0), sec(0), sec(1))},
        {"add, subtitle track", !timeline->requestAddClip(asset, subtitles, sec(0), sec(0), sec(1))},
        {"delete, no such clip", !timeline->requestClipDelete(Uuid::random())},
        {"lift, no such clip", !timeline->requestLift(Uuid::random())},
        {"move, no such clip", !timeline->requestClipMove(Uuid::random(), v1, sec(0))},
        {"move, no such track", !timeline->requestClipMove(id, Uuid::random(), sec(0))},
        {"move, subtitle track", !timeline->requestClipMove(id, subtitles, sec(0))},
        {"trim, no such clip", !timeline->requestClipResize(Uuid::random(), TrimEdge::trailing, sec(12))},
        {"trailing trim to the start", !timeline->requestClipResize(id, TrimEdge::trailing, sec(10))},
        {"trailing trim before the start", !timeline->requestClipResize(id, TrimEdge::trailing, sec(9))},
        {"leading trim to the end", !timeline->requestClipResize(id, TrimEdge::leading, sec(16))},
        {"leading trim past the end", !timeline->requestClipResize(id, TrimEdge::leading, sec(17))},
        {"leading trim before the source", !timeline->requestClipResize(id, TrimEdge::leading, Rational(15, 2))},
        {"trim to no time", !timeline->requestClipResize(id, TrimEdge::leading, Rational::invalid())},
    };
    for (const auto& refusal : refusals) {
        EXPECT_TRUE(refusal.refused) << refusal.name;
        EXPECT_TRUE(unchanged(before, observe(*timeline, recorder))) << refusal.name;
    }
    // The limit itself: moving the start from 10 to 8 takes the source in from 2 to exactly 0. It
    // runs last because it does change the clip.
    EXPECT_TRUE(timeline->requestClipResize(id, TrimEdge::leading, sec(8))) << "down to source time 0 is allowed";
}

}  // namespace
