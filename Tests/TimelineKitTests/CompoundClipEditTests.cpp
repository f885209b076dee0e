// Compound clips: what creation packs and leaves, what flattening brings back (every nested track, cut to
// the placeholder's range), the refusals, and undo and redo of both, down to ten nested levels.

#include "EditFixtures.h"
#include "RecordedTimeline.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace TimelineKit;
using namespace TimelineKitTesting;
using CoreMediaPlus::TrackType;

namespace {

// One row's clip in whole seconds. Clips with packed set go into the id set handed to creation;
// the others stay on the track as neighbours.
struct Placed {
    std::int64_t start, sourceIn, sourceOut;
    bool packed;
};

// Compares clips by place and source range alone. Ids, speed and the enabled flag are left out,
// because flattening makes new clips with new ids.
Timing timingOf(const ClipModel& clip) { return {clip.startTime(), clip.sourceIn(), clip.sourceOut()}; }

// Keeps the order in which the timeline lists the track's clips; the expected lists are written by
// start time.
std::vector<Timing> timingsOn(const TimelineModel& timeline, const Uuid& trackID) {
    std::vector<Timing> result;
    for (const auto& clip : timeline.clipsOnTrack(trackID)) result.push_back(timingOf(*clip));
    return result;
}

Timing at(std::int64_t start, std::int64_t in, std::int64_t out) { return {sec(start), sec(in), sec(out)}; }

// Tracks and clips laid out through the fixture helpers leave no undo step, so the histories
// checked below contain the requests alone.
struct CompoundEdit : RecordedTimeline {
    Uuid v1 = addVideoTrack(*timeline);
    Uuid v2 = addVideoTrack(*timeline);

    /// The placeholder that stands for the compound.
    std::shared_ptr<ClipModel> placeholderOf(const Uuid& compoundID) const {
        // The link runs from the compound to a clip id, and that clip may be gone. The result is
        // null both when no parent is set and when the clip is not on the timeline.
        const auto& compound = timeline->compoundClips().at(compoundID);
        return compound->parentClipID() ? timeline->clip(*compound->parentClipID()) : nullptr;
    }
    std::shared_ptr<TimelineModel> nestedOf(const Uuid& compoundID) const {
        return timeline->compoundClips().at(compoundID)->nestedTimeline();
    }
    /// A compound of clips [0, 2) and [5, 6) on V1.
    Uuid makeCompound() {
        // The placeholder therefore covers [0, 6) with source [0, 6), and the gap [2, 5) lies
        // inside it. Later tests rely on these numbers.
        const auto a = placeClip(*timeline, v1, sec(0), sec(0), sec(2));
        const auto b = placeClip(*timeline, v1, sec(5), sec(1), sec(2));
        return timeline->requestCreateCompoundClip({a->id(), b->id()}).value();
    }
};

TEST_F(CompoundEdit, CreationRefusalsChangeNothing) {
    const auto onV1 = placeClip(*timeline, v1, sec(0), sec(0), sec(2));
    const auto onV2 = placeClip(*timeline, v2, sec(4), sec(0), sec(2));
    const struct {
        const char* what;
        TimelineModel::ClipIDSet ids;
    } cases[] = {
        {"empty set", {}},
        {"no id names a clip", {Uuid::random(), Uuid::random()}},
        {"clips on different tracks", {onV1->id(), onV2->id()}},
        {"different tracks plus an unknown id", {onV1->id(), onV2->id(), Uuid::random()}},
    };
    // The rows share one timeline, which works because a refused creation must leave both the
    // state and the recorded events as they were.
    for (const auto& c : cases) {
        const auto before = observe(*timeline, recorder);
        EXPECT_FALSE(timeline->requestCreateCompoundClip(c.ids)) << c.what;
        EXPECT_TRUE(unchanged(before, observe(*timeline, recorder))) << c.what;
    }
}

TEST_F(CompoundEdit, CreationPacksTheClipsAndLeavesThePlaceholder) {
    // The placeholder starts at the earliest packed start and runs to the latest packed end, and
    // the copies are shifted so that the earliest starts at 0. Clips [3, 13) and [4, 5) give a
    // placeholder at 3 with source [0, 10) and copies at 0 and 1.
    const struct {
        const char* what;
        std::vector<Placed> clips;
        bool withUnknownID;
        std::vector<Timing> nested;  // the copies on the nested timeline's only track
        Timing placeholder;
        std::vector<Timing> leftOnTrack;  // the clips of V1 after creation, placeholder included, by start
    } cases[] = {
        {"one clip at 10 with source [2, 5)", {{10, 2, 5, true}}, false, {at(0, 2, 5)}, at(10, 0, 3), {at(10, 0, 3)}},
        {"an unknown id besides changes nothing",
         {{10, 2, 5, true}},
         true,
         {at(0, 2, 5)},
         at(10, 0, 3),
         {at(10, 0, 3)}},
        {"a gap with an unpacked clip in it",
         {{0, 0, 2, true}, {5, 0, 1, true}, {2, 0, 3, false}},
         false,
         {at(0, 0, 2), at(5, 0, 1)},
         at(0, 0, 6),
         {at(0, 0, 6), at(2, 0, 3)}},
        {"the latest end need not be the last start",
         {{3, 0, 10, true}, {4, 0, 1, true}},
         false,
         {at(0, 0, 10), at(1, 0, 1)},
         at(3, 0, 10),
         {at(3, 0, 10)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets a fresh timeline, so the fixture's recorder and V1 no longer belong to it.
        // A local recorder and a new V1 take their place.
        timeline = TimelineModel::create();
        EventRecorder events(*timeline);
        v1 = addVideoTrack(*timeline);
        TimelineModel::ClipIDSet ids;
        std::vector<Uuid> packedIDs;
        for (const auto& p : c.clips) {
            const auto clip = placeClip(*timeline, v1, sec(p.start), sec(p.sourceIn), sec(p.sourceOut));
            if (p.packed) {
                ids.insert(clip->id());
                packedIDs.push_back(clip->id());
            }
        }
        // Ids that name no clip are skipped as long as at least one other id does name one.
        if (c.withUnknownID) ids.insert(Uuid::random());

        const auto compoundID = timeline->requestCreateCompoundClip(ids);
        ASSERT_TRUE(compoundID);
        const auto placeholder = placeholderOf(*compoundID);
        ASSERT_TRUE(placeholder);
        // The placeholder plays the compound as its source asset, while the compound names the
        // placeholder as its parent clip. These are two different ids, and isCompoundClip answers
        // for the clip's id alone.
        EXPECT_EQ(placeholder->sourceAssetID(), *compoundID);
        EXPECT_NE(placeholder->id(), *compoundID);
        EXPECT_EQ(timingOf(*placeholder), c.placeholder);
        // In the gap row the unpacked clip [2, 5) stays where it was, although the placeholder [0,
        // 6) now overlaps it on the same track.
        EXPECT_EQ(timingsOn(*timeline, v1), c.leftOnTrack);
        for (const auto& id : packedIDs) EXPECT_FALSE(timeline->clip(id)) << "packed clips leave the timeline";
        EXPECT_TRUE(timeline->isCompoundClip(placeholder->id()));
        EXPECT_FALSE(timeline->isCompoundClip(*compoundID));
        EXPECT_EQ(timeline->nestedTimeline(placeholder->id()), nestedOf(*compoundID));

        const auto nested = nestedOf(*compoundID);
        EXPECT_EQ(timeline->compoundClips().at(*compoundID)->name(), "Compound Clip");
        ASSERT_EQ(nested->videoTracks().size(), 1u);
        EXPECT_TRUE(nested->audioTracks().empty());
        EXPECT_EQ(timingsOn(*nested, nested->videoTracks()[0]->id()), c.nested);
        EXPECT_EQ(undoDescriptions(*timeline), std::vector<std::string>{"Create Compound Clip"});
        EXPECT_TRUE(events.texts().empty()) << "nothing is published on the packing timeline";
        // The nested timeline has a history of its own: one step for its track and one for each
        // copy. Resizing fills the new entries with the clip step, so two copies give three
        // entries.
        std::vector<std::string> nestedHistory{"Add Track"};
        nestedHistory.resize(1 + c.nested.size(), "Add Clip");
        EXPECT_EQ(undoDescriptions(*nested), nestedHistory);
    }
}

TEST_F(CompoundEdit, CopiesKeepSpeedRampAndEnabledFlag) {
    const auto fast = placeClip(*timeline, v1, sec(0), sec(0), sec(4));
    fast->setSpeed(2.0);
    const auto ramped = placeClip(*timeline, v1, sec(4), sec(0), sec(2));
    ramped->setSpeedRamp(CoreMediaPlus::TimeRemapCurve::constantSpeed(2.0, 4.0));
    ramped->setEnabled(false);
    const auto compoundID = timeline->requestCreateCompoundClip({fast->id(), ramped->id()}).value();
    // Speed 2 does not shorten the first clip here: 4 s and 2 s of timeline length make 6 s.
    EXPECT_EQ(timingOf(*placeholderOf(compoundID)), at(0, 0, 6)) << "clips count with their timeline length";

    const auto nested = nestedOf(compoundID);
    const auto copies = nested->clipsOnTrack(nested->videoTracks()[0]->id());
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0]->speed(), 2.0);
    EXPECT_TRUE(copies[0]->isEnabled());
    // The packed clip has left the timeline, but the local pointer keeps it alive, so its ramp can
    // still serve as the expected value.
    EXPECT_EQ(copies[1]->speedRamp(), ramped->speedRamp());
    EXPECT_FALSE(copies[1]->isEnabled());

    // Flattening copies the clips a second time, so speed, ramp and enabled flag have to survive
    // this step as well as creation.
    ASSERT_TRUE(timeline->requestFlattenCompoundClip(compoundID));
    const auto back = timeline->clipsOnTrack(v1);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0]->speed(), 2.0);
    EXPECT_EQ(back[1]->speedRamp(), ramped->speedRamp());
    EXPECT_FALSE(back[1]->isEnabled());
}

TEST_F(CompoundEdit, CreateFlattenUndoUndoRedoRedo) {
    const auto a = placeClip(*timeline, v1, sec(0), sec(0), sec(2));
    const auto b = placeClip(*timeline, v1, sec(5), sec(1), sec(2));
    // One disabled clip makes the captured states differ if a flag is lost on the way through undo
    // or redo.
    b->setEnabled(false);
    const auto original = captureState(*timeline);

    const auto compoundID = timeline->requestCreateCompoundClip({a->id(), b->id()}).value();
    const auto created = captureState(*timeline);
    // Kept as an id so that the check after redo can tell the old placeholder from a newly made
    // one.
    const Uuid placeholderID = placeholderOf(compoundID)->id();
    ASSERT_TRUE(timeline->requestFlattenCompoundClip(compoundID));
    const auto flattened = captureState(*timeline);
    // The clips return to their old times, the gap included, because each is placed at its nested
    // time plus the placeholder's start.
    EXPECT_EQ(timingsOn(*timeline, v1), (std::vector<Timing>{at(0, 0, 2), at(5, 1, 2)}));
    EXPECT_FALSE(timeline->clip(a->id())) << "flattening makes new clips";
    EXPECT_FALSE(timeline->compoundClips().contains(compoundID));
    EXPECT_EQ(undoDescriptions(*timeline), (std::vector<std::string>{"Create Compound Clip", "Flatten Compound Clip"}));
    EXPECT_TRUE(recorder.texts().empty());

    // Undo runs in reverse order: first the placeholder and its compound come back, then the
    // packed clips.
    ASSERT_TRUE(timeline->undoManager().undo());
    EXPECT_TRUE(sameState(created, captureState(*timeline))) << "undo of the flatten";
    ASSERT_TRUE(timeline->undoManager().undo());
    EXPECT_TRUE(sameState(original, captureState(*timeline))) << "undo of the creation";
    // Redo has to restore the placeholder and compound under their old ids, since the flatten that
    // is redone next works on that same compound.
    ASSERT_TRUE(timeline->undoManager().redo());
    EXPECT_TRUE(sameState(created, captureState(*timeline))) << "redo: same placeholder, same compound";
    EXPECT_TRUE(timeline->isCompoundClip(placeholderID));
    ASSERT_TRUE(timeline->undoManager().redo());
    EXPECT_TRUE(sameState(flattened, captureState(*timeline))) << "redo: the same new clips";
}

TEST_F(CompoundEdit, FlattenBringsBackEveryNestedTrack) {
    const auto compoundID = makeCompound();
    const auto nested = nestedOf(compoundID);
    // Clips added inside the nested timeline: on a second video track and on an audio track.
    const Uuid nestedV2 = nested->requestTrackInsert(1, TrackType::video).value();
    // The nested timeline is edited through its own requests, so these steps go into its history
    // and not into the parent's.
    const Uuid nestedA1 = nested->requestTrackInsert(0, TrackType::audio).value();
    const Uuid music = Uuid::random();
    ASSERT_TRUE(nested->requestAddClip(music, nestedA1, sec(1), sec(0), sec(3)));
    ASSERT_TRUE(nested->requestAddClip(Uuid::random(), nestedV2, sec(0), sec(0), sec(1)));
    // V2 of the parent holds a clip across the placeholder's span, so the second nested video track needs
    // a track of its own.
    placeClip(*timeline, v2, sec(3), sec(0), sec(1));
    const Uuid a1 = addAudioTrack(*timeline);
    placeClip(*timeline, a1, sec(20), sec(0), sec(1));  // clear of the span: A1 is free
    // Captured after the edits inside the compound, because undoing the flatten must bring the
    // nested timeline back with them.
    const auto before = captureState(*timeline);

    EXPECT_FALSE(timeline->flattenRefusal(compoundID));
    ASSERT_TRUE(timeline->requestFlattenCompoundClip(compoundID));
    // A track counts as free when nothing on it touches the placeholder's whole span. The nested
    // clip [0, 1) would not meet the clip [3, 4) on V2, yet that clip lies within [0, 6), so a
    // third track is added.
    ASSERT_EQ(timeline->videoTracks().size(), 3u);
    EXPECT_EQ(timeline->videoTracks()[2]->name(), "V3");
    EXPECT_EQ(timingsOn(*timeline, v1), (std::vector<Timing>{at(0, 0, 2), at(5, 1, 2)}));
    EXPECT_EQ(timingsOn(*timeline, timeline->videoTracks()[2]->id()), std::vector<Timing>{at(0, 0, 1)});
    // The clips come sorted by start: the returned one at 1, then the one already there at 20. A1
    // is reused, so the audio track count stays at 1.
    const auto audio = timeline->clipsOnTrack(a1);
    ASSERT_EQ(audio.size(), 2u);
    EXPECT_EQ(audio[0]->sourceAssetID(), music) << "the audio clip comes back on the free audio track";
    EXPECT_EQ(timingOf(*audio[0]), at(1, 0, 3));
    EXPECT_EQ(timeline->audioTracks().size(), 1u);
    const auto after = captureState(*timeline);
    expectUndoRedo(*timeline, before, after);
}

TEST_F(CompoundEdit, FlattenAddsTracksWhereNoneIsFree) {
    const auto compoundID = makeCompound();
    const auto nested = nestedOf(compoundID);
    // The parent has no audio track at all, so each of the two nested ones needs a new track
    // there.
    const Uuid nestedA1 = nested->requestTrackInsert(0, TrackType::audio).value();
    const Uuid nestedA2 = nested->requestTrackInsert(1, TrackType::audio).value();
    ASSERT_TRUE(nested->requestAddClip(Uuid::random(), nestedA1, sec(0), sec(0), sec(6)));
    ASSERT_TRUE(nested->requestAddClip(Uuid::random(), nestedA2, sec(2), sec(0), sec(1)));
    const auto before = captureState(*timeline);

    ASSERT_TRUE(timeline->requestFlattenCompoundClip(compoundID));
    ASSERT_EQ(timeline->audioTracks().size(), 2u);
    EXPECT_EQ(timeline->audioTracks()[0]->name(), "A1");
    EXPECT_EQ(timeline->audioTracks()[1]->name(), "A2");
    // The nested tracks keep their order: what lay on the first comes out on A1, what lay on the
    // second on A2.
    EXPECT_EQ(timingsOn(*timeline, timeline->audioTracks()[0]->id()), std::vector<Timing>{at(0, 0, 6)});
    EXPECT_EQ(timingsOn(*timeline, timeline->audioTracks()[1]->id()), std::vector<Timing>{at(2, 0, 1)});
    EXPECT_EQ(undoDescriptions(*timeline).back(), "Flatten Compound Clip") << "one step, tracks included";
    // The new tracks belong to the flatten's single step, so one undo must remove them along with
    // the clips.
    const auto after = captureState(*timeline);
    expectUndoRedo(*timeline, before, after);
}

TEST_F(CompoundEdit, FlattenCutsTheClipsToThePlaceholdersRange) {
    // Nested: [0, 2) at speed 2, [2, 4) and [5, 6); the placeholder, moved to V2 at 20, shows [1, 5.5).
    const auto a = placeClip(*timeline, v1, sec(0), sec(0), sec(2));
    a->setSpeed(2.0);
    const auto b = placeClip(*timeline, v1, sec(2), sec(10), sec(12));
    const auto c = placeClip(*timeline, v1, sec(5), sec(0), sec(1));
    const auto compoundID = timeline->requestCreateCompoundClip({a->id(), b->id(), c->id()}).value();
    const Uuid placeholderID = placeholderOf(compoundID)->id();
    // Moving to V2 shows that the result follows the placeholder's present track and start, not
    // the place where the clips were packed.
    ASSERT_TRUE(timeline->requestClipMove(placeholderID, v2, sec(20)));
    ASSERT_TRUE(timeline->requestClipResize(placeholderID, CoreMediaPlus::TrimEdge::leading, sec(21)));
    ASSERT_TRUE(timeline->requestClipResize(placeholderID, CoreMediaPlus::TrimEdge::trailing, Rational(51, 2)));
    // Trimming the start from 20 to 21 raises source in to 1, and trimming the end from 26 to 25.5
    // lowers source out to 5.5. Nested time t now plays at 21 + (t - 1).
    ASSERT_EQ(timingOf(*timeline->clip(placeholderID)), (Timing{sec(21), sec(1), Rational(11, 2)}));

    ASSERT_TRUE(timeline->requestFlattenCompoundClip(compoundID));
    // The first clip loses 1 s of timeline, which at speed 2 is 2 s of source, so it starts at
    // source 2. The remaining second of length puts source out at 3. The last clip is cut at
    // nested time 5.5, half a second in.
    EXPECT_EQ(timingsOn(*timeline, v2), (std::vector<Timing>{
                                            at(21, 2, 3),                       // its second half, at speed 2
                                            at(22, 10, 12),                     // whole
                                            {sec(25), sec(0), Rational(1, 2)},  // its first half
                                        }));
    EXPECT_TRUE(timeline->clipsOnTrack(v1).empty());
}

TEST_F(CompoundEdit, DisabledPlaceholderBringsBackDisabledClips) {
    const auto compoundID = makeCompound();
    // The packed clips themselves are enabled, so a disabled result can come from the placeholder
    // alone.
    placeholderOf(compoundID)->setEnabled(false);
    ASSERT_TRUE(timeline->requestFlattenCompoundClip(compoundID));
    for (const auto& clip : timeline->clipsOnTrack(v1)) EXPECT_FALSE(clip->isEnabled());
    // The flag was written directly on the clip and not by a request, so one undo takes back the
    // flatten and leaves the placeholder disabled.
    ASSERT_TRUE(timeline->undoManager().undo());
    EXPECT_FALSE(timeline->clip(timeline->compoundClips().at(compoundID)->parentClipID().value())->isEnabled());
}

TEST_F(CompoundEdit, FlattenRefusalsSayWhyAndChangeNothing) {
    const auto compoundID = makeCompound();
    const Uuid placeholderID = placeholderOf(compoundID)->id();
    const auto nested = nestedOf(compoundID);
    // Each row brings about one obstacle and takes it away again, so the next row starts from a
    // compound that can be flattened. The reasons are compared word for word.
    const struct {
        const char* what;
        std::function<Uuid()> arrange;  // gives the id to flatten
        std::function<void()> restore;
        std::string reason;
    } cases[] = {
        {"a clip id instead of a compound id", [&] { return placeholderID; }, [] {}, "No compound clip has this id."},
        {"placeholder deleted",
         [&] {
             // The compound stays in the table when its placeholder is deleted, which is why this
             // row gets a different reason from that of an unknown id.
             timeline->requestClipDelete(placeholderID);
             return compoundID;
         },
         [&] { timeline->undoManager().undo(); }, "The compound clip's placeholder clip is not on the timeline."},
        {"placeholder at speed 2",
         [&] {
             timeline->clip(placeholderID)->setSpeed(2.0);
             return compoundID;
         },
         [&] { timeline->clip(placeholderID)->setSpeed(1.0); },
         "The compound clip plays at a changed speed or through a speed ramp, which its clips cannot take over."},
        {"a marker inside",
         [&] {
             nested->markerManager().addMarker(TimelineMarker(Uuid::random(), "M", sec(1), std::nullopt,
                                                              MarkerType::standard, TimelineMarker::Color::red, ""));
             return compoundID;
         },
         [&] { nested->markerManager().removeMarker(nested->markerManager().markers().front().id); },
         "The compound clip's nested timeline has markers, which flattening cannot bring back."},
        {"a subtitle inside",
         [&] {
             auto track = SubtitleTrackModel::create(Uuid::random(), "S");
             track->addCue(SubtitleCue(Uuid::random(), "hi", sec(0), sec(1), SubtitleStyle::defaultStyle()));
             nested->setSubtitleTracks({track});
             return compoundID;
         },
         [&] { nested->setSubtitleTracks({}); },
         "The compound clip's nested timeline has subtitles, which flattening cannot bring back."},
    };
    for (const auto& c : cases) {
        const Uuid id = c.arrange();
        // Taken after the row's own change, so that the comparison covers the refused request and
        // nothing else.
        const auto before = observe(*timeline, recorder);
        EXPECT_EQ(timeline->flattenRefusal(id), c.reason) << c.what;
        EXPECT_FALSE(timeline->requestFlattenCompoundClip(id)) << c.what;
        EXPECT_TRUE(unchanged(before, observe(*timeline, recorder))) << c.what;
        c.restore();
        // An empty result means no objection. It shows that the obstacle was the sole reason and
        // that the refusal did not harm the compound.
        EXPECT_FALSE(timeline->flattenRefusal(compoundID)) << "after " << c.what;
    }
}

TEST_F(CompoundEdit, SecondFlattenIsRefusedUntilTheFirstIsUndone) {
    const auto compoundID = makeCompound();
    ASSERT_TRUE(timeline->requestFlattenCompoundClip(compoundID));
    // These are the clips themselves, held by shared pointer, so their ids can still be read after
    // the undo has taken them off the timeline.
    const auto firstIDs = timeline->clipsOnTrack(v1);
    EXPECT_FALSE(timeline->requestFlattenCompoundClip(compoundID));
    ASSERT_TRUE(timeline->undoManager().undo());
    // A new request makes new clips with new ids. A redo would have brought back the first ones
    // instead.
    ASSERT_TRUE(timeline->requestFlattenCompoundClip(compoundID));
    const auto secondIDs = timeline->clipsOnTrack(v1);
    ASSERT_EQ(secondIDs.size(), firstIDs.size());
    for (std::size_t i = 0; i < secondIDs.size(); ++i) EXPECT_NE(secondIDs[i]->id(), firstIDs[i]->id());
}

TEST_F(CompoundEdit, FlattenOfAnEmptyNestedTimelineRemovesThePlaceholder) {
    // The second round reuses the same timeline, which works because the first leaves V1 empty. It
    // also removes the nested track, so flattening has to cope with no tracks as well as with an
    // empty one.
    for (const bool removeTrack : {false, true}) {
        const auto compoundID = makeCompound();
        const auto nested = nestedOf(compoundID);
        for (const auto& clip : nested->clipsOnTrack(nested->videoTracks()[0]->id()))
            nested->requestClipDelete(clip->id());
        if (removeTrack) nested->requestTrackRemove(nested->videoTracks()[0]->id());
        // The placeholder is still there: emptying the nested timeline does not touch the clip
        // that stands for it in the parent.
        const Uuid placeholderID = placeholderOf(compoundID)->id();
        ASSERT_TRUE(timeline->requestFlattenCompoundClip(compoundID));
        EXPECT_FALSE(timeline->clip(placeholderID));
        EXPECT_FALSE(timeline->compoundClips().contains(compoundID));
        EXPECT_TRUE(timeline->clipsOnTrack(v1).empty());
        EXPECT_EQ(undoDescriptions(*timeline).back(), "Flatten Compound Clip");
    }
}

// A placeholder packed into a new compound stays a compound of the outer timeline's table and follows its
// copy, so flattening the levels one after the other brings back the original clips.
TEST_F(CompoundEdit, TenLevelsPackedAndFlattenedBack) {
    const auto a = placeClip(*timeline, v1, sec(3), sec(0), sec(2));
    const auto b = placeClip(*timeline, v1, sec(7), sec(4), sec(5));
    const auto original = captureState(*timeline);
    // The first compound is made before the loop, and nine more follow, which makes ten.
    std::vector<Uuid> compounds{timeline->requestCreateCompoundClip({a->id(), b->id()}).value()};
    for (int level = 1; level < 10; ++level) {
        const auto packedPlaceholder = placeholderOf(compounds.back());
        const auto next = timeline->requestCreateCompoundClip({packedPlaceholder->id()});
        ASSERT_TRUE(next) << level;
        const auto nested = nestedOf(*next);
        // The inner compound is not handed down to the nested timeline, so the copied placeholder
        // does not count as a compound there.
        EXPECT_TRUE(nested->compoundClips().empty());
        const auto copy = nested->clipsOnTrack(nested->videoTracks()[0]->id()).front();
        EXPECT_FALSE(nested->isCompoundClip(copy->id()));
        // The older compound now names the copy as its parent clip. Without this it would still
        // point at the packed placeholder, which has left the timeline.
        EXPECT_EQ(timeline->compoundClips().at(compounds.back())->parentClipID(), copy->id());
        compounds.push_back(*next);
    }
    EXPECT_EQ(timeline->compoundClips().size(), 10u);
    // The newest goes first. An older compound's placeholder lies inside the newer one and reaches
    // the timeline when that is flattened; before then its own flatten would be refused.
    for (auto level = compounds.rbegin(); level != compounds.rend(); ++level)
        ASSERT_TRUE(timeline->requestFlattenCompoundClip(*level)) << timeline->flattenRefusal(*level).value_or("");
    EXPECT_TRUE(timeline->compoundClips().empty());
    // The levels between share one span: from 3 to 8, thus a placeholder at 3 with source [0, 5).
    // The starts come back as 3 + 0 and 3 + 4.
    EXPECT_EQ(timingsOn(*timeline, v1), (std::vector<Timing>{at(3, 0, 2), at(7, 4, 5)}));
    while (timeline->undoManager().canUndo()) ASSERT_TRUE(timeline->undoManager().undo());
    // Ten creations and ten flattens have been undone by now, so the first clips must be back
    // under their own ids.
    EXPECT_TRUE(sameState(original, captureState(*timeline)));
}

// Compounds made inside nested timelines, ten deep; flattening from the top carries each inner compound
// out. Run under the address and leak sanitizers this also shows that the levels free each other.
TEST_F(CompoundEdit, TenLevelsNestedInsideEachOther) {
    const auto clip = placeClip(*timeline, v1, sec(0), sec(0), sec(4));
    const auto original = captureState(*timeline);
    // Each round packs the sole clip of the current level and then steps into the new nested
    // timeline, so each compound sits in the table of the level that made it.
    auto level = timeline;
    Uuid packed = clip->id();
    std::vector<std::pair<std::shared_ptr<TimelineModel>, Uuid>> levels;
    for (int depth = 0; depth < 10; ++depth) {
        const auto compoundID = level->requestCreateCompoundClip({packed}).value();
        levels.emplace_back(level, compoundID);
        const auto nested = level->compoundClips().at(compoundID)->nestedTimeline();
        // The copy has a place on the nested timeline, and its id is what the next round has to
        // pack there.
        packed = nested->clipsOnTrack(nested->videoTracks()[0]->id()).front()->id();
        level = nested;
    }
    const auto packedDeep = captureState(*timeline);
    // The captured fields reach down through the nested timelines, so counting the compound names
    // counts the levels.
    const auto packedFields = packedDeep.fields();
    EXPECT_EQ(std::count_if(packedFields.begin(), packedFields.end(),
                            [](const auto& field) {
                                return field.first.ends_with(".name") && field.second == "\"Compound Clip\"";
                            }),
              10);

    // Each flatten at the top brings out the next level's placeholder with its compound.
    for (int depth = 0; depth < 10; ++depth) {
        // There is one compound at the top in each round: flattening takes the current one out of
        // the table and puts the next inner one in.
        ASSERT_EQ(timeline->compoundClips().size(), 1u) << depth;
        const Uuid compoundID = timeline->compoundClips().begin()->first;
        ASSERT_TRUE(timeline->requestFlattenCompoundClip(compoundID)) << depth;
        const auto back = timeline->clipsOnTrack(v1);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(timingOf(*back.front()), at(0, 0, 4));
        // Rounds 0 to 8 bring out the placeholder of the next level, and round 9 brings out the
        // real clip.
        EXPECT_EQ(timeline->isCompoundClip(back.front()->id()), depth < 9) << depth;
    }
    EXPECT_TRUE(timeline->compoundClips().empty());
    // The clip was copied at each level and has a new id, so its source asset is what shows that
    // it is the original's material.
    EXPECT_EQ(timeline->clipsOnTrack(v1).front()->sourceAssetID(), clip->sourceAssetID());
    for (int depth = 0; depth < 10; ++depth) ASSERT_TRUE(timeline->undoManager().undo());
    EXPECT_TRUE(sameState(packedDeep, captureState(*timeline)));
    // One step is left at the top, the first creation. The nine others were recorded in the
    // histories of the nested timelines and went away with them.
    ASSERT_TRUE(timeline->undoManager().undo());
    EXPECT_TRUE(sameState(original, captureState(*timeline)));
}

TEST_F(CompoundEdit, FlattenCarriesAMulticamOfTheNestedTimeline) {
    const auto compoundID = makeCompound();
    const auto nested = nestedOf(compoundID);
    const Uuid nestedV1 = nested->videoTracks()[0]->id();
    // The multicam starts at 2, in the gap between the packed clips at 0 and 5, so it comes back
    // as the middle one of three.
    const auto multicamID = nested->requestCreateMulticamClip(
        {MulticamAngle(Uuid::random(), "Cam", Uuid::random(), sec(0), sec(9))}, nestedV1, sec(2), sec(3));
    ASSERT_TRUE(multicamID);
    ASSERT_TRUE(timeline->requestFlattenCompoundClip(compoundID));
    // Its entry has to move into the parent's table together with the clip, or the returned clip
    // would not be recognised as a multicam there.
    EXPECT_TRUE(timeline->multicamClips().contains(*multicamID));
    const auto back = timeline->clipsOnTrack(v1);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_TRUE(timeline->isMulticamClip(back[1]->id()));
    // Undoing the flatten must take the entry out of the parent's table again, as the multicam
    // then belongs to the nested timeline once more.
    ASSERT_TRUE(timeline->undoManager().undo());
    EXPECT_FALSE(timeline->multicamClips().contains(*multicamID));
}

}  // namespace
