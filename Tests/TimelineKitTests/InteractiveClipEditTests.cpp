// The panel's clip edits: where trims stop (one frame, the source, the neighbours); which moves would overlap;
// enabling and disabling as an undoable step.

#include "EditFixtures.h"
#include "EditRecording.h"
#include "TimelineKit/TrimLimits.h"

#include <gtest/gtest.h>

using namespace TimelineKit;
using namespace TimelineKitTesting;
using CoreMediaPlus::TrimEdge;

namespace {

// The shortest length a trim may leave in these tests, and so the distance kept from the opposite
// edge.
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
    // With no source length, a trailing trim is held back by the next clip alone: asking for 25
    // gives 20.
    const TrimLimits unknown{frame, std::nullopt};
    // Where two limits apply, the nearer one wins. From source 2, a 10-second file lasts until 10
    // + 8 = 18, before the neighbour at 20. To the left the source would allow going back to 8,
    // but the neighbour ends at 9. Crossing the opposite edge leaves one frame: 10 + 1/24 or 16 -
    // 1/24.
    const struct {
        const char* what;
        TrimEdge edge;
        Rational to;
        TrimLimits limits;
        Rational edgeAt;
    } cases[] = {
        {"trailing within the limits", TrimEdge::trailing, sec(17), known, sec(17)},
        {"trailing past the media's end", TrimEdge::trailing, sec(19), known, sec(20) - sec(2)},
        {"trailing past the neighbour, length unknown", TrimEdge::trailing, sec(25), unknown, sec(20)},
        {"trailing past the leading edge", TrimEdge::trailing, sec(3), known, sec(10) + frame},
        {"leading within the limits", TrimEdge::leading, sec(11), known, sec(11)},
        {"leading past the trailing edge", TrimEdge::leading, sec(30), known, sec(16) - frame},
        {"leading past the neighbour", TrimEdge::leading, sec(8) + Rational(1, 2), known, sec(9)},
        {"leading far back", TrimEdge::leading, sec(2), unknown, sec(9)},
    };
    placeClip(*timeline, v1, sec(5), sec(0), sec(4));   // [5, 9)
    placeClip(*timeline, v1, sec(20), sec(0), sec(3));  // [20, 23)
    const auto clip = placeClip(*timeline, v1, sec(10), sec(2), sec(8));
    // The targets are computed but no trim is applied, so each row starts from the same clip at
    // [10, 16).
    for (const auto& c : cases) {
        EXPECT_EQ(clampedTrimTarget(*timeline, clip->id(), c.edge, c.to, c.limits), c.edgeAt) << c.what;
    }
}

// A clip with no room left gets its present edge back, which differs from having no answer.
// `nullopt` is for requests that cannot be worked out: an unknown clip, an invalid time, or a
// shortest length of zero.
TEST_F(InteractiveClipEdit, TrimTargetsAtALimitStayThereAndUnknownsHaveNone) {
    const auto clip = placeClip(*timeline, v1, sec(0), sec(0), sec(4));
    const TrimLimits limits{frame, sec(4)};
    EXPECT_EQ(clampedTrimTarget(*timeline, clip->id(), TrimEdge::trailing, sec(9), limits), sec(4))
        << "already at the media's end";
    EXPECT_EQ(clampedTrimTarget(*timeline, clip->id(), TrimEdge::leading, sec(-3), limits), sec(0))
        << "already at its start";
    EXPECT_EQ(clampedTrimTarget(*timeline, Uuid::random(), TrimEdge::leading, sec(1), limits), std::nullopt);
    EXPECT_EQ(clampedTrimTarget(*timeline, clip->id(), TrimEdge::leading, Rational::invalid(), limits), std::nullopt);
    EXPECT_EQ(clampedTrimTarget(*timeline, clip->id(), TrimEdge::leading, sec(1), {Rational(0, 1), std::nullopt}),
              std::nullopt)
        << "no shortest length";
}

TEST_F(InteractiveClipEdit, TrailingTrimsAtOtherSpeedsStopWhereTheSourceEnds) {
    const auto clip = placeClip(*timeline, v1, sec(0), sec(2), sec(4));
    // The in point is 2, so 6 seconds of source remain, and at double speed they last 3.
    clip->setSpeed(2.0);  // plays source 2 to 6 of an 8-second file: at most 3 seconds of timeline
    EXPECT_EQ(clampedTrimTarget(*timeline, clip->id(), TrimEdge::trailing, sec(10), {frame, sec(8)}), sec(3));
}

TEST_F(InteractiveClipEdit, MovesThatWouldOverlapAreFound) {
    const auto left = placeClip(*timeline, v1, sec(0), sec(0), sec(5));   // [0, 5)
    const auto right = placeClip(*timeline, v1, sec(8), sec(0), sec(4));  // [8, 12)
    // `left` is 5 seconds long, so at 7 it would cover [7, 12) and hit `right`, while at 3 it ends
    // at 8 and merely touches it. At 2 it would cover part of its own old place, which does not
    // count. An unknown clip or an invalid time is reported as an overlap even where the track is
    // free, so a caller that refuses overlaps refuses these too.
    const struct {
        const char* what;
        Uuid clip;
        Uuid track;
        Rational at;
        bool overlaps;
    } cases[] = {
        {"over the right clip", left->id(), v1, sec(7), true},
        {"ending where the right clip starts", left->id(), v1, sec(3), false},
        {"starting where the right clip ends", left->id(), v1, sec(12), false},
        {"one tick into the right clip", left->id(), v1, sec(12) - Rational(1, 600), true},
        {"to the empty track", left->id(), v2, sec(1), false},
        {"along its own track, over where it was", left->id(), v1, sec(2), false},
        {"the right clip over the left", right->id(), v1, sec(0), true},
        {"an unknown clip", Uuid::random(), v1, sec(20), true},
        {"no time", left->id(), v2, Rational::invalid(), true},
    };
    for (const auto& c : cases) EXPECT_EQ(moveWouldOverlap(*timeline, c.clip, c.track, c.at), c.overlaps) << c.what;
}

// Asking for the state a clip already has is refused, as is an unknown clip. The step is named
// after the direction of the change.
TEST_F(InteractiveClipEdit, EnablingAndDisablingAreUndoableSteps) {
    const auto clip = placeClip(*timeline, v1, sec(0), sec(0), sec(5));
    EXPECT_FALSE(timeline->requestSetClipEnabled(clip->id(), true)) << "already enabled";
    ASSERT_TRUE(timeline->requestSetClipEnabled(clip->id(), false));
    EXPECT_FALSE(clip->isEnabled());
    EXPECT_EQ(timeline->undoManager().undoDescription(), "Disable Clip");
    ASSERT_TRUE(timeline->undoManager().undo());
    // Looks the clip up again by id, because undo and redo may put another object in the place of
    // the one held in `clip`.
    EXPECT_TRUE(timeline->clip(clip->id())->isEnabled());
    ASSERT_TRUE(timeline->undoManager().redo());
    EXPECT_FALSE(timeline->clip(clip->id())->isEnabled());
    ASSERT_TRUE(timeline->requestSetClipEnabled(clip->id(), true));
    EXPECT_EQ(timeline->undoManager().undoDescription(), "Enable Clip");
    EXPECT_FALSE(timeline->requestSetClipEnabled(Uuid::random(), false));
}
