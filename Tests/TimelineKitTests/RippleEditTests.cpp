// Lift, ripple delete and ripple trim on the V1/A1 layout: V1 holds A [0, 5), B [5, 8) (source from 20)
// and C [10, 12); the sync-locked A1 holds D [3, 7) and E [8, 9). A ripple that closes a span cuts it out
// of the sync-locked tracks, and a leading-edge ripple trim keeps the clip's start.

#include "EditFixtures.h"
#include "EditRecording.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

using namespace TimelineKit;
using namespace TimelineKitTesting;
using CoreMediaPlus::TrimEdge;

namespace {

struct RippleLayout {
    std::shared_ptr<TimelineModel> timeline = TimelineModel::create();
    Uuid v1 = addVideoTrack(*timeline);
    Uuid a1 = addAudioTrack(*timeline);
    std::shared_ptr<ClipModel> a = placeClip(*timeline, v1, sec(0), sec(0), sec(5));
    std::shared_ptr<ClipModel> b = placeClip(*timeline, v1, sec(5), sec(20), sec(23));
    std::shared_ptr<ClipModel> c = placeClip(*timeline, v1, sec(10), sec(0), sec(2));
    std::shared_ptr<ClipModel> d = placeClip(*timeline, a1, sec(3), sec(0), sec(4));
    std::shared_ptr<ClipModel> e = placeClip(*timeline, a1, sec(8), sec(0), sec(1));

    std::vector<Timing> spans(const Uuid& track) const {
        std::vector<Timing> result;
        for (const auto& clip : timeline->clipsOnTrack(track))
            result.push_back({clip->startTime(), clip->sourceIn(), clip->sourceOut()});
        return result;
    }
};

/// Where the layout places A, C, D and E (for a test to name them, as the table reads best with their letters).
std::array<Timing, 4> layoutACDE() {
    return {Timing{sec(0), sec(0), sec(5)}, Timing{sec(10), sec(0), sec(2)}, Timing{sec(3), sec(0), sec(4)},
            Timing{sec(8), sec(0), sec(1)}};
}

Timing moved(const Timing& span, std::int64_t by) { return {span.start + sec(by), span.sourceIn, span.sourceOut}; }

struct RippleCase {
    const char* name;
    std::function<TimelineKit::EditOutcome(RippleLayout&)> edit;
    const char* description;
    std::vector<Timing> v1;
    std::vector<Timing> a1;
};

TEST(RippleEdits, V1A1Table) {
    const auto [A, C, D, E] = layoutACDE();
    const RippleCase cases[] = {
        {"ripple delete B with A1",
         [](RippleLayout& l) { return l.timeline->requestRippleDelete(l.b->id(), {l.a1}); },
         "Ripple Delete",
         {A, moved(C, -3)},
         {{sec(3), sec(0), sec(2)}, moved(E, -3)}},
        {"ripple delete B alone",
         [](RippleLayout& l) { return l.timeline->requestRippleDelete(l.b->id(), {}); },
         "Ripple Delete",
         {A, moved(C, -3)},
         {D, E}},
        {"trailing edge of B to 7",
         [](RippleLayout& l) { return l.timeline->requestRippleTrim(l.b->id(), TrimEdge::trailing, sec(7), {l.a1}); },
         "Ripple Trim",
         {A, {sec(5), sec(20), sec(22)}, moved(C, -1)},
         {D, moved(E, -1)}},
        {"trailing edge of B to 8, where it is",
         [](RippleLayout& l) { return l.timeline->requestRippleTrim(l.b->id(), TrimEdge::trailing, sec(8), {l.a1}); },
         "Ripple Trim",
         {A, {sec(5), sec(20), sec(23)}, C},
         {D, E}},
        {"trailing edge of B to 10",
         [](RippleLayout& l) { return l.timeline->requestRippleTrim(l.b->id(), TrimEdge::trailing, sec(10), {l.a1}); },
         "Ripple Trim",
         {A, {sec(5), sec(20), sec(25)}, moved(C, 2)},
         {D, moved(E, 2)}},
        {"trailing edge of B to 6 cuts into D's neighbour span",
         [](RippleLayout& l) { return l.timeline->requestRippleTrim(l.b->id(), TrimEdge::trailing, sec(6), {l.a1}); },
         "Ripple Trim",
         {A, {sec(5), sec(20), sec(21)}, moved(C, -2)},
         {{sec(3), sec(0), sec(3)}, moved(E, -2)}},
        {"leading edge of B from 5 to 6: start kept, end and later clips 1 left",
         [](RippleLayout& l) { return l.timeline->requestRippleTrim(l.b->id(), TrimEdge::leading, sec(6), {l.a1}); },
         "Ripple Trim",
         {A, {sec(5), sec(21), sec(23)}, moved(C, -1)},
         {D, moved(E, -1)}},
        {"leading edge of B from 5 to 3: 2 more source, later clips 2 right",
         [](RippleLayout& l) { return l.timeline->requestRippleTrim(l.b->id(), TrimEdge::leading, sec(3), {l.a1}); },
         "Ripple Trim",
         {A, {sec(5), sec(18), sec(23)}, moved(C, 2)},
         {D, moved(E, 2)}},
        {"lift B: a gap, nothing moves",
         [](RippleLayout& l) { return l.timeline->requestLift(l.b->id()); },
         "Delete Clip",
         {A, C},
         {D, E}},
    };
    for (const auto& c : cases) {
        RippleLayout layout;
        EventRecorder recorder(*layout.timeline);
        const auto before = captureState(*layout.timeline);
        ASSERT_TRUE(c.edit(layout)) << c.name;
        EXPECT_EQ(layout.spans(layout.v1), c.v1) << c.name;
        EXPECT_EQ(layout.spans(layout.a1), c.a1) << c.name;
        EXPECT_EQ(undoDescriptions(*layout.timeline), std::vector<std::string>{c.description}) << c.name;
        const bool removes = std::string(c.description) != "Ripple Trim";
        EXPECT_EQ(recorder.texts(), std::vector<std::string>{removes ? clipRemoved(layout.b->id(), layout.v1)
                                                                     : clipResized(layout.b->id())})
            << c.name << ": one event, none for the clips that moved";
        EXPECT_EQ(recorder.undoTopAtEach(), std::vector<std::string>{c.description}) << c.name;
        EXPECT_EQ(layout.timeline->duration(), layout.timeline->clipsOnTrack(layout.v1).back()->endTime()) << c.name;
        expectUndoRedo(*layout.timeline, before, captureState(*layout.timeline));
    }
}

TEST(RippleEdits, ClosingASpanCutsAClipAcrossBothEnds) {
    RippleLayout layout;
    layout.timeline->takeClip(layout.d->id());
    const auto wide = placeClip(*layout.timeline, layout.a1, sec(4), sec(0), sec(5));  // [4, 9) across B's span
    layout.timeline->takeClip(layout.e->id());
    wide->setSpeed(2.0);
    const auto before = captureState(*layout.timeline);

    ASSERT_TRUE(layout.timeline->requestRippleDelete(layout.b->id(), {layout.a1}));
    const auto onA1 = layout.timeline->clipsOnTrack(layout.a1);
    ASSERT_EQ(onA1.size(), 2u);
    EXPECT_EQ(onA1[0], wide);
    EXPECT_EQ((Timing{onA1[0]->startTime(), onA1[0]->sourceIn(), onA1[0]->sourceOut()}),
              (Timing{sec(4), sec(0), sec(1)}));
    // The part after the span plays what it played at [8, 9): source 8 onwards at double speed.
    EXPECT_EQ((Timing{onA1[1]->startTime(), onA1[1]->sourceIn(), onA1[1]->sourceOut()}),
              (Timing{sec(5), sec(8), sec(9)}));
    EXPECT_EQ(onA1[1]->speed(), 2.0);
    expectUndoRedo(*layout.timeline, before, captureState(*layout.timeline));
}

TEST(RippleEdits, RippleDeleteOfTheLastClipStillRecordsAndUpdatesTheDuration) {
    const auto [A, C, D, E] = layoutACDE();
    RippleLayout layout;
    ASSERT_TRUE(layout.timeline->requestRippleDelete(layout.c->id(), {layout.a1}));
    EXPECT_EQ(layout.timeline->duration(), sec(9));
    EXPECT_EQ(undoDescriptions(*layout.timeline), std::vector<std::string>{"Ripple Delete"});
    EXPECT_EQ(layout.spans(layout.a1), (std::vector<Timing>{D, E}));
}

TEST(RippleEdits, RefusalsLeaveEverythingAlone) {
    RippleLayout layout;
    auto& timeline = *layout.timeline;
    EventRecorder recorder(timeline);
    ASSERT_TRUE(timeline.requestRippleDelete(layout.a->id(), {}));
    ASSERT_TRUE(timeline.undoManager().undo());
    const auto before = observe(timeline, recorder);
    const Uuid b = layout.b->id();
    const struct {
        const char* name;
        bool refused;
    } refusals[] = {
        {"ripple delete, no such clip", !timeline.requestRippleDelete(Uuid::random(), {layout.a1})},
        {"ripple trim, no such clip", !timeline.requestRippleTrim(Uuid::random(), TrimEdge::trailing, sec(7), {})},
        {"trailing edge to the start", !timeline.requestRippleTrim(b, TrimEdge::trailing, sec(5), {layout.a1})},
        {"trailing edge before the start", !timeline.requestRippleTrim(b, TrimEdge::trailing, sec(4), {})},
        {"leading edge to the end", !timeline.requestRippleTrim(b, TrimEdge::leading, sec(8), {})},
        {"leading edge past the end", !timeline.requestRippleTrim(b, TrimEdge::leading, sec(9), {layout.a1})},
        {"leading edge before the source", !timeline.requestRippleTrim(b, TrimEdge::leading, sec(-16), {})},
        {"no time", !timeline.requestRippleTrim(b, TrimEdge::trailing, Rational::invalid(), {})},
        {"lift, no such clip", !timeline.requestLift(Uuid::random())},
    };
    for (const auto& refusal : refusals) {
        EXPECT_TRUE(refusal.refused) << refusal.name;
        EXPECT_TRUE(unchanged(before, observe(timeline, recorder))) << refusal.name;
    }
    EXPECT_TRUE(timeline.requestRippleTrim(b, TrimEdge::leading, sec(-15), {})) << "down to source time 0";
}

}  // namespace

// On a track of 50,000 clips an insert in the middle and a ripple delete move the 25,000 clips after the edit
// point by moving the chunks of the track's index that hold them: the clips are not written one by one (none
// of them announces a change), every one of them lies where the per-clip ripple would put it, and the undo
// and redo bring back each state exactly.
TEST(RippleEdits, OnALongTrackARippleMovesChunksNotClips) {
    const auto timeline = TimelineModel::create();
    const Uuid v1 = addVideoTrack(*timeline);
    constexpr int clipCount = 50'000;
    std::vector<std::shared_ptr<ClipModel>> clips;
    clips.reserve(clipCount);
    for (int i = 0; i < clipCount; ++i) {
        clips.push_back(ClipModel::create(Uuid::random(), Uuid::random(), v1, sec(i), sec(0), sec(1)));
        timeline->storeClip(clips.back());
    }
    timeline->recalculateDuration();
    std::size_t announcements = 0;
    std::vector<ScopedConnection> watching;
    watching.reserve(clipCount);
    for (const auto& clip : clips)
        watching.push_back(clip->changed().connect([&announcements](ClipModel::Property) { ++announcements; }));
    std::size_t batches = 0;
    const ScopedConnection written = timeline->clipWritten().connect([&batches] { ++batches; });

    // Each clip's start, by id, where it is expected.
    const auto expectStarts = [&](const std::function<Rational(int)>& expected, const std::string& where) {
        for (int i = 0; i < clipCount; ++i)
            ASSERT_EQ(timeline->clip(clips[static_cast<std::size_t>(i)]->id())->startTime(), expected(i))
                << where << ", clip " << i;
        EXPECT_EQ(timeline->clipsOnTrack(v1).size(), static_cast<std::size_t>(timeline->allClips().size())) << where;
    };
    const auto unmoved = [](int i) { return sec(i); };
    const Rational middle = sec(clipCount / 2);
    // The index's chunks hold at most 256 clips, so about a hundred or more follow the middle: an edit there and
    // its undo and redo rewrite those around the edit point only (a cut, a join, the clip put in or taken out).
    std::size_t rewritten = timeline->clipIndexChunksRewritten(v1);
    const auto expectFewChunksRewritten = [&](const std::string& where) {
        timeline->clipAt(middle, v1);  // a query puts in their places the clips still waiting for one
        const std::size_t now = timeline->clipIndexChunksRewritten(v1);
        EXPECT_LE(now - rewritten, 8u) << where;
        rewritten = now;
    };

    // Insert 3 seconds at the middle: every clip from there on moves 3 seconds later.
    const auto inserted = timeline->requestInsertEdit(Uuid::random(), v1, middle, sec(0), sec(3), {});
    ASSERT_TRUE(inserted);
    EXPECT_LT(announcements, 10u) << "the clips after the insert point were not written one by one";
    expectFewChunksRewritten("insert");
    EXPECT_EQ(timeline->clipAt(middle, v1)->id(), *inserted);
    const auto afterInsert = [&](int i) { return i < clipCount / 2 ? sec(i) : sec(i + 3); };
    expectStarts(afterInsert, "inserted");
    EXPECT_EQ(timeline->duration(), sec(clipCount + 3));
    ASSERT_TRUE(timeline->undoManager().undo());
    expectFewChunksRewritten("insert undone");
    expectStarts(unmoved, "insert undone");
    EXPECT_EQ(timeline->duration(), sec(clipCount));
    ASSERT_TRUE(timeline->undoManager().redo());
    expectFewChunksRewritten("insert redone");
    expectStarts(afterInsert, "insert redone");
    ASSERT_TRUE(timeline->undoManager().undo());
    expectFewChunksRewritten("insert undone again");

    // Ripple delete of the middle clip: every clip after it moves a second earlier.
    const Uuid deleted = clips[clipCount / 2]->id();
    announcements = 0;
    ASSERT_TRUE(timeline->requestRippleDelete(deleted, {}));
    EXPECT_LT(announcements, 10u);
    expectFewChunksRewritten("ripple delete");
    const auto afterDelete = [&](int i) { return i <= clipCount / 2 ? sec(i) : sec(i - 1); };
    for (int i = 0; i < clipCount; ++i) {
        if (i == clipCount / 2) continue;
        ASSERT_EQ(timeline->clip(clips[static_cast<std::size_t>(i)]->id())->startTime(), afterDelete(i)) << i;
    }
    EXPECT_EQ(timeline->clip(deleted), nullptr);
    ASSERT_TRUE(timeline->undoManager().undo());
    expectFewChunksRewritten("ripple delete undone");
    expectStarts(unmoved, "ripple delete undone");
    EXPECT_GT(batches, 0u) << "a ripple is announced once on the timeline";
}
