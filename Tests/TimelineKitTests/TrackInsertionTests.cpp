// Track insertion and removal: names, positions and events of insertions, removal with the track's
// clips, and what undo brings back.

#include "EditFixtures.h"
#include "RecordedTimeline.h"
#include "TimelineKit/EditsUnderGivenIDs.h"

#include <gtest/gtest.h>

using namespace TimelineKit;
using namespace TimelineKitTesting;
using CoreMediaPlus::TrackType;

namespace {

// Reads the names in list order, so one comparison checks both what a track is called and where it
// stands.
struct TrackEdit : RecordedTimeline {
    std::vector<std::string> videoNames() const { return namesOf(timeline->videoTracks()); }
    std::vector<std::string> audioNames() const { return namesOf(timeline->audioTracks()); }
};

TEST_F(TrackEdit, InsertionNamesAndPlacesTracks) {
    // The steps run on one timeline, each building on the lists the one before left, so a row
    // can't be moved or dropped without changing the rows after it.
    const struct {
        std::int64_t at;
        TrackType type;
        std::vector<std::string> videoAfter;
        std::vector<std::string> audioAfter;
    } steps[] = {
        {0, TrackType::video, {"V1"}, {}},
        {0, TrackType::audio, {"V1"}, {"A1"}},
        {5, TrackType::video, {"V1", "V2"}, {"A1"}},        // past the end: appended
        {0, TrackType::video, {"V3", "V1", "V2"}, {"A1"}},  // first, still named by the count
        {1, TrackType::audio, {"V3", "V1", "V2"}, {"A1", "A2"}},
        {-3, TrackType::audio, {"V3", "V1", "V2"}, {"A3", "A1", "A2"}},  // a negative index counts as 0
    };
    std::vector<std::string> expectedEvents;
    for (const auto& step : steps) {
        const auto id = timeline->requestTrackInsert(step.at, step.type);
        ASSERT_TRUE(id);
        EXPECT_EQ(videoNames(), step.videoAfter);
        EXPECT_EQ(audioNames(), step.audioAfter);
        expectedEvents.push_back(trackAdded(*id, step.type, step.at));
    }
    EXPECT_EQ(recorder.texts(), expectedEvents) << "the index as passed, not as clamped";
    // One text per event, and it is Add Track from the first one on, so the step has to be on the
    // undo stack by the time the event arrives.
    EXPECT_EQ(recorder.undoTopAtEach(), std::vector<std::string>(std::size(steps), "Add Track"));
    // The last step put A3 in front, so this is a track as insertion leaves it, with no setting
    // written since.
    const auto& fresh = *timeline->audioTracks().front();
    EXPECT_FALSE(fresh.isMuted() || fresh.isLocked() || fresh.isSolo());
    EXPECT_EQ(fresh.volume(), 1.0);
    EXPECT_EQ(fresh.pan(), 0.0);
}

TEST_F(TrackEdit, InsertionUndoAndRedoKeepIdAndName) {
    addVideoTrack(*timeline);
    const auto before = captureState(*timeline);
    const auto id = timeline->requestTrackInsert(0, TrackType::video);
    ASSERT_TRUE(id);
    // Kept for the last check: captures compare values and can't tell a rebuilt track from the
    // earlier object.
    const auto inserted = timeline->videoTracks().front();
    const auto after = captureState(*timeline);
    // Has to end with the insertion redone, since the lines below look for the track at the front
    // again.
    expectUndoRedo(*timeline, before, after);
    EXPECT_EQ(timeline->videoTracks().front()->id(), *id);
    EXPECT_NE(timeline->videoTracks().front(), inserted) << "a new object with the same id and name";
}

TEST_F(TrackEdit, RemovalTakesTheClipsAlongAndUndoRestoresAll) {
    const Uuid v1 = addVideoTrack(*timeline);
    const Uuid v2 = addVideoTrack(*timeline);
    const Uuid a1 = addAudioTrack(*timeline);
    placeClip(*timeline, v1, sec(0), sec(0), sec(3));
    // The clips cover 0 to 4, 5 to 9 and 9 to 13, and the middle one is disabled. With the muted
    // track, this gives undo settings to restore that differ from a fresh track's and clip's.
    for (const int start : {0, 5, 9}) placeClip(*timeline, v2, sec(start), sec(0), sec(4))->setEnabled(start != 5);
    timeline->videoTracks()[1]->setMuted(true);
    const auto before = captureState(*timeline);

    ASSERT_TRUE(timeline->requestTrackRemove(v2));
    EXPECT_EQ(timeline->videoTracks().size(), 1u);
    EXPECT_EQ(timeline->allClips().size(), 1u);
    // The removed track's last clip ended at 13; the clip left on the other track ends at 3.
    EXPECT_EQ(timeline->duration(), sec(3));
    // Three clips go with the track, yet the history gains one step and the recorder one event.
    // The exact lists also show that the setup above left no step of its own.
    EXPECT_EQ(undoDescriptions(*timeline), std::vector<std::string>{"Remove Track"});
    EXPECT_EQ(recorder.texts(), std::vector<std::string>{"trackRemoved " + v2.string()});
    EXPECT_EQ(recorder.undoTopAtEach(), std::vector<std::string>{"Remove Track"});
    // Undo puts the track back at its index with its settings and its clips as they were.
    expectUndoRedo(*timeline, before, captureState(*timeline));
    // The check before this left the removal redone, so it is undone once more to look at the
    // track's place.
    ASSERT_TRUE(timeline->undoManager().undo());
    EXPECT_EQ(timeline->videoTracks()[1]->id(), v2);

    ASSERT_TRUE(timeline->requestTrackRemove(a1));
    EXPECT_TRUE(timeline->audioTracks().empty());
}

TEST_F(TrackEdit, UndoOfARemovalAppendsWhenTheListGotShorter) {
    addVideoTrack(*timeline);
    const Uuid v2 = addVideoTrack(*timeline);
    ASSERT_TRUE(timeline->requestTrackRemove(v2));
    timeline->setVideoTracks({});  // the list shrinks behind the history's back
    ASSERT_TRUE(timeline->undoManager().undo());
    ASSERT_EQ(timeline->videoTracks().size(), 1u);
    // The track was removed from index 1, but the list is now empty, so it comes back at 0.
    EXPECT_EQ(timeline->videoTracks()[0]->id(), v2);
}

TEST_F(TrackEdit, InsertionUnderAGivenIdIsOneStepAndRefusesAnIdInUse) {
    const Uuid chosen = Uuid::random();
    ASSERT_EQ(requestTrackInsert(*timeline, 0, TrackType::audio, chosen), chosen);
    EXPECT_TRUE(hasTrack(*timeline, chosen));
    EXPECT_EQ(audioNames(), std::vector<std::string>{"A1"});
    EXPECT_EQ(recorder.texts(), std::vector<std::string>{trackAdded(chosen, TrackType::audio, 0)});
    EXPECT_EQ(undoDescriptions(*timeline), std::vector<std::string>{"Add Track"});

    const auto subtitle = timeline->requestAddSubtitleTrack("Captions");
    // Counted after the subtitle track is added, so the refused calls below are measured against a
    // history that includes it.
    const auto steps = timeline->undoManager().undoStack().size();
    // The id belongs to an audio track and the request is for video: an id has to be free across
    // the lists, not just within its own.
    EXPECT_FALSE(requestTrackInsert(*timeline, 0, TrackType::video, chosen));
    EXPECT_FALSE(requestTrackInsert(*timeline, 0, TrackType::video, subtitle)) << "a subtitle track's id is in use too";
    // The id is fresh here, so the track type alone causes the refusal.
    EXPECT_FALSE(requestTrackInsert(*timeline, 0, TrackType::subtitle, Uuid::random()));
    EXPECT_TRUE(timeline->videoTracks().empty());
    EXPECT_EQ(timeline->undoManager().undoStack().size(), steps);

    // An undo frees the id: the same add brings back the very track.
    ASSERT_TRUE(timeline->undoManager().undo());
    // The first undo takes back the subtitle track, which was added last; this one takes back the
    // audio track and so frees its id.
    ASSERT_TRUE(timeline->undoManager().undo());
    EXPECT_FALSE(hasTrack(*timeline, chosen));
    EXPECT_EQ(requestTrackInsert(*timeline, 0, TrackType::audio, chosen), chosen);
}

TEST_F(TrackEdit, RefusalsLeaveEverythingAlone) {
    addVideoTrack(*timeline);
    const Uuid subtitles = Uuid::random();
    timeline->setSubtitleTracks({SubtitleTrackModel::create(subtitles, "S1")});
    placeClip(*timeline, subtitles, sec(0), sec(0), sec(2));
    ASSERT_TRUE(timeline->requestTrackInsert(1, TrackType::audio));
    // The undone insertion leaves a step to redo, so the refusals are tried with history on both
    // sides.
    ASSERT_TRUE(timeline->undoManager().undo());
    const auto before = observe(*timeline, recorder);

    EXPECT_FALSE(timeline->requestTrackInsert(0, TrackType::subtitle));
    // Each refusal is compared with the same starting observation, right after the call, so a
    // change is pinned to the request that made it.
    EXPECT_TRUE(unchanged(before, observe(*timeline, recorder)));
    EXPECT_FALSE(timeline->requestTrackRemove(subtitles));
    EXPECT_TRUE(unchanged(before, observe(*timeline, recorder)));
    EXPECT_FALSE(timeline->requestTrackRemove(Uuid::random()));
    EXPECT_TRUE(unchanged(before, observe(*timeline, recorder)));
    // The perform calls are made directly here, so they have to turn a subtitle track down
    // themselves, without a request call in front of them.
    EXPECT_FALSE(timeline->performTrackInsert(Uuid::random(), "S2", TrackType::subtitle, 0));
    EXPECT_FALSE(timeline->performTrackRemove(subtitles, TrackType::subtitle));
    EXPECT_TRUE(unchanged(before, observe(*timeline, recorder)));
}

}  // namespace
