// Marker edits: adding and removing markers with undo, and what undo and redo bring back.

#include "RecordedTimeline.h"
#include "TimelineKit/EditsUnderGivenIDs.h"

#include <gtest/gtest.h>

using namespace TimelineKit;
using namespace TimelineKitTesting;

namespace {

using Color = TimelineMarker::Color;

// The marker name is the only argument of add() without a default, so markers added by name alone
// share the time 1/1 and their order cannot come from their times. names() reads the list in
// stored order, which lets a comparison check position as well as content.
struct MarkerEdit : RecordedTimeline {
    Uuid add(const std::string& name, Rational at = Rational(1, 1)) {
        return timeline->requestAddMarker(name, at, MarkerType::standard, Color::blue, "");
    }
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& marker : timeline->markerManager().markers()) result.push_back(marker.name);
        return result;
    }
};

// The marker runs from -5/2 for 3, so it ends at 1/2, past zero, and the timeline's duration is
// still expected to be zero: markers do not lengthen it. A negative time is accepted and kept as
// given.
TEST_F(MarkerEdit, AddKeepsEveryArgumentAndRecordsOneStepWithoutEvent) {
    const Uuid clipID = Uuid::random();
    const Uuid id = timeline->requestAddMarker("Chapter 1", Rational(-5, 2), MarkerType::chapter, Color::pink, "notes",
                                               clipID, Rational(3, 1));
    ASSERT_EQ(timeline->markerManager().markers().size(), 1u);
    const auto& marker = timeline->markerManager().markers()[0];
    EXPECT_EQ(marker.id, id);
    EXPECT_EQ(marker.name, "Chapter 1");
    EXPECT_EQ(marker.time, Rational(-5, 2));
    EXPECT_EQ(marker.duration, Rational(3, 1));
    EXPECT_EQ(marker.markerType, MarkerType::chapter);
    EXPECT_EQ(marker.color, Color::pink);
    EXPECT_EQ(marker.notes, "notes");
    EXPECT_EQ(marker.clipID, clipID);
    EXPECT_EQ(undoDescriptions(*timeline), std::vector<std::string>{"Add Marker"});
    EXPECT_TRUE(recorder.events().empty());
    EXPECT_EQ(timeline->duration(), Rational::zero());
}

TEST_F(MarkerEdit, AddRenameUndoRedoBringsBackTheNameItWasAddedWith) {
    const Uuid id = add("First");
    // The rename goes straight to the marker manager and records no undo step, so the undo that
    // follows takes back the add itself. Redo then puts back the marker as it was first added,
    // under the same id but without the rename.
    timeline->markerManager().updateMarker(id, "Renamed", std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(names(), std::vector<std::string>{"Renamed"});
    ASSERT_TRUE(timeline->undoManager().undo());
    EXPECT_TRUE(names().empty());
    ASSERT_TRUE(timeline->undoManager().redo());
    EXPECT_EQ(names(), std::vector<std::string>{"First"});
    EXPECT_EQ(timeline->markerManager().markers()[0].id, id);
}

TEST_F(MarkerEdit, AddUnderAGivenIdRefusesAnIdInUseAndComesBackAfterItsUndo) {
    const Uuid chosen = Uuid::random();
    ASSERT_EQ(requestAddMarker(*timeline, chosen, "Intro", Rational(2, 1), MarkerType::standard, Color::red, "n"),
              chosen);
    ASSERT_EQ(timeline->markerManager().markers().size(), 1u);
    EXPECT_EQ(timeline->markerManager().markers()[0].color, Color::red);
    EXPECT_EQ(timeline->markerManager().markers()[0].notes, "n");
    // The id is still in use, so the call must return an empty result and leave both the list and
    // the undo history as they were.
    EXPECT_FALSE(requestAddMarker(*timeline, chosen, "Again", Rational(3, 1), MarkerType::standard, Color::blue, ""));
    EXPECT_EQ(names(), std::vector<std::string>{"Intro"});
    EXPECT_EQ(undoDescriptions(*timeline), std::vector<std::string>{"Add Marker"});

    ASSERT_TRUE(timeline->undoManager().undo());
    // Undoing the add took the marker out of the list, which frees its id for a new add.
    EXPECT_EQ(requestAddMarker(*timeline, chosen, "Intro", Rational(2, 1), MarkerType::standard, Color::red, ""),
              chosen);
    EXPECT_EQ(timeline->markerManager().markers()[0].id, chosen);
}

TEST_F(MarkerEdit, RemovingTheMiddleOfThreeAndUndoingRestoresItsPlace) {
    add("A");
    const Uuid b = add("B");
    add("C");
    // This in-place change records no undo step. It makes the marker differ from what add()
    // created, so the undo of the removal can be seen to restore the latest contents and not the
    // original ones.
    timeline->markerManager().updateMarker(b, std::nullopt, Color::red, "changed", std::nullopt);
    // The id is passed as a reference into the marker list, which the removal rewrites.
    ASSERT_TRUE(timeline->requestRemoveMarker(timeline->markerManager().markers()[1].id));
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(undoDescriptions(*timeline).back(), "Remove Marker");

    // All three markers have the same time, so B can return between A and C only if the removal
    // remembered its index.
    ASSERT_TRUE(timeline->undoManager().undo());
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C"}));
    // The marker comes back as it was removed, with its in-place changes.
    EXPECT_EQ(timeline->markerManager().markers()[1].color, Color::red);
    EXPECT_EQ(timeline->markerManager().markers()[1].notes, "changed");

    ASSERT_TRUE(timeline->undoManager().redo());
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "C"}));
    EXPECT_TRUE(recorder.events().empty());
}

TEST_F(MarkerEdit, RemovingAnUnknownMarkerChangesNothing) {
    add("A");
    // Undoing the add leaves an empty list with a step that can be redone, and the refused removal
    // is compared against that state.
    ASSERT_TRUE(timeline->undoManager().undo());
    const Observation before = observe(*timeline, recorder);
    EXPECT_FALSE(timeline->requestRemoveMarker(Uuid::random()));
    EXPECT_TRUE(unchanged(before, observe(*timeline, recorder)));
}

}  // namespace
