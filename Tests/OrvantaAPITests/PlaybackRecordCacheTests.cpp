// The program player's build records are kept from one build to the next: after any kind of edit the kept
// records equal records made from nothing, and the tracks the edit did not touch are handed out as the very
// same records (a build then knows them unchanged without comparing their clips).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "EffectsEngine/EffectInstance.h"
#include "EngineFixture.h"
#include "MediaManager/AssetImporter.h"
#include "OrvantaAPI/Facades/TransitionAPI.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/Playback/PlaybackBuildRecords.h"
#include "OrvantaAPI/Stores/ColorGradingStore.h"
#include "OrvantaAPI/Stores/EffectStackStore.h"
#include "ProjectModel/Project.h"
#include "RenderEngine/CompositionBuildCache.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"
#include "TimelineKit/TimelineModel.h"
#include "TimelineKit/VideoTrackModel.h"

namespace {

using namespace OrvantaAPITesting;
using CoreMediaPlus::Rational;
using CoreMediaPlus::TrimEdge;
using OrvantaAPI::PlaybackBuildRecords;
using Platform::Core::Uuid;

class PlaybackRecordCacheTest : public EngineTest {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<TestSupport::TempDir>("orvanta-record-cache");
        clipFile = TestSupport::makeIndexedVideo(*folder / "clip.mp4",
                                                 {.width = 64, .height = 48, .seconds = 4.0, .withAudio = true});
    }
    static void TearDownTestSuite() { folder.reset(); }

    void SetUp() override {
        const auto ids = importIntoEngine({clipFile});
        asset = ids.at(0);
    }

    // The records every track would have if made from nothing now, video tracks first.
    std::vector<RenderEngine::CompositionBuilder::SharedTrackBuildData> madeFromNothing() {
        auto records = OrvantaAPI::makePlaybackBuildRecords(
            OrvantaAPI::liveTimeline(*engine), engine->importedAssetTables(), engine->effectStacks(),
            engine->transitionStore(), engine->project().settings, OrvantaAPI::AudioTrackSettings::inMixer,
            &engine->colorGradingStore());
        return allTracks(std::move(records));
    }
    static std::vector<RenderEngine::CompositionBuilder::SharedTrackBuildData> allTracks(PlaybackBuildRecords records) {
        auto tracks = std::move(records.videoTracks);
        tracks.insert(tracks.end(), records.audioTracks.begin(), records.audioTracks.end());
        return tracks;
    }

    static inline std::unique_ptr<TestSupport::TempDir> folder;
    static inline std::filesystem::path clipFile;
    Uuid asset;
};

struct Edit {
    std::string name;
    std::function<void()> apply;
    /// The tracks whose records change (0, 1: the video tracks; 2: the audio track; 3, 4: the sound of the
    /// video tracks' clips).
    std::set<std::size_t> changedTracks;
};

TEST_F(PlaybackRecordCacheTest, AfterEachKindOfEditTheKeptRecordsAreThoseMadeFromNothing) {
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const Uuid lower = *timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
    const Uuid upper = *timeline.requestTrackInsert(1, CoreMediaPlus::TrackType::video);
    const Uuid sound = *timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::audio);
    const auto add = [&](const Uuid& track, int start, int length) {
        return *timeline.requestAddClip(asset, track, Rational(start, 1), Rational(0, 1), Rational(length, 1));
    };
    const Uuid first = add(lower, 0, 2);
    const Uuid second = add(lower, 2, 2);
    const Uuid above = add(upper, 1, 2);
    const Uuid heard = add(sound, 0, 3);
    const Uuid transition = Uuid::random();
    const Uuid soundTransition = Uuid::random();
    const auto addEffect = [&](const Uuid& clip) {
        engine->effectStacks().stack(clip)->append(std::make_shared<EffectsEngine::EffectInstance>(
            Uuid::random(), "CIColorInvert", "Invert", CoreMediaPlus::ParameterValues::Map{}));
    };

    const std::vector<Edit> edits = {
        {"move within the track", [&] { timeline.requestClipMove(above, upper, Rational(5, 1)); }, {1, 4}},
        {"move to another track", [&] { timeline.requestClipMove(second, upper, Rational(8, 1)); }, {0, 1, 3, 4}},
        {"move back", [&] { timeline.requestClipMove(second, lower, Rational(2, 1)); }, {0, 1, 3, 4}},
        {"trim", [&] { timeline.requestClipResize(first, TrimEdge::trailing, Rational(3, 2)); }, {0, 3}},
        {"trim back", [&] { timeline.requestClipResize(first, TrimEdge::trailing, Rational(2, 1)); }, {0, 3}},
        {"add", [&] { add(sound, 4, 1); }, {2}},
        {"remove", [&] { timeline.requestClipDelete(above); }, {1, 4}},
        {"undo the removal", [&] { timeline.undoManager().undo(); }, {1, 4}},
        {"split", [&] { timeline.requestClipSplit(first, Rational(1, 1)); }, {0, 3}},
        {"disable", [&] { timeline.requestSetClipEnabled(above, false); }, {1, 4}},
        {"effect added", [&] { addEffect(second); }, {0, 3}},
        {"transition added",
         [&] {
             const Uuid left = timeline.clipAt(Rational(3, 2), lower)->id();
             engine->transitions().store().add(EffectsEngine::TransitionInstance(
                 transition, EffectsEngine::TransitionType::crossDissolve(), Rational(1, 2), left, second));
         },
         {0, 3}},
        {"transition removed", [&] { engine->transitions().store().remove(transition); }, {0, 3}},
        // The audio track's records carry the transitions joining its clips too: they crossfade its sound.
        {"transition added on the audio track",
         [&] {
             const Uuid next = add(sound, 3, 1);
             engine->transitions().store().add(EffectsEngine::TransitionInstance(
                 soundTransition, EffectsEngine::TransitionType::crossDissolve(), Rational(1, 2), heard, next));
         },
         {2}},
        {"transition removed from the audio track",
         [&] { engine->transitions().store().remove(soundTransition); },
         {2}},
        {"video track muted", [&] { timeline.videoTracks().at(1)->setMuted(true); }, {1}},
        // The mixer applies a track's mute and solo to the sound: its records stay as they were.
        {"video track's sound muted", [&] { timeline.videoTracks().at(1)->setSoundMuted(true); }, {}},
        {"sound track soloed", [&] { timeline.audioTracks().at(0)->setSolo(true); }, {}},
        // Once every track is marked, later changes before the build are not looked at; they are still seen.
        {"every track's look changed, then a transition added",
         [&] {
             addEffect(above);
             addEffect(heard);
             addEffect(second);
             const Uuid left = timeline.clipAt(Rational(3, 2), lower)->id();
             engine->transitions().store().add(EffectsEngine::TransitionInstance(
                 transition, EffectsEngine::TransitionType::crossDissolve(), Rational(1, 2), left, second));
         },
         {0, 1, 2, 3, 4}},
    };

    auto before = allTracks(engine->playbackBuildRecords());
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        edit.apply();
        const auto kept = allTracks(engine->playbackBuildRecords());
        const auto fresh = madeFromNothing();
        ASSERT_EQ(kept.size(), fresh.size());
        ASSERT_EQ(kept.size(), before.size());
        for (std::size_t i = 0; i < kept.size(); ++i) {
            SCOPED_TRACE("track " + std::to_string(i));
            EXPECT_TRUE(RenderEngine::sameTrackRecords(*kept[i], *fresh[i]));
            EXPECT_EQ(kept[i] != before[i], edit.changedTracks.contains(i)) << "made anew";
        }
        before = kept;
    }
}

// On tracks of many clips joined by transitions, an edit of a few clips remakes the records of those clips
// only (the rest copied), and the records equal those made from nothing: a split (which hands the cut clip's
// right transition to the new clip), a move within and across tracks, trims, a delete, an effect, a transition
// changed and removed, and the undos of each.
TEST_F(PlaybackRecordCacheTest, RecordsOfTheClipsAnEditTouchedAreMadeAnewTheRestKept) {
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const Uuid lower = *timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
    const Uuid upper = *timeline.requestTrackInsert(1, CoreMediaPlus::TrackType::video);
    auto& store = engine->transitions().store();
    std::vector<Uuid> clips, transitions;
    for (const Uuid& track : {lower, upper})
        for (int i = 0; i < 40; ++i) {
            clips.push_back(*timeline.requestAddClip(asset, track, Rational(i, 2), Rational(0, 1), Rational(1, 2)));
            if (i % 4 == 3) {
                transitions.push_back(Uuid::random());
                store.add(EffectsEngine::TransitionInstance(transitions.back(),
                                                            EffectsEngine::TransitionType::crossDissolve(),
                                                            Rational(1, 4), clips[clips.size() - 2], clips.back()));
            }
        }
    const auto undo = [&] { ASSERT_TRUE(timeline.undoManager().undo()); };
    struct PatchEdit {
        std::string name;
        std::function<void()> apply;
    };
    const std::vector<PatchEdit> edits = {
        {"split before a transition", [&] { timeline.requestClipSplit(clips[2], Rational(5, 4)); }},
        {"undo the split", undo},
        {"move within the track", [&] { timeline.requestClipMove(clips[10], lower, Rational(30, 1)); }},
        {"undo the move", undo},
        {"move to the other track", [&] { timeline.requestClipMove(clips[7], upper, Rational(40, 1)); }},
        {"undo the move across", undo},
        {"trim the end", [&] { timeline.requestClipResize(clips[20], TrimEdge::trailing, Rational(41, 4)); }},
        {"trim the start", [&] { timeline.requestClipResize(clips[45], TrimEdge::leading, Rational(11, 4)); }},
        {"undo the trims",
         [&] {
             undo();
             undo();
         }},
        {"delete a clip joined by a transition", [&] { timeline.requestClipDelete(clips[3]); }},
        {"undo the delete", undo},
        {"effect added",
         [&] {
             engine->effectStacks().stack(clips[30])->append(std::make_shared<EffectsEngine::EffectInstance>(
                 Uuid::random(), "CIColorInvert", "Invert", CoreMediaPlus::ParameterValues::Map{}));
         }},
        {"transition lengthened",
         [&] {
             store.add(EffectsEngine::TransitionInstance(transitions[2], EffectsEngine::TransitionType::crossDissolve(),
                                                         Rational(1, 3), clips[10], clips[11]));
         }},
        {"transition removed", [&] { store.remove(transitions[12]); }},
    };
    allTracks(engine->playbackBuildRecords());
    for (const PatchEdit& edit : edits) {
        SCOPED_TRACE(edit.name);
        edit.apply();
        const auto kept = allTracks(engine->playbackBuildRecords());
        // The edited clips and their transitions' other clips, picture and sound: a handful of the 160.
        EXPECT_LE(engine->playbackRecordsMadeByLastBuild(), 8u);
        const auto fresh = madeFromNothing();
        ASSERT_EQ(kept.size(), fresh.size());
        for (std::size_t i = 0; i < kept.size(); ++i) {
            SCOPED_TRACE("track " + std::to_string(i));
            EXPECT_TRUE(RenderEngine::sameTrackRecords(*kept[i], *fresh[i]));
        }
    }
}

// On a long track an edit's records share every chunk of the kept records (see ClipRecords) but those holding the
// clips it touched, and still equal records made from nothing.
TEST_F(PlaybackRecordCacheTest, AnEditOnALongTrackSharesTheChunksItDidNotTouch) {
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const Uuid lower = *timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
    const Uuid upper = *timeline.requestTrackInsert(1, CoreMediaPlus::TrackType::video);
    std::vector<Uuid> clips;
    for (int i = 0; i < 1500; ++i)
        clips.push_back(*timeline.requestAddClip(asset, lower, Rational(i, 2), Rational(0, 1), Rational(1, 2)));
    timeline.requestAddClip(asset, upper, Rational(0, 1), Rational(0, 1), Rational(1, 2));
    const auto undo = [&] { ASSERT_TRUE(timeline.undoManager().undo()); };
    struct PatchEdit {
        std::string name;
        std::function<void()> apply;
        std::size_t newChunks;  ///< at most, of the long track's picture records
    };
    const std::vector<PatchEdit> edits = {
        {"split", [&] { timeline.requestClipSplit(clips[700], Rational(1401, 4)); }, 2},
        {"undo the split", undo, 2},
        {"move within the track", [&] { timeline.requestClipMove(clips[100], lower, Rational(1000, 1)); }, 4},
        {"undo the move", undo, 4},
        {"move to the other track", [&] { timeline.requestClipMove(clips[900], upper, Rational(10, 1)); }, 2},
        {"undo the move across", undo, 2},
        {"trim the start", [&] { timeline.requestClipResize(clips[1200], TrimEdge::leading, Rational(2401, 4)); }, 2},
        {"delete", [&] { timeline.requestClipDelete(clips[3]); }, 2},
        {"undo the delete", undo, 2},
        // A ripple moves too many clips to follow one by one, so the track is made whole; made whole as it was,
        // it is the records kept, which the build before holds too.
        {"insert before most of the track and undo it before a build",
         [&] {
             ASSERT_TRUE(
                 timeline.requestInsertEdit(asset, lower, Rational(100, 1), Rational(0, 1), Rational(1, 1), {}));
             undo();
         },
         0},
    };
    auto previous = allTracks(engine->playbackBuildRecords());
    for (const PatchEdit& edit : edits) {
        SCOPED_TRACE(edit.name);
        edit.apply();
        const auto kept = allTracks(engine->playbackBuildRecords());
        const auto fresh = madeFromNothing();
        ASSERT_EQ(kept.size(), fresh.size());
        for (std::size_t i = 0; i < kept.size(); ++i) {
            SCOPED_TRACE("track " + std::to_string(i));
            EXPECT_TRUE(RenderEngine::sameTrackRecords(*kept[i], *fresh[i]));
        }
        const auto& after = kept[0]->clips;
        const auto& before = previous[0]->clips;
        std::size_t made = 0;
        for (std::size_t k = 0; k < after.chunkCount(); ++k) {
            bool shared = false;
            for (std::size_t j = 0; j < before.chunkCount() && !shared; ++j) shared = after.sameChunk(k, before, j);
            if (!shared) ++made;
        }
        EXPECT_GT(after.chunkCount(), 4u);
        EXPECT_LE(made, edit.newChunks);
        previous = kept;
    }
}

// While a video track's picture shows, a clip whose media has no sound gets no sound record: its picture keeps the
// composition as long as the edit, and the gap in the sound is as silent. A transition joining it is no crossfade, so
// the sound's records leave it out too. With the picture muted the sound keeps every clip. The kept records equal
// those made from nothing after each edit.
TEST_F(PlaybackRecordCacheTest, ClipsWithoutSoundGetNoSoundRecordWhileTheirPictureShows) {
    const auto silentFile =
        TestSupport::makeIndexedVideo(*folder / "silent.mp4", {.width = 64, .height = 48, .seconds = 4.0});
    const auto imported = Platform::Core::syncWait(MediaManager::AssetImporter().importAssets({silentFile}));
    engine->registerImportedAssets(imported);
    const Uuid silent = imported.at(0).id;
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    auto& store = engine->transitions().store();
    const Uuid track = *timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
    std::vector<Uuid> clips;
    for (int i = 0; i < 8; ++i)
        clips.push_back(
            *timeline.requestAddClip(i % 2 ? silent : asset, track, Rational(i, 1), Rational(0, 1), Rational(1, 1)));
    const Uuid joiningSilence = Uuid::random();
    store.add(EffectsEngine::TransitionInstance(joiningSilence, EffectsEngine::TransitionType::crossDissolve(),
                                                Rational(1, 2), clips[0], clips[1]));
    const auto undo = [&] { ASSERT_TRUE(timeline.undoManager().undo()); };
    const auto join = [&](const Uuid& a, const Uuid& b) {
        store.add(EffectsEngine::TransitionInstance(Uuid::random(), EffectsEngine::TransitionType::crossDissolve(),
                                                    Rational(1, 2), a, b));
    };
    struct SoundEdit {
        std::string name;
        std::function<void()> apply;
    };
    const std::vector<SoundEdit> edits = {
        {"as placed", [] {}},
        {"split a clip without sound", [&] { timeline.requestClipSplit(clips[3], Rational(7, 2)); }},
        {"move a clip without sound", [&] { timeline.requestClipMove(clips[5], track, Rational(20, 1)); }},
        {"undo the move", undo},
        {"join two clips with sound",
         [&] {
             timeline.requestClipDelete(clips[7]);
             timeline.requestClipMove(clips[6], track, Rational(9, 1));
             timeline.requestClipMove(clips[4], track, Rational(8, 1));
             join(clips[4], clips[6]);
         }},
        {"a clip with sound moved where one without was",
         [&] { timeline.requestClipMove(clips[2], track, Rational(30, 1)); }},
        {"picture muted", [&] { timeline.videoTracks().at(0)->setMuted(true); }},
        {"picture shown again", [&] { timeline.videoTracks().at(0)->setMuted(false); }},
    };
    for (const SoundEdit& edit : edits) {
        SCOPED_TRACE(edit.name);
        edit.apply();
        const auto kept = allTracks(engine->playbackBuildRecords());
        const auto fresh = madeFromNothing();
        ASSERT_EQ(kept.size(), 2u);  // the picture and its sound
        ASSERT_EQ(fresh.size(), 2u);
        for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_TRUE(RenderEngine::sameTrackRecords(*kept[i], *fresh[i]));
        const bool shown = !timeline.videoTracks().at(0)->isMuted();
        std::vector<Uuid> heard;
        for (const auto& clip : timeline.clipsOnTrack(track))
            if (!shown || clip->sourceAssetID() == asset) heard.push_back(clip->id());
        std::vector<Uuid> soundRecords;
        for (const auto& record : kept[1]->clips) soundRecords.push_back(record.clipID);
        EXPECT_EQ(soundRecords, heard);
        EXPECT_EQ(kept[0]->clips.size(), timeline.clipsOnTrack(track).size()) << "every clip keeps its picture";
        const auto holds = [&](const auto& records, const Uuid& id) {
            return std::ranges::any_of(records->transitions, [&](const auto& t) { return t.id() == id; });
        };
        EXPECT_TRUE(holds(kept[0], joiningSilence));
        EXPECT_EQ(holds(kept[1], joiningSilence), !shown) << "no crossfade joins a clip without sound";
    }
}

TEST_F(PlaybackRecordCacheTest, NewMediaMakesEveryTrackAnew) {
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const Uuid track = *timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
    timeline.requestAddClip(asset, track, Rational(0, 1), Rational(0, 1), Rational(1, 1));
    const auto before = allTracks(engine->playbackBuildRecords());
    // The same file imported again is another asset: the clips' media and names are read anew.
    engine->registerImportedAssets(Platform::Core::syncWait(MediaManager::AssetImporter().importAssets({clipFile})));
    const auto after = allTracks(engine->playbackBuildRecords());
    const auto fresh = madeFromNothing();
    // The track's picture and its sound.
    ASSERT_EQ(after.size(), 2u);
    ASSERT_EQ(fresh.size(), 2u);
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_NE(after[i], before[i]);
        EXPECT_TRUE(RenderEngine::sameTrackRecords(*after[i], *fresh[i]));
    }
}

TEST_F(PlaybackRecordCacheTest, AClipWrittenDirectlyAsksForARebuild) {
    using namespace std::chrono_literals;
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const Uuid track = *timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
    const Uuid clip = *timeline.requestAddClip(asset, track, Rational(0, 1), Rational(0, 1), Rational(2, 1));
    // Waits for the event: a sanitizer build on busy cores may take seconds to rebuild.
    ASSERT_TRUE(loop.runUntil([&] { return !engine->playbackRebuildPending(); }, 20s));
    const auto before = allTracks(engine->playbackBuildRecords());
    // No edit request, no timeline event: the clip's own field only.
    timeline.clip(clip)->setEnabled(false);
    EXPECT_TRUE(engine->playbackRebuildPending());
    const auto after = allTracks(engine->playbackBuildRecords());
    EXPECT_NE(after.at(0), before.at(0));
    EXPECT_TRUE(RenderEngine::sameTrackRecords(*after.at(0), *madeFromNothing().at(0)));
}

// Many tracks made at once take their transitions from the store grouped by track: the same as looking them up
// clip by clip, whether a transition joins clips of one track (either way round), of two tracks, or a clip gone.
TEST_F(PlaybackRecordCacheTest, TransitionsGroupedByTrackAreThoseFoundClipByClip) {
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    std::vector<Uuid> tracks;
    std::vector<std::vector<Uuid>> clips;
    for (int t = 0; t < 3; ++t) {
        tracks.push_back(*timeline.requestTrackInsert(t, CoreMediaPlus::TrackType::video));
        clips.emplace_back();
        for (int i = 0; i < 6; ++i)
            clips.back().push_back(
                *timeline.requestAddClip(asset, tracks.back(), Rational(i, 1), Rational(0, 1), Rational(1, 1)));
    }
    auto& store = engine->transitions().store();
    const auto join = [&](const Uuid& a, const Uuid& b) {
        store.add(EffectsEngine::TransitionInstance(Uuid::random(), EffectsEngine::TransitionType::crossDissolve(),
                                                    Rational(1, 2), a, b));
    };
    join(clips[0][0], clips[0][1]);
    join(clips[0][3], clips[0][2]);  // the later clip first
    join(clips[1][4], clips[1][5]);
    join(clips[0][5], clips[1][0]);  // across two tracks
    join(clips[2][1], clips[2][2]);
    timeline.requestClipDelete(clips[2][1]);  // its transition's clip A is gone

    const OrvantaAPI::PlaybackRecordSources sources{engine->importedAssetTables(), engine->effectStacks(), store};
    const auto grouped = OrvantaAPI::transitionsByTrack(timeline, store);
    std::size_t found = 0;
    for (const auto& track : timeline.videoTracks()) {
        const auto oneByOne = OrvantaAPI::makeVideoTrackRecords(timeline, *track, sources);
        const auto fromGroups = OrvantaAPI::makeVideoTrackRecords(timeline, *track, sources, &grouped);
        EXPECT_EQ(fromGroups->transitions, oneByOne->transitions);
        found += oneByOne->transitions.size();
    }
    EXPECT_EQ(found, 3u);
}

}  // namespace
