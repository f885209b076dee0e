// The panel's clip edits: trims clamped to one frame, the source and the neighbours; moves that refuse
// to overlap; enabling and disabling as an undoable step.

#include "EditFixtures.h"
#include "EditRecording.h"

#include <gtest/gtest.h>

using namespace TimelineKit;
using namespace TimelineKitTesting;
using CoreMediaPlus::TrimEdge;

namespace {

const Rational frame(1, 24);

struct InteractiveClipEdit : ::testing::Test {
    std::shared_ptr<TimelineModel> timeline = TimelineModel::create();
    Uuid v1 = addVideoTrack(*timeline);
    Uuid v2 = addVideoTrack(*timeline);
};

}  // namespace

// A clip at [10, 16) showing source 2 to 8 of a 10-second file, with neighbours ending at 9 and starting at 20.
TEST_F(InteractiveClipEdit, TrimsStopAtOneFrameTheSourceAndTheNeighbours) {
    const TrimLimits known{frame, sec(10)};
    const TrimLimits unknown{frame, std::nullopt};
    const struct {
        const char* what;
        TrimEdge edge;
        Rational to;
        TrimLimits limits;
        Rational start, end;
    } cases[] = {
        {"trailing within the limits", TrimEdge::trailing, sec(17), known, sec(10), sec(17)},
        {"trailing past the media's end", TrimEdge::trailing, sec(19), known, sec(10), sec(20) - sec(2)},
        {"trailing past the neighbour, length unknown", TrimEdge::trailing, sec(25), unknown, sec(10), sec(20)},
        {"trailing past the leading edge", TrimEdge::trailing, sec(3), known, sec(10), sec(10) + frame},
        {"leading within the limits", TrimEdge::leading, sec(11), known, sec(11), sec(16)},
        {"leading past the trailing edge", TrimEdge::leading, sec(30), known, sec(16) - frame, sec(16)},
        {"leading past the neighbour", TrimEdge::leading, sec(8) + Rational(1, 2), known, sec(9), sec(16)},
        {"leading far back", TrimEdge::leading, sec(2), unknown, sec(9), sec(16)},
    };
    for (const auto& c : cases) {
        const auto model = TimelineModel::create();
        const Uuid track = addVideoTrack(*model);
        placeClip(*model, track, sec(5), sec(0), sec(4));   // [5, 9)
        placeClip(*model, track, sec(20), sec(0), sec(3));  // [20, 23)
        const auto clip = placeClip(*model, track, sec(10), sec(2), sec(8));
        ASSERT_TRUE(model->requestClipTrim(clip->id(), c.edge, c.to, c.limits)) << c.what;
        EXPECT_EQ(clip->startTime(), c.start) << c.what;
        EXPECT_EQ(clip->endTime(), c.end) << c.what;
        EXPECT_EQ(model->undoManager().undoDescription(), "Trim Clip") << c.what;
    }
}

TEST_F(InteractiveClipEdit, TrimsThatWouldNotMoveTheEdgeRecordNothing) {
    const auto clip = placeClip(*timeline, v1, sec(0), sec(0), sec(4));
    const TrimLimits limits{frame, sec(4)};
    EXPECT_FALSE(timeline->requestClipTrim(clip->id(), TrimEdge::trailing, sec(9), limits))
        << "already at the media's end";
    EXPECT_FALSE(timeline->requestClipTrim(clip->id(), TrimEdge::leading, sec(-3), limits)) << "already at its start";
    EXPECT_FALSE(timeline->requestClipTrim(Uuid::random(), TrimEdge::leading, sec(1), limits));
    EXPECT_FALSE(timeline->requestClipTrim(clip->id(), TrimEdge::leading, Rational::invalid(), limits));
    EXPECT_FALSE(timeline->undoManager().canUndo() && timeline->undoManager().undoDescription() == "Trim Clip");
}

TEST_F(InteractiveClipEdit, TrailingTrimsAtOtherSpeedsStopWhereTheSourceEnds) {
    const auto clip = placeClip(*timeline, v1, sec(0), sec(2), sec(4));
    clip->setSpeed(2.0);  // plays source 2 to 6 of an 8-second file: at most 3 seconds of timeline
    ASSERT_TRUE(timeline->requestClipTrim(clip->id(), TrimEdge::trailing, sec(10), {frame, sec(8)}));
    EXPECT_EQ(clip->endTime(), sec(3));
}

TEST_F(InteractiveClipEdit, MovesThatWouldOverlapAreRefused) {
    const auto left = placeClip(*timeline, v1, sec(0), sec(0), sec(5));   // [0, 5)
    const auto right = placeClip(*timeline, v1, sec(8), sec(0), sec(4));  // [8, 12)
    const struct {
        const char* what;
        Uuid track;
        Rational at;
        bool accepted;
    } cases[] = {
        {"over the right clip", v1, sec(7), false},
        {"ending where the right clip starts", v1, sec(3), true},
        {"starting where the right clip ends", v1, sec(12), true},
        {"one tick into the right clip", v1, sec(12) - Rational(1, 600), false},
        {"to the empty track", v2, sec(1), true},
        {"along its own track, over where it was", v2, sec(2), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(timeline->requestClipMoveWithoutOverlap(left->id(), c.track, c.at), c.accepted) << c.what;
    }
    EXPECT_EQ(left->trackID(), v2);
    EXPECT_EQ(left->startTime(), sec(2));
    EXPECT_EQ(right->startTime(), sec(8));
    EXPECT_TRUE(timeline->requestClipMoveWithoutOverlap(right->id(), v1, sec(0))) << "v1 is free now";
    EXPECT_FALSE(timeline->requestClipMoveWithoutOverlap(Uuid::random(), v1, sec(20)));
}

TEST_F(InteractiveClipEdit, EnablingAndDisablingAreUndoableSteps) {
    const auto clip = placeClip(*timeline, v1, sec(0), sec(0), sec(5));
    EXPECT_FALSE(timeline->requestSetClipEnabled(clip->id(), true)) << "already enabled";
    ASSERT_TRUE(timeline->requestSetClipEnabled(clip->id(), false));
    EXPECT_FALSE(clip->isEnabled());
    EXPECT_EQ(timeline->undoManager().undoDescription(), "Disable Clip");
    ASSERT_TRUE(timeline->undoManager().undo());
    EXPECT_TRUE(timeline->clip(clip->id())->isEnabled());
    ASSERT_TRUE(timeline->undoManager().redo());
    EXPECT_FALSE(timeline->clip(clip->id())->isEnabled());
    ASSERT_TRUE(timeline->requestSetClipEnabled(clip->id(), true));
    EXPECT_EQ(timeline->undoManager().undoDescription(), "Enable Clip");
    EXPECT_FALSE(timeline->requestSetClipEnabled(Uuid::random(), false));
}
