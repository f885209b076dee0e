// Subtitle edits: tracks and cues added and removed with undo. Cue steps find their track by id when
// they run, so after a track removal was undone they act on the track the user sees.

#include "RecordedTimeline.h"

#include <gtest/gtest.h>

using namespace TimelineKit;
using namespace TimelineKitTesting;

namespace {

// Fixture with short access to subtitle tracks by position. track() asks the timeline anew on each
// call, which matters because undoing a removal puts a new track object in the list; a pointer
// kept from before would show the old one.
struct SubtitleEdit : RecordedTimeline {
    std::optional<Uuid> addCue(const Uuid& track, const std::string& text, Rational start, Rational end) {
        return timeline->requestAddSubtitleCue(track, text, start, end, SubtitleStyle::defaultStyle());
    }
    std::shared_ptr<SubtitleTrackModel> track(std::size_t index) const { return timeline->subtitleTracks().at(index); }
    std::vector<std::string> cueTexts(std::size_t trackIndex) const {
        std::vector<std::string> texts;
        for (const auto& cue : track(trackIndex)->cues()) texts.push_back(cue.text);
        return texts;
    }
    std::vector<std::string> trackNames() const { return namesOf(timeline->subtitleTracks()); }
};

// The four requests leave four steps in the order they were made. Subtitles do not count towards
// the length of the timeline either: the duration is zero although a cue ended at 2 s.
TEST_F(SubtitleEdit, EachRequestRecordsOneStepAndSendsNoEvent) {
    const Uuid trackID = timeline->requestAddSubtitleTrack("Subtitles");
    const auto cueID = addCue(trackID, "Hello", Rational(1, 1), Rational(2, 1));
    ASSERT_TRUE(cueID);
    // Refers into the track's cue list, so it is read only before the removal below.
    const auto& cue = track(0)->cues().at(0);
    EXPECT_EQ(cue.id, *cueID);
    EXPECT_EQ(cue.text, "Hello");
    EXPECT_EQ(cue.startTime, Rational(1, 1));
    EXPECT_EQ(cue.endTime, Rational(2, 1));
    ASSERT_TRUE(timeline->requestRemoveSubtitleCue(trackID, *cueID));
    ASSERT_TRUE(timeline->requestRemoveSubtitleTrack(trackID));
    EXPECT_EQ(undoDescriptions(*timeline), (std::vector<std::string>{"Add Subtitle Track", "Add Subtitle",
                                                                     "Remove Subtitle", "Remove Subtitle Track"}));
    EXPECT_TRUE(recorder.events().empty());
    EXPECT_EQ(timeline->duration(), Rational::zero());
}

// The undone add also makes cueID an id that trackID once held. The second refusal therefore comes
// from looking up the cue in a known track, and the third, with the same cue id, from looking up
// the track.
TEST_F(SubtitleEdit, RefusalsChangeNothing) {
    const Uuid trackID = timeline->requestAddSubtitleTrack("Subtitles");
    const auto cueID = addCue(trackID, "Hello", Rational(1, 1), Rational(2, 1));
    ASSERT_TRUE(timeline->undoManager().undo());  // leave a redo step that a refusal must keep
    const Observation before = observe(*timeline, recorder);
    EXPECT_FALSE(addCue(Uuid::random(), "x", Rational(0, 1), Rational(1, 1)));
    EXPECT_FALSE(timeline->requestRemoveSubtitleCue(trackID, *cueID));         // the cue is not there now
    EXPECT_FALSE(timeline->requestRemoveSubtitleCue(Uuid::random(), *cueID));  // unknown track
    EXPECT_FALSE(timeline->requestRemoveSubtitleTrack(Uuid::random()));
    EXPECT_TRUE(unchanged(before, observe(*timeline, recorder)));
}

// The two cue steps were recorded while the first track object was in the list. If they held on to
// that object, the undo below would change it unseen and the visible track would keep both cues.
TEST_F(SubtitleEdit, CueUndoAfterAnUndoneTrackRemovalActsOnTheVisibleTrack) {
    const Uuid trackID = timeline->requestAddSubtitleTrack("Subtitles");
    const auto first = addCue(trackID, "first", Rational(0, 1), Rational(1, 1));
    const auto second = addCue(trackID, "second", Rational(1, 1), Rational(2, 1));
    ASSERT_TRUE(first && second);
    // Holding the old object keeps its memory in use, so the restored track cannot get the same
    // address and the inequality below is meaningful.
    const auto removedObject = track(0);
    ASSERT_TRUE(timeline->requestRemoveSubtitleTrack(trackID));
    EXPECT_TRUE(timeline->subtitleTracks().empty());

    ASSERT_TRUE(timeline->undoManager().undo());  // the track is back, as a new object
    ASSERT_EQ(timeline->subtitleTracks().size(), 1u);
    EXPECT_NE(track(0), removedObject);
    EXPECT_EQ(cueTexts(0), (std::vector<std::string>{"first", "second"}));

    ASSERT_TRUE(timeline->undoManager().undo());  // "Add Subtitle" of the second cue
    EXPECT_EQ(cueTexts(0), std::vector<std::string>{"first"});
    // Redo takes back the latest undo only: the second cue returns, while the track removal undone
    // before it stays undone.
    ASSERT_TRUE(timeline->undoManager().redo());
    EXPECT_EQ(cueTexts(0), (std::vector<std::string>{"first", "second"}));

    // A cue removal recorded on the restored track is also undone there.
    ASSERT_TRUE(timeline->requestRemoveSubtitleCue(trackID, *first));
    EXPECT_EQ(cueTexts(0), std::vector<std::string>{"second"});
    ASSERT_TRUE(timeline->undoManager().undo());
    EXPECT_EQ(cueTexts(0), (std::vector<std::string>{"first", "second"}));
}

// A covers 0 to 4 s and B 1 to 3 s, so both contain the time 2 s and the one stored first is
// found. Were A put back at the end of the list, the lookup at 2 s would give B.
TEST_F(SubtitleEdit, UndoingACueRemovalPutsItBackInItsPlace) {
    const Uuid trackID = timeline->requestAddSubtitleTrack("Subtitles");
    const auto a = addCue(trackID, "A", Rational(0, 1), Rational(4, 1));
    addCue(trackID, "B", Rational(1, 1), Rational(3, 1));
    ASSERT_EQ(track(0)->cues()[0].id, *a);
    // The id is passed as a reference into the cue list, which the removal rewrites.
    ASSERT_TRUE(timeline->requestRemoveSubtitleCue(trackID, track(0)->cues()[0].id));
    EXPECT_EQ(track(0)->cue(Rational(2, 1))->text, "B");
    ASSERT_TRUE(timeline->undoManager().undo());
    EXPECT_EQ(cueTexts(0), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(track(0)->cue(Rational(2, 1))->text, "A");
}

// The first of three tracks is removed, so a restore that merely appended it would give the order
// Two, Three, One.
TEST_F(SubtitleEdit, UndoingATrackRemovalRestoresItsPlaceNameFlagsAndCues) {
    const Uuid first = timeline->requestAddSubtitleTrack("One");
    timeline->requestAddSubtitleTrack("Two");
    timeline->requestAddSubtitleTrack("Three");
    addCue(first, "cue", Rational(0, 1), Rational(1, 1));
    // The flags are set on the track directly and differ from their defaults, so they survive only
    // if the removal step saves them with the name and the cues.
    track(0)->setMuted(true);
    track(0)->setLocked(true);
    ASSERT_TRUE(timeline->requestRemoveSubtitleTrack(first));
    EXPECT_EQ(trackNames(), (std::vector<std::string>{"Two", "Three"}));
    ASSERT_TRUE(timeline->undoManager().undo());
    EXPECT_EQ(trackNames(), (std::vector<std::string>{"One", "Two", "Three"}));
    EXPECT_EQ(track(0)->id(), first);
    EXPECT_TRUE(track(0)->isMuted());
    EXPECT_TRUE(track(0)->isLocked());
    EXPECT_EQ(cueTexts(0), std::vector<std::string>{"cue"});
}

// The removed track was at index 2, but only one track is left when the undo runs. Inserting at
// the old index would go past the end of the list, so the track goes last.
TEST_F(SubtitleEdit, UndoingATrackRemovalAppendsWhenTheListGotShorter) {
    timeline->requestAddSubtitleTrack("One");
    timeline->requestAddSubtitleTrack("Two");
    const Uuid third = timeline->requestAddSubtitleTrack("Three");
    ASSERT_TRUE(timeline->requestRemoveSubtitleTrack(third));
    // Replaces the list without recording a step; the undo that follows still meets the track
    // removal.
    timeline->setSubtitleTracks({track(0)});
    ASSERT_TRUE(timeline->undoManager().undo());
    EXPECT_EQ(trackNames(), (std::vector<std::string>{"One", "Three"}));
}

// Redo must reuse the id and not make a new one, since cue steps find their track by it and
// callers may still hold the one the request returned.
TEST_F(SubtitleEdit, AddTrackUndoRedoBringsBackTheSameIdLast) {
    timeline->requestAddSubtitleTrack("One");
    const Uuid added = timeline->requestAddSubtitleTrack("Two");
    ASSERT_TRUE(timeline->undoManager().undo());
    EXPECT_EQ(trackNames(), std::vector<std::string>{"One"});
    ASSERT_TRUE(timeline->undoManager().redo());
    EXPECT_EQ(trackNames(), (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(track(1)->id(), added);
    EXPECT_TRUE(track(1)->cues().empty());
}

}  // namespace
