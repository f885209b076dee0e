// Roll, slip and slide: the worked examples, their single undo step and events, and refusals.

#include "EditFixtures.h"
#include "RecordedTimeline.h"

#include <gtest/gtest.h>

#include <limits>

using namespace TimelineKit;
using namespace TimelineKitTesting;

namespace {

// Runs roll, slip and slide requests on one video track and compares each clip's start, sourceIn
// and sourceOut with worked values. The parameterised tests share a path: place the clips, capture
// the state, make the request, then check the timings, the undo name, the recorded events and an
// undo and redo round trip. The capture has to come before the request, as it is the state the
// undo is compared with. The remaining tests cover the duration, a redo of two stacked edits, and
// requests that must change nothing.
void expectTiming(const ClipModel& clip, const Timing& expected, const char* which) {
    EXPECT_EQ(clip.startTime(), expected.start) << which << " start";
    EXPECT_EQ(clip.sourceIn(), expected.sourceIn) << which << " sourceIn";
    EXPECT_EQ(clip.sourceOut(), expected.sourceOut) << which << " sourceOut";
}

// The base is constructed before the members, so `timeline` already exists when `track` is added
// to it.
struct RollSlipSlideEdit : RecordedTimeline {
    Uuid track = addVideoTrack(*timeline);

    std::shared_ptr<ClipModel> clip(const Timing& t) {
        return placeClip(*timeline, track, t.start, t.sourceIn, t.sourceOut);
    }
};

// `to` is an absolute timeline time, not an offset. The left clip's start and the right clip's end
// stay put in each case; only the edges that meet at `to` change.
struct RollCase {
    const char* name;
    Timing left, right;
    Rational to;
    Timing leftAfter, rightAfter;
};

// In the first case the left clip starts at 0 and must end at 6, so its sourceOut goes from 15 to
// 16. The right clip's start goes from 5 to 6 and its sourceIn from 30 to 31, which leaves its end
// at 9. With a gap or an overlap the two edges travel different distances: closing the gap at 6
// adds a second to the left clip's end and takes one off the right clip's start.
const RollCase rollCases[] = {
    {"touching, later",
     {sec(0), sec(10), sec(15)},
     {sec(5), sec(30), sec(34)},
     sec(6),
     {sec(0), sec(10), sec(16)},
     {sec(6), sec(31), sec(34)}},
    {"touching, earlier",
     {sec(0), sec(10), sec(15)},
     {sec(5), sec(30), sec(34)},
     sec(4),
     {sec(0), sec(10), sec(14)},
     {sec(4), sec(29), sec(34)}},
    {"gap closed",
     {sec(0), sec(0), sec(5)},
     {sec(7), sec(20), sec(22)},
     sec(6),
     {sec(0), sec(0), sec(6)},
     {sec(6), sec(19), sec(22)}},
    {"overlap resolved",
     {sec(0), sec(0), sec(5)},
     {sec(3), sec(0), sec(6)},
     sec(4),
     {sec(0), sec(0), sec(4)},
     {sec(4), sec(1), sec(6)}},
};

// WithParamInterface adds only the parameter, because the fixture already brings in the googletest
// base class; deriving from TestWithParam as well would inherit that base twice.
class RollTrim : public RollSlipSlideEdit, public ::testing::WithParamInterface<RollCase> {};

TEST_P(RollTrim, MovesTheEditPointOnly) {
    const RollCase& c = GetParam();
    const auto left = clip(c.left);
    const auto right = clip(c.right);
    const auto before = captureState(*timeline);

    ASSERT_TRUE(timeline->requestRollTrim(left->id(), right->id(), c.to));
    expectTiming(*left, c.leftAfter, "left");
    expectTiming(*right, c.rightAfter, "right");
    EXPECT_EQ(undoDescriptions(*timeline), std::vector<std::string>{"Roll Trim"});
    // The right clip gets a resize event although its start moves too, and the left clip's event
    // comes first.
    EXPECT_EQ(recorder.texts(), (std::vector<std::string>{clipResized(left->id()), clipResized(right->id())}));
    EXPECT_EQ(recorder.undoTopAtEach(), (std::vector<std::string>{"Roll Trim", "Roll Trim"}));
    // These two clips are the only ones on the timeline, so the later of their ends is its
    // duration.
    EXPECT_EQ(timeline->duration(), std::max(left->endTime(), right->endTime()));
    expectUndoRedo(*timeline, before, captureState(*timeline));
}

// Names are built from the index because the case names hold spaces and commas, which googletest
// does not accept in a test name.
INSTANTIATE_TEST_SUITE_P(Examples, RollTrim, ::testing::ValuesIn(rollCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// `by` is an offset added to both source times. The clip it applies to is fixed in the test, at 5
// with source [20, 23), so a slip of 2 gives [22, 25).
struct SlipCase {
    Rational by;
    Timing after;
};

class Slip : public RollSlipSlideEdit, public ::testing::WithParamInterface<SlipCase> {};

TEST_P(Slip, ShiftsTheSourceRangeAndKeepsThePlace) {
    const auto c = clip({sec(5), sec(20), sec(23)});
    const auto before = captureState(*timeline);

    ASSERT_TRUE(timeline->requestSlip(c->id(), GetParam().by));
    expectTiming(*c, GetParam().after, "slipped");
    EXPECT_EQ(undoDescriptions(*timeline), std::vector<std::string>{"Slip"});
    // A slip is reported as a resize even though the length stays at 3 seconds and the start at 5.
    EXPECT_EQ(recorder.texts(), std::vector<std::string>{clipResized(c->id())});
    EXPECT_EQ(recorder.undoTopAtEach(), std::vector<std::string>{"Slip"});
    expectUndoRedo(*timeline, before, captureState(*timeline));
}

// Slipping before the start of the source is carried out: nothing here knows the source's bounds.
INSTANTIATE_TEST_SUITE_P(
    Examples, Slip,
    ::testing::Values(SlipCase{sec(2), {sec(5), sec(22), sec(25)}}, SlipCase{sec(-30), {sec(5), sec(-10), sec(-7)}},
                      SlipCase{Rational(1, 600), {sec(5), Rational(12001, 600), Rational(13801, 600)}}));

// `rightNamesNoClip` matters only when `withRight` is set. The neighbours' timings are checked
// even when they are not passed to the request, and then they must equal the timings they were
// placed with.
struct SlideCase {
    const char* name;
    bool withLeft, withRight, rightNamesNoClip;
    Rational by;
    Timing clipAfter, leftAfter, rightAfter;
};

// B [5, 8) between A [0, 5) and C [8, 12) whose sourceIn is 40.
const SlideCase slideCases[] = {
    {"both neighbours",
     true,
     true,
     false,
     sec(1),
     {sec(6), sec(10), sec(13)},
     {sec(0), sec(0), sec(6)},
     {sec(9), sec(41), sec(44)}},
    {"to the left",
     true,
     true,
     false,
     sec(-2),
     {sec(3), sec(10), sec(13)},
     {sec(0), sec(0), sec(3)},
     {sec(6), sec(38), sec(44)}},
    {"right id names no clip",
     true,
     true,
     true,
     sec(1),
     {sec(6), sec(10), sec(13)},
     {sec(0), sec(0), sec(6)},
     {sec(8), sec(40), sec(44)}},
    {"no neighbours",
     false,
     false,
     false,
     sec(1),
     {sec(6), sec(10), sec(13)},
     {sec(0), sec(0), sec(5)},
     {sec(8), sec(40), sec(44)}},
};

class Slide : public RollSlipSlideEdit, public ::testing::WithParamInterface<SlideCase> {};

// Sliding B by 1 moves its start from 5 to 6 and leaves its source alone. A's sourceOut follows
// from 5 to 6, while C's start goes from 8 to 9 and its sourceIn from 40 to 41, so C still ends at
// 12.
TEST_P(Slide, MovesTheClipAndItsNeighboursEdges) {
    const SlideCase& c = GetParam();
    const auto a = clip({sec(0), sec(0), sec(5)});
    const auto b = clip({sec(5), sec(10), sec(13)});
    const auto cc = clip({sec(8), sec(40), sec(44)});
    const std::optional<Uuid> left = c.withLeft ? std::optional(a->id()) : std::nullopt;
    // An id that names no clip does not refuse the slide: that side is left as it was. B then ends
    // at 9 while C still starts at 8, so the two overlap by a second.
    const std::optional<Uuid> right =
        c.withRight ? std::optional(c.rightNamesNoClip ? Uuid::random() : cc->id()) : std::nullopt;
    const auto before = captureState(*timeline);

    ASSERT_TRUE(timeline->requestSlide(b->id(), c.by, left, right));
    expectTiming(*b, c.clipAfter, "slid");
    expectTiming(*a, c.leftAfter, "left");
    expectTiming(*cc, c.rightAfter, "right");
    EXPECT_EQ(undoDescriptions(*timeline), std::vector<std::string>{"Slide"});
    // One move event for the slid clip is expected, and none for the neighbours whose edges were
    // trimmed.
    EXPECT_EQ(recorder.texts(), std::vector<std::string>{clipMoved(b->id(), track, c.clipAfter.start)});
    EXPECT_EQ(recorder.undoTopAtEach(), std::vector<std::string>{"Slide"});
    expectUndoRedo(*timeline, before, captureState(*timeline));
}

INSTANTIATE_TEST_SUITE_P(Examples, Slide, ::testing::ValuesIn(slideCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(RollSlipSlideEdit, SlidePastTheLastClipMovesTheDuration) {
    clip({sec(0), sec(0), sec(5)});
    const auto last = clip({sec(5), sec(0), sec(3)});
    // Without neighbours only the clip itself moves, from [5, 8) to [7, 10), so the duration
    // follows its end to 10 and the undo brings it back to 8.
    ASSERT_TRUE(timeline->requestSlide(last->id(), sec(2), std::nullopt, std::nullopt));
    EXPECT_EQ(timeline->duration(), sec(10));
    ASSERT_TRUE(timeline->undoManager().undo());
    EXPECT_EQ(timeline->duration(), sec(8));
}

// A redo repeats the offset on the values the clips then have, and the edit point as an absolute time.
TEST_F(RollSlipSlideEdit, RedoAppliesTheSameEditAgainAfterUndo) {
    const auto a = clip({sec(0), sec(10), sec(15)});
    const auto b = clip({sec(5), sec(30), sec(34)});
    ASSERT_TRUE(timeline->requestRollTrim(a->id(), b->id(), sec(6)));
    // The roll has left b at 6 with source [31, 34), and the slip makes that [32, 35). Redo must
    // run in the same order to end at these values.
    ASSERT_TRUE(timeline->requestSlip(b->id(), sec(1)));
    ASSERT_TRUE(timeline->undoManager().undo());
    ASSERT_TRUE(timeline->undoManager().undo());
    ASSERT_TRUE(timeline->undoManager().redo());
    ASSERT_TRUE(timeline->undoManager().redo());
    expectTiming(*a, {sec(0), sec(10), sec(16)}, "left");
    expectTiming(*b, {sec(6), sec(32), sec(35)}, "right");
    // The three events come from the edits themselves: two for the roll and one for the slip.
    EXPECT_TRUE(recorder.texts().size() == 3u) << "undo and redo send no event";
}

TEST_F(RollSlipSlideEdit, RefusalsLeaveEverythingAlone) {
    const auto a = clip({sec(0), sec(1), sec(5)});
    const auto b = clip({sec(5), sec(30), sec(34)});
    const auto c = clip({sec(12), sec(0), sec(3)});
    const Uuid missing = Uuid::random();
    // The largest 64-bit integer, so adding it to a clip's positive times cannot be represented in
    // that type.
    const Rational huge(std::numeric_limits<std::int64_t>::max(), 1);
    ASSERT_TRUE(timeline->requestSlip(a->id(), sec(1)));  // something to keep on the undo stack
    ASSERT_TRUE(timeline->undoManager().undo());          // and on the redo stack
    // Taken after the slip and its undo, so their effects are part of the baseline and a refusal
    // has to keep the waiting redo step.
    const auto before = observe(*timeline, recorder);

    struct Refusal {
        const char* name;
        TimelineKit::EditOutcome result;
    };
    // Initialising the array runs the requests in order, before the loop below starts. Here a is
    // [0, 4), b is [5, 9) and c starts at 12 with sourceIn 0. Rolling a and c to 11 would need a
    // sourceIn of -1, and sliding a by 4 would push b's start to 9, its own end.
    const Refusal refusals[] = {
        {"roll, missing left", timeline->requestRollTrim(missing, b->id(), sec(6))},
        {"roll, missing right", timeline->requestRollTrim(a->id(), missing, sec(6))},
        {"roll to no time", timeline->requestRollTrim(a->id(), b->id(), Rational::invalid())},
        {"roll past the range", timeline->requestRollTrim(a->id(), b->id(), huge)},
        {"slip, missing clip", timeline->requestSlip(missing, sec(1))},
        {"slip past the range", timeline->requestSlip(a->id(), huge)},
        {"slide, missing clip", timeline->requestSlide(missing, sec(1), a->id(), b->id())},
        {"slide, neighbour past the range", timeline->requestSlide(a->id(), huge, std::nullopt, b->id())},
        // A roll or slide trims edges, and a trim leaves no empty clip and no sourceIn before the source.
        {"roll onto the left clip's start", timeline->requestRollTrim(a->id(), b->id(), sec(0))},
        {"roll onto the right clip's end", timeline->requestRollTrim(a->id(), b->id(), sec(9))},
        {"roll beyond the right clip's end", timeline->requestRollTrim(a->id(), b->id(), sec(10))},
        {"roll taking the right sourceIn below zero", timeline->requestRollTrim(a->id(), c->id(), sec(11))},
        {"slide closing the right neighbour", timeline->requestSlide(a->id(), sec(4), std::nullopt, b->id())},
        {"slide closing the left neighbour", timeline->requestSlide(b->id(), sec(-5), a->id(), std::nullopt)},
    };
    for (const auto& refusal : refusals) {
        EXPECT_FALSE(refusal.result) << refusal.name;
        // The requests have all run by now, so each comparison sees their combined effect, and the
        // name printed belongs to the outcome being checked.
        EXPECT_TRUE(unchanged(before, observe(*timeline, recorder))) << refusal.name;
    }
}

}  // namespace
