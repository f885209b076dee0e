// Multicam clips: creation with its placeholder and event, angle switches from a time on or from the
// start, their refusals, and undo and redo of both.

#include "EditFixtures.h"
#include "RecordedTimeline.h"

#include <gtest/gtest.h>

using namespace TimelineKit;
using namespace TimelineKitTesting;

namespace {

// Each angle gets its own random ids and the same range of 0 to 60 seconds, so the angles of one
// call differ only in ids and name.
std::vector<MulticamAngle> anglesNamed(std::initializer_list<const char*> names) {
    std::vector<MulticamAngle> angles;
    for (const char* name : names) angles.emplace_back(Uuid::random(), name, Uuid::random(), sec(0), sec(60));
    return angles;
}

/// "time→index" for each switch, e.g. "2/1→1 5/2→0".
std::string switchesOf(const MulticamClipModel& multicam) {
    std::string text;
    // The separating space goes before each entry except the first, so an empty switch list gives
    // an empty string.
    for (const auto& s : multicam.angleSwitches())
        text += (text.empty() ? "" : " ") + s.time.description() + "→" + std::to_string(s.angleIndex);
    return text;
}

// The base class is constructed before v1, so the timeline already exists when the track is added.
// The tests expect this track to leave nothing in the undo history or among the recorded events.
struct MulticamEdit : RecordedTimeline {
    Uuid v1 = addVideoTrack(*timeline);
};

TEST_F(MulticamEdit, CreationRefusals) {
    // Each row breaks one condition and keeps the rest valid. In the last row the start is the
    // largest 64-bit integer, so adding one second gives an end that cannot be represented,
    // although start and duration are both valid by themselves.
    const struct {
        const char* what;
        std::vector<MulticamAngle> angles;
        Rational at, duration;
    } cases[] = {
        {"no angles", {}, sec(0), sec(10)},
        {"zero duration", anglesNamed({"A"}), sec(0), sec(0)},
        {"negative duration", anglesNamed({"A"}), sec(0), sec(-1)},
        {"invalid duration", anglesNamed({"A"}), sec(0), Rational(0, 0)},
        {"end past the range of times", anglesNamed({"A"}), Rational(INT64_MAX, 1), sec(1)},
    };
    for (const auto& c : cases) {
        // The observation is taken anew for each row, so a refusal that changed something is
        // reported under its own row.
        const auto before = observe(*timeline, recorder);
        EXPECT_FALSE(timeline->requestCreateMulticamClip(c.angles, v1, c.at, c.duration)) << c.what;
        EXPECT_TRUE(unchanged(before, observe(*timeline, recorder))) << c.what;
    }
}

TEST_F(MulticamEdit, CreationAddsThePlaceholder) {
    const auto before = captureState(*timeline);
    const auto angles = anglesNamed({"Wide", "Close", "Side"});
    const auto multicamID = timeline->requestCreateMulticamClip(angles, v1, sec(4), sec(10));
    ASSERT_TRUE(multicamID);
    const auto placed = timeline->clipsOnTrack(v1);
    ASSERT_EQ(placed.size(), 1u);
    const auto& placeholder = *placed.front();
    // The placeholder is an ordinary clip whose source asset id is the multicam's id; this is the
    // link from the clip to its model. Its source range starts at 0 whatever its place on the
    // timeline, and 4 + 10 gives the timeline's duration of 14.
    EXPECT_EQ(placeholder.sourceAssetID(), *multicamID);
    EXPECT_EQ(placeholder.startTime(), sec(4));
    EXPECT_EQ(placeholder.sourceIn(), sec(0));
    EXPECT_EQ(placeholder.sourceOut(), sec(10));
    EXPECT_EQ(timeline->duration(), sec(14));
    EXPECT_TRUE(timeline->isMulticamClip(placeholder.id()));
    // The question is asked of clip ids. The multicam's own id names no clip, so the answer is
    // false.
    EXPECT_FALSE(timeline->isMulticamClip(*multicamID));

    const auto multicam = timeline->multicamModel(placeholder.id());
    ASSERT_TRUE(multicam);
    EXPECT_EQ(multicam->name(), "Multicam");
    EXPECT_EQ(multicam->angles().size(), 3u);
    // Without switches the first angle is in effect at each time tried, including times below zero
    // and beyond the clip's length of 10.
    for (const auto t : {-5, 0, 4, 13, 100}) EXPECT_EQ(multicam->angleIndex(sec(t)), 0) << t;
    EXPECT_EQ(undoDescriptions(*timeline), std::vector<std::string>{"Create Multicam Clip"});
    EXPECT_EQ(recorder.texts(), std::vector<std::string>{clipAdded(placeholder.id(), v1)});
    // The undo step must already be on the stack when the event is published, so a listener that
    // reads the history sees the creation in it.
    EXPECT_EQ(recorder.undoTopAtEach(), std::vector<std::string>{"Create Multicam Clip"});

    // The snapshots from before and after the creation are the two states that undo and redo have
    // to reproduce.
    const auto after = captureState(*timeline);
    expectUndoRedo(*timeline, before, after);
    EXPECT_EQ(timeline->multicamModel(placeholder.id()), multicam) << "redo brings back the same model";
}

TEST_F(MulticamEdit, SwitchRefusals) {
    const auto multicamID = timeline->requestCreateMulticamClip(anglesNamed({"A", "B", "C"}), v1, sec(0), sec(10));
    const Uuid placeholderID = timeline->clipsOnTrack(v1).front()->id();
    // Placed at 20, clear of the multicam placeholder that covers 0 to 10, so that a clip with an
    // ordinary source is there to be refused.
    const Uuid plainClip = placeClip(*timeline, v1, sec(20), sec(0), sec(2))->id();
    // With three angles the valid indices are 0 to 2, so 3 is the first one too high. A negative
    // index is tried both with and without a time, because a switch with a time edits the switch
    // list while one without sets the active angle.
    const struct {
        const char* what;
        Uuid clipID;
        std::int64_t index;
        std::optional<Rational> at;
    } cases[] = {
        {"index -1", placeholderID, -1, std::nullopt},
        {"index -1 at a time", placeholderID, -1, sec(2)},
        {"index equal to the number of angles", placeholderID, 3, sec(2)},
        {"a plain clip", plainClip, 0, sec(2)},
        {"the multicam id instead of a clip id", *multicamID, 0, std::nullopt},
        {"an unknown clip", Uuid::random(), 0, sec(2)},
        {"an invalid time", placeholderID, 1, Rational(0, 0)},
    };
    for (const auto& c : cases) {
        const auto before = observe(*timeline, recorder);
        EXPECT_FALSE(timeline->requestSwitchAngle(c.clipID, c.index, c.at)) << c.what;
        EXPECT_TRUE(unchanged(before, observe(*timeline, recorder))) << c.what;
    }
}

TEST_F(MulticamEdit, SwitchesAndTheirUndo) {
    // Each row is one switch on the same multicam, then checked, undone, checked and redone.
    const struct {
        std::optional<Rational> at;
        std::int64_t index;
        std::string switchesAfter;
        std::int64_t activeAfter;
        std::vector<std::pair<Rational, std::int64_t>> angleAt;  // angleIndex(at:) after the switch
    } rows[] = {
        {sec(2), 1, "2/1→1", 0, {{Rational(199, 100), 0}, {sec(2), 1}, {sec(50), 1}}},
        {sec(5), 2, "2/1→1 5/1→2", 0, {{sec(4), 1}, {sec(5), 2}}},
        {sec(5), 0, "2/1→1 5/1→0", 0, {{sec(5), 0}}},  // replaces the switch at 5
        {sec(3), 2, "2/1→1 3/1→2 5/1→0", 0, {{sec(3), 2}, {sec(4), 2}}},
        {Rational(4, 2), 0, "2/1→0 3/1→2 5/1→0", 0, {{sec(2), 0}}},             // 4/2 is the time 2
        {std::nullopt, 1, "2/1→0 3/1→2 5/1→0", 1, {{sec(1), 1}, {sec(2), 0}}},  // before the first switch
    };
    timeline->requestCreateMulticamClip(anglesNamed({"A", "B", "C"}), v1, sec(0), sec(10));
    const Uuid placeholderID = timeline->clipsOnTrack(v1).front()->id();
    // This one model is read through the whole loop, so undo and redo must change it in place;
    // swapping in another model would leave these checks reading old values.
    const auto multicam = timeline->multicamModel(placeholderID);
    // Drops the event of the creation, so that the final check for no events speaks only of the
    // switches.
    recorder.clear();
    std::vector<std::string> history{"Create Multicam Clip"};
    for (const auto& row : rows) {
        const std::string before = switchesOf(*multicam);
        const std::int64_t activeBefore = multicam->activeAngleIndex();
        const auto stateBefore = captureState(*timeline);
        ASSERT_TRUE(timeline->requestSwitchAngle(placeholderID, row.index, row.at)) << row.switchesAfter;
        history.push_back("Switch Angle");
        EXPECT_EQ(undoDescriptions(*timeline), history);
        EXPECT_EQ(switchesOf(*multicam), row.switchesAfter);
        EXPECT_EQ(multicam->activeAngleIndex(), row.activeAfter);
        for (const auto& [time, index] : row.angleAt)
            EXPECT_EQ(multicam->angleIndex(time), index) << row.switchesAfter << " at " << time.description();

        const auto stateAfter = captureState(*timeline);
        // Undo followed by redo ends where the row's switch left off, which is what the next row
        // and the growing history list need.
        ASSERT_TRUE(timeline->undoManager().undo());
        EXPECT_EQ(switchesOf(*multicam), before) << "undo restores the whole list, replaced switches included";
        EXPECT_EQ(multicam->activeAngleIndex(), activeBefore);
        EXPECT_TRUE(sameState(stateBefore, captureState(*timeline)));
        ASSERT_TRUE(timeline->undoManager().redo());
        EXPECT_TRUE(sameState(stateAfter, captureState(*timeline)));
    }
    EXPECT_TRUE(recorder.texts().empty()) << "switches publish no event";
}

// Angle 0 is active from the start, so the request changes no value. It still succeeds and adds an
// undo step, but the model's change signal stays silent, both now and when the step is undone.
TEST_F(MulticamEdit, SwitchingToTheActiveAngleRecordsButAnnouncesNothing) {
    timeline->requestCreateMulticamClip(anglesNamed({"A", "B"}), v1, sec(0), sec(10));
    const Uuid placeholderID = timeline->clipsOnTrack(v1).front()->id();
    const auto multicam = timeline->multicamModel(placeholderID);
    int announcements = 0;
    const ScopedConnection watch = multicam->changed().connect([&](MulticamClipModel::Property) { ++announcements; });
    ASSERT_TRUE(timeline->requestSwitchAngle(placeholderID, 0, std::nullopt));
    EXPECT_EQ(undoDescriptions(*timeline).back(), "Switch Angle");
    EXPECT_EQ(announcements, 0);
    ASSERT_TRUE(timeline->undoManager().undo());
    EXPECT_EQ(announcements, 0);
}

TEST_F(MulticamEdit, DeletingThePlaceholderKeepsTheModel) {
    const auto multicamID = timeline->requestCreateMulticamClip(anglesNamed({"A", "B"}), v1, sec(0), sec(10));
    const Uuid placeholderID = timeline->clipsOnTrack(v1).front()->id();
    ASSERT_TRUE(timeline->requestClipDelete(placeholderID));
    // Deleting the placeholder removes only the clip; the model stays in the table under its id.
    // Switching needs the clip, so it is refused until the clip is back.
    EXPECT_TRUE(timeline->multicamClips().contains(*multicamID));
    EXPECT_FALSE(timeline->isMulticamClip(placeholderID));
    EXPECT_FALSE(timeline->requestSwitchAngle(placeholderID, 1, sec(1)));
    // The refused switch recorded no step, so this undo takes back the deletion. The placeholder
    // returns with its old id and finds the kept model again.
    ASSERT_TRUE(timeline->undoManager().undo());
    EXPECT_TRUE(timeline->requestSwitchAngle(placeholderID, 1, sec(1)));
}

}  // namespace
