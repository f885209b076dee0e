// Append at end, place on top, fit to fill and replace edit: where the new clip goes, the undo steps
// and events of the requests they are built from, and refusals.

#include "EditFixtures.h"
#include "RecordedTimeline.h"

#include <gtest/gtest.h>

using namespace TimelineKit;
using namespace TimelineKitTesting;
using CoreMediaPlus::TrackType;

namespace {

// Adds to the recording fixture a random id that stands for the source asset. Nothing here sets up
// an asset behind it: the requests are handed the id alone, and the clips they make are expected
// to carry it.
struct ThreePointEdit : RecordedTimeline {
    Uuid asset = Uuid::random();

    // Gives null both for a refused request (empty optional) and for an id the store does not
    // hold, so one ASSERT_NE against null proves that the request succeeded and that its clip was
    // stored.
    std::shared_ptr<ClipModel> clipOf(const std::optional<Uuid>& id) const {
        return id ? timeline->clip(*id) : nullptr;
    }
};

// V2 holds [0, 10) and [2, 4), so the clip that starts last is not the one that ends last;
// appending after the last clip in start order would give 4 instead of 10.
TEST_F(ThreePointEdit, AppendGoesAfterTheLatestEnd) {
    const Uuid v1 = addVideoTrack(*timeline);
    const Uuid v2 = addVideoTrack(*timeline);
    placeClip(*timeline, v2, sec(0), sec(0), sec(10));
    placeClip(*timeline, v2, sec(2), sec(0), sec(2));   // starts last, ends earlier
    placeClip(*timeline, v1, sec(-8), sec(0), sec(2));  // ends before zero

    // V1's one clip ends at -6. The append still goes to 0, because the latest end is not followed
    // below zero.
    const auto onEmpty = clipOf(timeline->requestAppendAtEnd(asset, v1, sec(3), sec(5)));
    ASSERT_NE(onEmpty, nullptr);
    EXPECT_EQ(onEmpty->startTime(), sec(0));
    const auto afterOverlap = clipOf(timeline->requestAppendAtEnd(asset, v2, sec(3), sec(5)));
    ASSERT_NE(afterOverlap, nullptr);
    EXPECT_EQ(afterOverlap->startTime(), sec(10));
    EXPECT_EQ(afterOverlap->sourceIn(), sec(3));
    EXPECT_EQ(afterOverlap->sourceAssetID(), asset);
    // The appended source range [3, 5) is 2 s long, so it covers [10, 12) on V2 and moves the
    // timeline's end to 12.
    EXPECT_EQ(timeline->duration(), sec(12));
    EXPECT_EQ(undoDescriptions(*timeline), (std::vector<std::string>{"Add Clip", "Add Clip"}));
    EXPECT_EQ(recorder.texts(),
              (std::vector<std::string>{clipAdded(onEmpty->id(), v1), clipAdded(afterOverlap->id(), v2)}));
    // Checks the order inside a request: by the time its event arrives, the undo step is already
    // on top of the stack, so a subscriber that looks at the undo manager finds the edit recorded.
    EXPECT_EQ(recorder.undoTopAtEach(), (std::vector<std::string>{"Add Clip", "Add Clip"}));
}

TEST_F(ThreePointEdit, PlaceOnTopTakesTheFirstFreeVideoTrack) {
    const Uuid v1 = addVideoTrack(*timeline);
    const Uuid v2 = addVideoTrack(*timeline);
    placeClip(*timeline, v1, sec(0), sec(0), sec(10));

    // [5, 7) collides with [0, 10) on V1, so the search moves up one track to V2, where the clip
    // keeps the requested start.
    const auto onV2 = clipOf(timeline->requestPlaceOnTop(asset, sec(5), sec(0), sec(2)));
    ASSERT_NE(onV2, nullptr);
    EXPECT_EQ(onV2->trackID(), v2);
    EXPECT_EQ(onV2->startTime(), sec(5));
    // Touching clips leave a track free: [10, 12) on V1 after [0, 10), [3, 5) on V2 before [5, 7).
    const auto touchingV1 = clipOf(timeline->requestPlaceOnTop(asset, sec(10), sec(0), sec(2)));
    ASSERT_NE(touchingV1, nullptr);
    EXPECT_EQ(touchingV1->trackID(), v1);
    const auto beforeOnV2 = clipOf(timeline->requestPlaceOnTop(asset, sec(3), sec(0), sec(2)));
    ASSERT_NE(beforeOnV2, nullptr);
    EXPECT_EQ(beforeOnV2->trackID(), v2);
    // Three "Add Clip" entries and no "Add Track": while some video track has room, no track is
    // made.
    EXPECT_EQ(undoDescriptions(*timeline), (std::vector<std::string>(3, "Add Clip")));
}

TEST_F(ThreePointEdit, PlaceOnTopMakesANewLastVideoTrackWhenAllAreBusy) {
    const Uuid v1 = addVideoTrack(*timeline);
    const Uuid v2 = addVideoTrack(*timeline);
    const Uuid a1 = addAudioTrack(*timeline);  // free, but audio tracks are never considered
    placeClip(*timeline, v1, sec(0), sec(0), sec(10));
    // [4, 6) leaves V2 free at the playhead itself, 3, but overlaps the second half of the wanted
    // range [3, 5). The whole range has to be free, not just its first instant.
    placeClip(*timeline, v2, sec(4), sec(0), sec(2));
    const auto before = captureState(*timeline);

    const auto placed = clipOf(timeline->requestPlaceOnTop(asset, sec(3), sec(0), sec(2)));
    ASSERT_NE(placed, nullptr);
    // The new track is appended, so its index is 2, the same number the TrackAdded event must
    // carry below.
    ASSERT_EQ(timeline->videoTracks().size(), 3u);
    const Uuid v3 = timeline->videoTracks()[2]->id();
    EXPECT_EQ(timeline->videoTracks()[2]->name(), "V3");
    EXPECT_EQ(placed->trackID(), v3);
    EXPECT_TRUE(timeline->clipsOnTrack(a1).empty());
    EXPECT_EQ(undoDescriptions(*timeline), (std::vector<std::string>{"Add Track", "Add Clip"}));
    EXPECT_EQ(recorder.texts(),
              (std::vector<std::string>{trackAdded(v3, TrackType::video, 2), clipAdded(placed->id(), v3)}));
    // "Add Track" at the first event shows that the two requests run one after the other: track
    // recorded, track announced, clip recorded, clip announced. Had both been recorded before the
    // first event, "Add Clip" would be on top at both.
    EXPECT_EQ(recorder.undoTopAtEach(), (std::vector<std::string>{"Add Track", "Add Clip"}));

    // The clip goes with the first undo, the track with the second.
    ASSERT_TRUE(timeline->undoManager().undo());
    EXPECT_EQ(timeline->clip(placed->id()), nullptr);
    EXPECT_EQ(timeline->videoTracks().size(), 3u);
    ASSERT_TRUE(timeline->undoManager().undo());
    EXPECT_TRUE(sameState(before, captureState(*timeline)));
}

// The audio track counts neither as a place for the clip nor towards the new track's number: the
// video track made here is "V1" at index 0. Its event comes first because the clip needs the track
// to exist.
TEST_F(ThreePointEdit, PlaceOnTopWithNoVideoTrackMakesTheFirst) {
    addAudioTrack(*timeline);
    const auto placed = clipOf(timeline->requestPlaceOnTop(asset, sec(1), sec(0), sec(2)));
    ASSERT_NE(placed, nullptr);
    ASSERT_EQ(timeline->videoTracks().size(), 1u);
    EXPECT_EQ(timeline->videoTracks()[0]->name(), "V1");
    EXPECT_EQ(placed->trackID(), timeline->videoTracks()[0]->id());
    EXPECT_EQ(recorder.texts().front(), trackAdded(placed->trackID(), TrackType::video, 0));
}

// One fit: source range [sourceIn, sourceOut) squeezed or stretched into `fill`. The expected
// speed is source length over fill, so 10 s into 5 s runs at 2.0 and 5 s into 13 s at 5/13, slower
// than normal.
struct FitCase {
    const char* name;
    Rational sourceIn, sourceOut, fill;
    double speed;
};

// The speed is the double quotient; the length is the fill duration exactly, on the grid or not.
const FitCase fitCases[] = {
    {"10 s into 5 s", sec(0), sec(10), sec(5), 2.0},
    {"5 s into 13 s", sec(0), sec(5), sec(13), 5.0 / 13.0},
    {"off the 1/600 grid", sec(2), sec(3), Rational(1001, 30000), 1.0 / (1001.0 / 30000.0)},
    {"same length", sec(1), sec(4), sec(3), 1.0},
};

// Joins the fixture with WithParamInterface rather than TestWithParam, since the latter would
// bring in a second ::testing::Test base beside the one ThreePointEdit already has.
class FitToFill : public ThreePointEdit, public ::testing::WithParamInterface<FitCase> {};

TEST_P(FitToFill, FillsTheDurationExactly) {
    const FitCase& c = GetParam();
    const Uuid v1 = addVideoTrack(*timeline);
    const auto before = captureState(*timeline);

    const auto id = timeline->requestFitToFill(asset, v1, sec(7), c.sourceIn, c.sourceOut, c.fill);
    const auto clip = clipOf(id);
    ASSERT_NE(clip, nullptr);
    // Compared exactly, without a tolerance. That works because the table spells out the same
    // double division, such as 1.0 / (1001.0 / 30000.0), instead of a simplified fraction that
    // might round differently.
    EXPECT_EQ(clip->speed(), c.speed);
    EXPECT_EQ(clip->sourceIn(), c.sourceIn);
    // After the speed change, sourceOut - sourceIn is the length on the timeline, not the amount
    // of source played: 10 s into 5 s ends with the range [0, 5) at speed 2.
    EXPECT_EQ(clip->sourceOut(), c.sourceIn + c.fill);
    EXPECT_EQ(clip->startTime(), sec(7));
    EXPECT_EQ(timeline->duration(), sec(7) + c.fill);
    // The clip is first added at its full source length and then retimed, which makes two entries
    // and two events. The "same length" case is no exception: it records a speed change to 1.0 as
    // well.
    EXPECT_EQ(undoDescriptions(*timeline), (std::vector<std::string>{"Add Clip", "Speed Change"}));
    EXPECT_EQ(recorder.texts(), (std::vector<std::string>{clipAdded(*id, v1), clipResized(*id)}));
    EXPECT_EQ(recorder.undoTopAtEach(), (std::vector<std::string>{"Add Clip", "Speed Change"}));
    const auto after = captureState(*timeline);

    // One undo gives back speed 1 and the source length; the second removes the clip.
    ASSERT_TRUE(timeline->undoManager().undo());
    // Read through the pointer fetched before the undo, so the speed step must change the stored
    // clip in place.
    EXPECT_EQ(clip->speed(), 1.0);
    EXPECT_EQ(clip->sourceOut(), c.sourceOut);
    ASSERT_TRUE(timeline->undoManager().undo());
    EXPECT_TRUE(sameState(before, captureState(*timeline)));
    ASSERT_TRUE(timeline->undoManager().redo());
    ASSERT_TRUE(timeline->undoManager().redo());
    EXPECT_TRUE(sameState(after, captureState(*timeline)));
}

// GoogleTest takes only letters, digits and underscores in these suffixes, so the tests are called
// case0 to case3 instead of using the descriptive names with their spaces and slashes.
INSTANTIATE_TEST_SUITE_P(Examples, FitToFill, ::testing::ValuesIn(fitCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(ThreePointEdit, ReplaceLinesTheSourcePlayheadUpWithTheTimelinePlayhead) {
    const Uuid v1 = addVideoTrack(*timeline);
    const auto old = placeClip(*timeline, v1, sec(10), sec(0), sec(10));
    const auto before = captureState(*timeline);

    // The timeline playhead at 12 is 2 s into the old clip [10, 20), so the source must start 2 s
    // before its own playhead: 100 - 2 = 98. The old length of 10 s then gives 108 as the end, and
    // source time 100 shows at timeline time 12.
    const auto id = timeline->requestReplaceEdit(asset, v1, sec(100), sec(12));
    const auto replacement = clipOf(id);
    ASSERT_NE(replacement, nullptr);
    EXPECT_EQ(timeline->clip(old->id()), nullptr);
    EXPECT_EQ(replacement->startTime(), sec(10));
    EXPECT_EQ(replacement->sourceIn(), sec(98));
    EXPECT_EQ(replacement->sourceOut(), sec(108));
    EXPECT_EQ(replacement->sourceAssetID(), asset);
    EXPECT_EQ(undoDescriptions(*timeline), (std::vector<std::string>{"Delete Clip", "Add Clip"}));
    EXPECT_EQ(recorder.texts(), (std::vector<std::string>{clipRemoved(old->id(), v1), clipAdded(*id, v1)}));
    EXPECT_EQ(recorder.undoTopAtEach(), (std::vector<std::string>{"Delete Clip", "Add Clip"}));

    // The first undo leaves a gap, the second brings the old clip back.
    ASSERT_TRUE(timeline->undoManager().undo());
    // Deleting and adding are separate undo entries, so between the two undos neither the
    // replacement nor the old clip is in the store.
    EXPECT_TRUE(timeline->allClips().empty());
    ASSERT_TRUE(timeline->undoManager().undo());
    EXPECT_TRUE(sameState(before, captureState(*timeline)));
}

TEST_F(ThreePointEdit, RefusalsLeaveEverythingAlone) {
    const Uuid v1 = addVideoTrack(*timeline);
    // Covers [10, 20) with the end left out, so the replace row with its playhead at 20 finds no
    // clip there.
    placeClip(*timeline, v1, sec(10), sec(0), sec(10));
    // This clip covers [0, 5) under a track id the timeline has no track for. The last replace row
    // aims at 2, inside it, so that refusal has to come from the missing track and not from an
    // empty spot.
    const Uuid stray = Uuid::random();
    placeClip(*timeline, stray, sec(0), sec(0), sec(5));  // on no track of the timeline
    // One edit done and undone leaves an entry waiting for redo and an event in the recorder, so
    // the baseline is not a blank history.
    ASSERT_TRUE(timeline->requestAppendAtEnd(asset, v1, sec(0), sec(1)));
    ASSERT_TRUE(timeline->undoManager().undo());
    const auto before = observe(*timeline, recorder);

    // The thirteen requests run while this array is built, before the loop starts. The loop
    // therefore compares the state after the whole batch, and a change made by one request is
    // reported under every name.
    const struct {
        const char* name;
        bool refused;
    } refusals[] = {
        {"append, empty range", !timeline->requestAppendAtEnd(asset, v1, sec(3), sec(3))},
        {"append, negative range", !timeline->requestAppendAtEnd(asset, v1, sec(3), sec(2))},
        {"append, no such track", !timeline->requestAppendAtEnd(asset, Uuid::random(), sec(0), sec(1))},
        {"place on top, empty range", !timeline->requestPlaceOnTop(asset, sec(0), sec(3), sec(3))},
        {"place on top, negative range", !timeline->requestPlaceOnTop(asset, sec(0), sec(3), sec(1))},
        {"place on top, no time", !timeline->requestPlaceOnTop(asset, Rational::invalid(), sec(0), sec(1))},
        {"fit, zero fill", !timeline->requestFitToFill(asset, v1, sec(0), sec(0), sec(5), sec(0))},
        {"fit, negative fill", !timeline->requestFitToFill(asset, v1, sec(0), sec(0), sec(5), sec(-1))},
        {"fit, empty range", !timeline->requestFitToFill(asset, v1, sec(0), sec(5), sec(5), sec(2))},
        {"fit, no such track", !timeline->requestFitToFill(asset, Uuid::random(), sec(0), sec(0), sec(5), sec(2))},
        {"replace, nothing under the playhead", !timeline->requestReplaceEdit(asset, v1, sec(0), sec(5))},
        {"replace, playhead at the clip's end", !timeline->requestReplaceEdit(asset, v1, sec(0), sec(20))},
        {"replace, no such track", !timeline->requestReplaceEdit(asset, stray, sec(0), sec(2))},
    };
    for (const auto& refusal : refusals) {
        EXPECT_TRUE(refusal.refused) << refusal.name;
        EXPECT_TRUE(unchanged(before, observe(*timeline, recorder))) << refusal.name;
    }
}

}  // namespace
