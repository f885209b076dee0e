// Insert, overwrite and ripple overwrite: the worked examples, cuts at other speeds, ripple overwrite
// against sync-locked tracks, refusals, and properties on random overlap-free tracks.

#include "EditFixtures.h"
#include "EditRecording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

using namespace TimelineKit;
using namespace TimelineKitTesting;

namespace {

::testing::AssertionResult lies(const std::shared_ptr<ClipModel>& clip, const Timing& expected) {
    if (!clip) return ::testing::AssertionFailure() << "no clip";
    if (clip->startTime() == expected.start && clip->sourceIn() == expected.sourceIn &&
        clip->sourceOut() == expected.sourceOut)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "start " << clip->startTime() << " source " << clip->sourceIn() << "–"
                                         << clip->sourceOut() << ", expected start " << expected.start << " source "
                                         << expected.sourceIn << "–" << expected.sourceOut;
}

// Members are initialised in the order they are declared: the tracks need the timeline, and the
// recorder comes last so that adding the tracks is not among its events. Tests that need a fresh
// timeline for each row make their own and take just `asset` from here.
struct ThreePoint : ::testing::Test {
    std::shared_ptr<TimelineModel> timeline = TimelineModel::create();
    Uuid v = addVideoTrack(*timeline);
    Uuid s = addAudioTrack(*timeline);
    Uuid asset = Uuid::random();
    EventRecorder recorder{*timeline};

    // The source starts at 0, so the source out point equals the length, and a cut some seconds
    // into the clip falls at the same number of seconds in its source.
    std::shared_ptr<ClipModel> clip(Rational start, Rational length, const Uuid& track) {
        return placeClip(*timeline, track, start, sec(0), length);
    }
};

// Inserts 3 seconds at 5. On V, `a` [0, 10) is cut into [0, 5) and [8, 13), with the new clip at
// [5, 8) between them, and `b` moves from 10 to 13. On the sync-locked S, `c` [4, 12) is cut after
// 1 second, and its right part starts at 8 with source 1.
TEST_F(ThreePoint, WorkedInsert) {
    const auto a = clip(sec(0), sec(10), v);
    const auto b = clip(sec(10), sec(5), v);
    const auto c = clip(sec(4), sec(8), s);
    const auto before = captureState(*timeline);

    const auto added = timeline->requestInsertEdit(asset, v, sec(5), sec(0), sec(3), {s});
    ASSERT_TRUE(added);
    const auto onV = timeline->clipsOnTrack(v);
    const auto onS = timeline->clipsOnTrack(s);
    ASSERT_EQ(onV.size(), 4u);
    ASSERT_EQ(onS.size(), 2u);
    EXPECT_TRUE(lies(onV[0], {sec(0), sec(0), sec(5)}));
    // The left part of a cut is still the original object; the right part is a new clip.
    EXPECT_EQ(onV[0], a);
    EXPECT_TRUE(lies(onV[1], {sec(5), sec(0), sec(3)}));
    EXPECT_EQ(onV[1]->id(), *added);
    EXPECT_TRUE(lies(onV[2], {sec(8), sec(5), sec(10)}));
    EXPECT_TRUE(lies(onV[3], {sec(13), sec(0), sec(5)}));
    EXPECT_EQ(onV[3], b);
    EXPECT_TRUE(lies(onS[0], {sec(4), sec(0), sec(1)}));
    EXPECT_EQ(onS[0], c);
    EXPECT_TRUE(lies(onS[1], {sec(8), sec(1), sec(8)}));
    EXPECT_EQ(timeline->duration(), sec(18));
    // The whole edit sends one event, for the new clip; the cuts and moves send none of their own.
    // The undo step is already on the stack when that event arrives.
    EXPECT_EQ(recorder.texts(), std::vector<std::string>{clipAdded(*added, v)});
    EXPECT_EQ(recorder.undoTopAtEach(), std::vector<std::string>{"Insert Edit"});
    const auto after = captureState(*timeline);
    expectUndoRedo(*timeline, before, after);  // the same cuts with the same ids
}

// The insert keeps the clips it moved; a clip deleted and brought back by undo is another object, which
// the insert's undo and redo must move in its place, leaving the old object alone.
TEST_F(ThreePoint, InsertUndoMovesAClipBroughtBackAsAnotherObject) {
    clip(sec(0), sec(10), v);
    const auto later = clip(sec(10), sec(5), v);
    // The insert falls exactly where the first clip ends, so nothing is cut and the step holds
    // just the new clip and the move of `later` from 10 to 13.
    ASSERT_TRUE(timeline->requestInsertEdit(asset, v, sec(10), sec(0), sec(3), {}));
    ASSERT_TRUE(timeline->requestClipDelete(later->id()));
    ASSERT_TRUE(timeline->undoManager().undo());
    const auto broughtBack = timeline->clip(later->id());
    ASSERT_TRUE(broughtBack);
    ASSERT_NE(broughtBack, later);
    EXPECT_EQ(broughtBack->startTime(), sec(13));

    // Undoes the insert itself. If the step held on to the object it first moved, `later` would go
    // back to 10 and the clip on the timeline would stay at 13.
    ASSERT_TRUE(timeline->undoManager().undo());
    EXPECT_EQ(broughtBack->startTime(), sec(10));
    EXPECT_EQ(later->startTime(), sec(13));
    ASSERT_TRUE(timeline->undoManager().redo());
    EXPECT_EQ(broughtBack->startTime(), sec(13));
    EXPECT_EQ(later->startTime(), sec(13));
    EXPECT_EQ(timeline->duration(), sec(18));
}

// Each row inserts 3 seconds on a track holding one clip at [2, 6). At 2 the clip moves whole to
// 5. At 3 it is cut after 1 second, and the rest starts at 3 + 3 = 6. The last row also names the
// target as sync-locked: shifting the track once for each mention would put that rest at 9.
TEST_F(ThreePoint, InsertCases) {
    const struct {
        const char* name;
        Rational at;
        bool targetAlsoSyncLocked;
        Timing first, second;  // the clip [2, 6) (source 0 to 4) and what follows it
    } cases[] = {
        {"at the clip's start: moved, not cut", sec(2), false, {sec(5), sec(0), sec(4)}, {sec(5), sec(0), sec(4)}},
        {"after every clip: nothing moves", sec(20), false, {sec(2), sec(0), sec(4)}, {sec(2), sec(0), sec(4)}},
        {"inside, target listed as sync-locked too", sec(3), true, {sec(2), sec(0), sec(1)}, {sec(6), sec(1), sec(4)}},
    };
    for (const auto& c : cases) {
        const auto model = TimelineModel::create();
        const Uuid track = addVideoTrack(*model);
        placeClip(*model, track, sec(2), sec(0), sec(4));
        const auto added = model->requestInsertEdit(asset, track, c.at, sec(0), sec(3),
                                                    c.targetAlsoSyncLocked ? TrackIDSet{track} : TrackIDSet{});
        ASSERT_TRUE(added) << c.name;
        // Without a cut one clip is left, so front and back are the same clip and the row gives
        // the same timing twice.
        std::vector<std::shared_ptr<ClipModel>> others;
        for (const auto& clip : model->clipsOnTrack(track))
            if (clip->id() != *added) others.push_back(clip);
        ASSERT_FALSE(others.empty()) << c.name;
        EXPECT_TRUE(lies(others.front(), c.first)) << c.name;
        EXPECT_TRUE(lies(others.back(), c.second)) << c.name;
        EXPECT_EQ(model->clip(*added)->startTime(), c.at) << c.name;
    }
}

// The range is given as start and length, so 6 and 8 mean [6, 14). It takes the last 4 seconds of
// `a` and the first 4 of `b`: `a` keeps source 0 to 6, and `b` starts at 14 with source 4. `c`
// begins at 20 and needs no removal. Unlike an insert, nothing after the range shifts.
TEST_F(ThreePoint, WorkedOverwrite) {
    const auto a = clip(sec(0), sec(10), v);
    const auto b = clip(sec(10), sec(10), v);
    const auto c = clip(sec(20), sec(10), v);
    // Asks what would be removed before the edit runs, while both clips still reach into the
    // range. The state for the undo check is captured after this call.
    const auto removals = timeline->captureOverwriteRemovals({sec(6), sec(8)}, v);
    ASSERT_TRUE(removals);
    ASSERT_EQ(removals->size(), 2u);
    EXPECT_TRUE(std::holds_alternative<OverwriteRemoval::TrimTrailing>((*removals)[0].action));
    EXPECT_TRUE(std::holds_alternative<OverwriteRemoval::TrimLeading>((*removals)[1].action));

    const auto before = captureState(*timeline);
    const auto added = timeline->requestOverwriteEdit(asset, v, sec(6), sec(0), sec(8));
    ASSERT_TRUE(added);
    EXPECT_TRUE(lies(a, {sec(0), sec(0), sec(6)}));
    EXPECT_TRUE(lies(timeline->clip(*added), {sec(6), sec(0), sec(8)}));
    EXPECT_TRUE(lies(b, {sec(14), sec(4), sec(10)}));
    EXPECT_TRUE(lies(c, {sec(20), sec(0), sec(10)}));
    EXPECT_EQ(recorder.texts(), std::vector<std::string>{clipAdded(*added, v)});
    EXPECT_EQ(recorder.undoTopAtEach(), std::vector<std::string>{"Overwrite Edit"});
    expectUndoRedo(*timeline, before, captureState(*timeline));
}

// The parts of a clip an overwrite leaves keep playing what they played, whatever the clip's speed.
TEST_F(ThreePoint, OverwriteCases) {
    // A clip's length on the timeline is `sourceOut - sourceIn` at any speed; speed changes how
    // much source that length plays. At double speed, the part left after 9 of a clip that started
    // at 0 begins at source 9 × 2 = 18, and its 11 remaining seconds put the out point at 18 + 11
    // = 29. For the clip starting at 7, cutting 2 seconds skips 4 of source.
    const struct {
        const char* name;
        Timing clip;  // on the track before the overwrite of [5, 9)
        double speed;
        std::vector<Timing> after;  // what is left of it, by start
    } cases[] = {
        {"covers the range", {sec(0), sec(0), sec(20)}, 1.0, {{sec(0), sec(0), sec(5)}, {sec(9), sec(9), sec(20)}}},
        {"covers the range at double speed",
         {sec(0), sec(0), sec(20)},
         2.0,
         {{sec(0), sec(0), sec(5)}, {sec(9), sec(18), sec(29)}}},
        {"head under the range at double speed", {sec(7), sec(0), sec(10)}, 2.0, {{sec(9), sec(4), sec(12)}}},
        {"tail under the range at double speed", {sec(1), sec(3), sec(10)}, 2.0, {{sec(1), sec(3), sec(7)}}},
        {"exactly the range", {sec(5), sec(2), sec(6)}, 1.0, {}},
        {"ends where the range starts", {sec(1), sec(0), sec(4)}, 1.0, {{sec(1), sec(0), sec(4)}}},
        {"starts where the range ends", {sec(9), sec(0), sec(4)}, 1.0, {{sec(9), sec(0), sec(4)}}},
    };
    for (const auto& c : cases) {
        const auto model = TimelineModel::create();
        const Uuid track = addVideoTrack(*model);
        const auto original = placeClip(*model, track, c.clip.start, c.clip.sourceIn, c.clip.sourceOut);
        original->setSpeed(c.speed);
        // A clip starts out enabled, so disabling it here shows whether the parts keep the setting
        // or fall back to the default.
        original->setEnabled(false);
        const auto added = model->requestOverwriteEdit(asset, track, sec(5), sec(0), sec(4));
        ASSERT_TRUE(added) << c.name;
        std::vector<std::shared_ptr<ClipModel>> left;
        for (const auto& clip : model->clipsOnTrack(track))
            if (clip->id() != *added) left.push_back(clip);
        // Checked before the loop, which indexes both lists together; the row that covers the clip
        // exactly expects none left.
        ASSERT_EQ(left.size(), c.after.size()) << c.name;
        for (std::size_t i = 0; i < left.size(); ++i) {
            EXPECT_TRUE(lies(left[i], c.after[i])) << c.name << ", part " << i;
            EXPECT_EQ(left[i]->speed(), c.speed) << c.name;
            EXPECT_FALSE(left[i]->isEnabled()) << c.name;
        }
        // The first part left keeps the original id, whether it is the head or the tail of the
        // clip. When nothing is left there is no front to ask.
        if (!left.empty()) {
            EXPECT_EQ(left.front()->id(), original->id()) << c.name;
        }
    }
}

// V holds A [0, 5), the clip to replace [5, 10) and C [12, 14); S holds D [3, 11) and E [11, 13).
// With a new length of 3 the span [8, 10) closes: C moves to 10, E to 9, and D loses source 5 to 7
// and continues at 8. With a length of 8, clips starting at or after 10 move right by 3, while D,
// which crosses 10, stays whole.
TEST_F(ThreePoint, RippleOverwriteCases) {
    const struct {
        const char* name;
        Rational newLength;
        std::vector<Timing> onV;  // A, the new clip, C
        std::vector<Timing> onS;  // D (and its right part), E
    } cases[] = {
        {"same length: nothing moves",
         sec(5),
         {{sec(0), sec(0), sec(5)}, {sec(5), sec(0), sec(5)}, {sec(12), sec(0), sec(2)}},
         {{sec(3), sec(0), sec(8)}, {sec(11), sec(0), sec(2)}}},
        {"shorter: the span closes on every track",
         sec(3),
         {{sec(0), sec(0), sec(5)}, {sec(5), sec(0), sec(3)}, {sec(10), sec(0), sec(2)}},
         {{sec(3), sec(0), sec(5)}, {sec(8), sec(7), sec(8)}, {sec(9), sec(0), sec(2)}}},
        {"longer: the later clips move right",
         sec(8),
         {{sec(0), sec(0), sec(5)}, {sec(5), sec(0), sec(8)}, {sec(15), sec(0), sec(2)}},
         {{sec(3), sec(0), sec(8)}, {sec(14), sec(0), sec(2)}}},
    };
    for (const auto& c : cases) {
        const auto model = TimelineModel::create();
        const Uuid track = addVideoTrack(*model);
        const Uuid syncLocked = addAudioTrack(*model);
        placeClip(*model, track, sec(0), sec(0), sec(5));
        const auto old = placeClip(*model, track, sec(5), sec(0), sec(5));
        placeClip(*model, track, sec(12), sec(0), sec(2));
        placeClip(*model, syncLocked, sec(3), sec(0), sec(8));
        placeClip(*model, syncLocked, sec(11), sec(0), sec(2));
        const auto before = captureState(*model);
        // Watches this row's own model, since the fixture's recorder listens to another timeline.
        // It is made after the clips are placed, so only the edit is recorded.
        EventRecorder events(*model);

        // The time 7 just picks the clip under it: the new clip starts at that clip's start, 5,
        // and not at 7.
        const auto added = model->requestRippleOverwrite(asset, track, sec(7), sec(0), c.newLength, {syncLocked});
        ASSERT_TRUE(added) << c.name;
        EXPECT_EQ(model->clip(old->id()), nullptr) << c.name;
        const auto onV = model->clipsOnTrack(track);
        const auto onS = model->clipsOnTrack(syncLocked);
        ASSERT_EQ(onV.size(), c.onV.size()) << c.name;
        ASSERT_EQ(onS.size(), c.onS.size()) << c.name;
        for (std::size_t i = 0; i < onV.size(); ++i) EXPECT_TRUE(lies(onV[i], c.onV[i])) << c.name << ", V " << i;
        for (std::size_t i = 0; i < onS.size(); ++i) EXPECT_TRUE(lies(onS[i], c.onS[i])) << c.name << ", S " << i;
        EXPECT_EQ(onV[1]->id(), *added) << c.name;
        EXPECT_EQ(events.undoTopAtEach(), std::vector<std::string>{"Ripple Overwrite"}) << c.name;
        expectUndoRedo(*model, before, captureState(*model));
    }
}

// At 8 no clip gives a span to replace, so the request becomes a plain overwrite at that time,
// down to the name of its undo step.
TEST_F(ThreePoint, RippleOverwriteWithNothingUnderTheTimeOverwrites) {
    clip(sec(0), sec(5), v);
    const auto added = timeline->requestRippleOverwrite(asset, v, sec(8), sec(0), sec(2), {s});
    ASSERT_TRUE(added);
    EXPECT_EQ(timeline->clip(*added)->startTime(), sec(8));
    EXPECT_EQ(undoDescriptions(*timeline), std::vector<std::string>{"Overwrite Edit"});
}

TEST_F(ThreePoint, RefusalsLeaveEverythingAlone) {
    clip(sec(0), sec(10), v);
    // Leaves one step on the redo stack. A refused request that recorded a step after all could
    // then show up through the redo stack as well as the undo stack.
    ASSERT_TRUE(timeline->requestOverwriteEdit(asset, v, sec(2), sec(0), sec(1)));
    ASSERT_TRUE(timeline->undoManager().undo());
    // Must come before the table below, because the requests run while its entries are being
    // built.
    const auto before = observe(*timeline, recorder);
    const struct {
        const char* name;
        bool refused;
    } refusals[] = {
        {"insert, empty range", !timeline->requestInsertEdit(asset, v, sec(2), sec(3), sec(3), {})},
        {"insert, negative range", !timeline->requestInsertEdit(asset, v, sec(2), sec(3), sec(1), {s})},
        {"insert, no time", !timeline->requestInsertEdit(asset, v, Rational::invalid(), sec(0), sec(1), {})},
        {"overwrite, empty range", !timeline->requestOverwriteEdit(asset, v, sec(2), sec(3), sec(3))},
        {"overwrite, negative range", !timeline->requestOverwriteEdit(asset, v, sec(2), sec(3), sec(2))},
        {"ripple overwrite, empty range", !timeline->requestRippleOverwrite(asset, v, sec(2), sec(3), sec(3), {})},
        {"ripple overwrite, negative range", !timeline->requestRippleOverwrite(asset, v, sec(2), sec(3), sec(2), {})},
        {"ripple overwrite, nothing under and empty",
         !timeline->requestRippleOverwrite(asset, v, sec(20), sec(3), sec(3), {})},
    };
    // By now all the requests have run, so each comparison covers their combined effect, while
    // `refused` belongs to one request alone.
    for (const auto& refusal : refusals) {
        EXPECT_TRUE(refusal.refused) << refusal.name;
        EXPECT_TRUE(unchanged(before, observe(*timeline, recorder))) << refusal.name;
    }
}

// Properties on random overlap-free tracks.

/// What a track shows at a time: the asset and the source time, or nothing.
struct Frame {
    std::optional<Uuid> asset;
    Rational sourceTime;
    friend bool operator==(const Frame&, const Frame&) = default;
};

Frame frameAt(const TimelineModel& model, const Uuid& track, const Rational& t) {
    const auto clip = model.clipAt(t, track);
    if (!clip) return {};
    // Works out the source time from the clip's start, so a trimmed clip gives the same answer as
    // before. A clip at 10 with source 0 and its trimmed rest at 14 with source 4 both show source
    // 5 at time 15, at normal speed.
    return {clip->sourceAssetID(), clip->sourceIn() + clip->sourceOffset(t - clip->startTime())};
}

// Builds three tracks (video, audio, video) of six clips each, with times on a quarter-second
// grid. The caller's generator is passed by reference and moves on, so each round gets different
// tracks while the whole run repeats from its seed.
struct RandomTracks {
    std::shared_ptr<TimelineModel> model = TimelineModel::create();
    std::vector<Uuid> tracks;

    explicit RandomTracks(std::mt19937_64& random) {
        std::uniform_int_distribution<std::int64_t> quarters(0, 24);
        const double speeds[] = {1.0, 1.0, 2.0, 0.5, 1.0 / 3.0};
        for (int t = 0; t < 3; ++t) {
            tracks.push_back(t == 1 ? addAudioTrack(*model) : addVideoTrack(*model));
            // The first clip starts between -1 and 5 seconds, so some tracks begin before zero.
            Rational at(quarters(random) - 4, 4);
            for (int i = 0; i < 6; ++i) {
                // Adding 1 keeps the length between a quarter second and 6.25 seconds, never zero.
                const Rational length(quarters(random) + 1, 4);
                const Rational sourceIn(quarters(random), 4);
                auto clip = placeClip(*model, tracks.back(), at, sourceIn, sourceIn + length);
                clip->setSpeed(speeds[static_cast<std::size_t>(quarters(random)) % std::size(speeds)]);
                // `at + length` is the clip's end even after `setSpeed`, because speed does not
                // change the length on the timeline. The added gap is 0, a half or 1 second.
                at = at + length + Rational(quarters(random) % 3, 2);  // touching or apart, never overlapping
            }
        }
    }
};

/// Quarter-second sample times across the whole timeline and some way beyond.
std::vector<Rational> sampleTimes() {
    std::vector<Rational> times;
    // Runs from -2 to 50 seconds. The random tracks start no earlier than -1 and end no later than
    // 5 + 6 × 6.25 + 5 × 1 = 47.5, so each clip lies inside the sampled span.
    for (std::int64_t q = -8; q <= 200; ++q) times.push_back(Rational(q, 4));
    return times;
}

// Overwrites a random range on one track in each round, then asks two things: that the new clip
// alone overlaps the range, and that each sampled time outside it shows the same frame as before
// on all three tracks.
TEST(ThreePointProperties, OverwriteLeavesExactlyTheNewClipInItsRange) {
    std::mt19937_64 random(7);
    for (int round = 0; round < 300; ++round) {
        RandomTracks fixture(random);
        auto& model = *fixture.model;
        const Uuid track = fixture.tracks[static_cast<std::size_t>(round) % 3];
        const Rational at(std::uniform_int_distribution<std::int64_t>(-8, 60)(random), 4);
        const Rational length(std::uniform_int_distribution<std::int64_t>(1, 40)(random), 4);
        std::map<std::pair<std::size_t, std::size_t>, Frame> before;
        const auto times = sampleTimes();
        // Stores values rather than clips, because the edit changes clip objects in place and an
        // old pointer would show the new timing.
        for (std::size_t k = 0; k < fixture.tracks.size(); ++k)
            for (std::size_t i = 0; i < times.size(); ++i) before[{k, i}] = frameAt(model, fixture.tracks[k], times[i]);

        const auto added = model.requestOverwriteEdit(Uuid::random(), track, at, sec(0), length);
        ASSERT_TRUE(added);
        const CoreMediaPlus::TimeRange range(at, length);
        for (const auto& clip : model.clipsOnTrack(track)) {
            const bool overlaps = range.overlaps({clip->startTime(), clip->duration()});
            // Works both ways: an old clip reaching into the range fails, and so does a new clip
            // that misses it. Clips that merely touch the range do not overlap it.
            EXPECT_EQ(overlaps, clip->id() == *added) << "round " << round << ": only the new clip lies in the range";
        }
        for (std::size_t k = 0; k < fixture.tracks.size(); ++k) {
            for (std::size_t i = 0; i < times.size(); ++i) {
                // Inside the range the target track is meant to change; the other tracks are
                // compared there too.
                if (fixture.tracks[k] == track && range.contains(times[i])) continue;
                const Frame& expected = before[{k, i}];
                EXPECT_TRUE(frameAt(model, fixture.tracks[k], times[i]) == expected)
                    << "round " << round << ": what plays at " << times[i] << " outside the range changed";
            }
        }
        // Stops after the first failing round, which would otherwise be followed by many more
        // messages.
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(ThreePointProperties, InsertMovesCapturedClipsByTheLengthAndCutsContiguously) {
    std::mt19937_64 random(11);
    for (int round = 0; round < 300; ++round) {
        RandomTracks fixture(random);
        auto& model = *fixture.model;
        const Uuid track = fixture.tracks[static_cast<std::size_t>(round) % 3];
        // Odd rounds sync-lock the track after the target, wrapping from the last to the first;
        // even rounds move the target alone.
        const TrackIDSet syncLocked =
            round % 2 ? TrackIDSet{fixture.tracks[(static_cast<std::size_t>(round) + 1) % 3]} : TrackIDSet{};
        TrackIDSet moving = syncLocked;
        moving.insert(track);
        const Rational at(std::uniform_int_distribution<std::int64_t>(-8, 60)(random), 4);
        const Rational length(std::uniform_int_distribution<std::int64_t>(1, 40)(random), 4);
        // Taken before the insert, along with the starts and played ranges below, since the edit
        // changes all of them.
        const auto captured = model.captureClipsToShift(at, moving);
        std::map<Uuid, Rational> startsBefore;
        for (const auto& [id, clip] : model.allClips()) startsBefore[id] = clip->startTime();
        std::map<Uuid, CoreMediaPlus::TimeRange> playedBefore;
        for (const auto& [id, clip] : model.allClips()) playedBefore.emplace(id, clip->usedSourceRange());

        const auto added = model.requestInsertEdit(Uuid::random(), track, at, sec(0), length, syncLocked);
        ASSERT_TRUE(added);
        for (const auto& capture : captured)
            EXPECT_EQ(model.clip(capture.clipID)->startTime(), startsBefore[capture.clipID] + length)
                << "round " << round;
        for (const auto& [id, clip] : model.allClips()) {
            // Clips known before keep their ids, so an unknown id other than the new clip's can
            // only be the right part of a cut.
            if (id == *added || startsBefore.contains(id)) continue;
            // A right part: it follows its left part, which now ends at `at`, and plays on contiguously.
            EXPECT_EQ(clip->startTime(), at + length) << "round " << round;
            const auto left = model.clipsOnTrack(clip->trackID());
            // Clips on a track do not overlap, so at most one of them ends at `at`; the known id
            // and the shared asset confirm that it is the other half.
            const auto leftPart = std::find_if(left.begin(), left.end(), [&](const auto& c) {
                return startsBefore.contains(c->id()) && c->endTime() == at &&
                       c->sourceAssetID() == clip->sourceAssetID();
            });
            ASSERT_NE(leftPart, left.end()) << "round " << round;
            const auto& original = playedBefore.at((*leftPart)->id());
            // The two parts must meet in the source and together span what the clip played before:
            // 0 to 10 cut at 5 gives 0 to 5 and 5 to 10. `usedSourceRange` takes speed into
            // account, so this holds for fast and slow clips too.
            EXPECT_EQ((*leftPart)->usedSourceRange().end(), clip->usedSourceRange().start()) << "round " << round;
            EXPECT_EQ((*leftPart)->usedSourceRange().start(), original.start()) << "round " << round;
            EXPECT_EQ(clip->usedSourceRange().end(), original.end()) << "round " << round;
        }
        for (const auto& [id, clip] : model.allClips()) {
            // New ids have no earlier start to compare with, and looking one up with `[]` would
            // add a zero entry to the map.
            if (!moving.contains(clip->trackID()) && startsBefore.contains(id)) {
                EXPECT_EQ(clip->startTime(), startsBefore[id])
                    << "round " << round << ": a track outside the set moved";
            }
        }
        if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace
