// An edit on a long track is patched into the previous build (TrackBuilding): the result must be exactly a build
// from nothing (segments, instructions, volume, offline media), and only the chunks the edit touched are new —
// the rest of the track's segments, planned parts and the composition's instructions are the very chunks of the
// build before.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/Core/ChunkedVector.h"
#include "RenderEngine/CompositionBuildCache.h"
#include "RenderEngine/CompositionBuilder.h"
#include "RenderEngine/CompositorInstruction.h"
#include "SameBuild.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"

namespace RenderEngine {
namespace {

using Builder = CompositionBuilder;
using CoreMediaPlus::Rational;
using Platform::Core::MediaTime;
using Platform::Core::Uuid;
using RenderEngineTesting::frames;
using RenderEngineTesting::framesPerSecond;
using Asset = std::shared_ptr<const Platform::Media::MediaAsset>;

constexpr int clipCount = 3000;

class PatchedTrackBuild : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        directory = new TestSupport::TempDir();
        TestSupport::VideoFixtureOptions options;
        options.width = 32;
        options.height = 24;
        options.seconds = 2;
        options.withAudio = true;
        movie = std::make_shared<const Platform::Media::MediaAsset>(
            TestSupport::makeIndexedVideo(directory->path() / "movie.mp4", options));
        missing = std::make_shared<const Platform::Media::MediaAsset>(directory->path() / "missing.mp4");
    }
    static void TearDownTestSuite() { delete directory; }

public:
    static inline TestSupport::TempDir* directory = nullptr;
    static inline Asset movie, missing;
};

Builder::ClipBuildData clipAt(const Asset& asset, int start, int length, int sourceIn) {
    Builder::ClipBuildData clip;
    clip.clipID = Uuid::random();
    clip.asset = asset;
    clip.name = asset->path().filename().string();
    clip.startTime = frames(start);
    clip.sourceIn = frames(sourceIn);
    clip.sourceOut = frames(sourceIn + length);
    return clip;
}

// A long plain track: clips of 4 to 10 frames back to back (a gap now and then, a missing file now and then), of
// volumes that differ from clip to clip, a cross dissolve at every tenth cut.
Builder::TrackBuildData longTrack() {
    Builder::TrackBuildData track;
    track.trackID = Uuid::random();
    std::vector<Builder::ClipBuildData> clips;
    int at = 0;
    for (int i = 0; i < clipCount; ++i) {
        const int length = 4 + i % 7;
        clips.push_back(
            clipAt(i % 97 == 50 ? PatchedTrackBuild::missing : PatchedTrackBuild::movie, at, length, i % 20));
        clips.back().volume = 0.5f + static_cast<float>(i % 5) / 10;
        at += length + (i % 13 == 12 ? 3 : 0);
    }
    for (std::size_t i = 9; i + 1 < clips.size(); i += 10)
        if (clips[i].endTime() == clips[i + 1].startTime)
            track.transitions.emplace_back(Uuid::random(), EffectsEngine::TransitionType::crossDissolve(), frames(2),
                                           clips[i].clipID, clips[i + 1].clipID);
    track.clips = std::move(clips);
    return track;
}

struct LongTimeline {
    Builder::TrackBuildData picture = longTrack();
    Builder::TrackBuildData top;  // a short track above
    Builder::TrackBuildData sound;

    LongTimeline() {
        top.trackID = Uuid::random();
        top.clips.push_back(clipAt(PatchedTrackBuild::movie, 100, 20, 0));
        sound = picture;  // the same clips' sound, as the program player hands it
        sound.transitions.clear();
    }
    std::vector<Builder::SharedTrackBuildData> video() const {
        return {std::make_shared<const Builder::TrackBuildData>(picture),
                std::make_shared<const Builder::TrackBuildData>(top)};
    }
    std::vector<Builder::SharedTrackBuildData> audio() const {
        return {std::make_shared<const Builder::TrackBuildData>(sound)};
    }
};

// How many chunks of `after` are not chunks of `before`.
template <typename T>
std::size_t newChunks(const Platform::Core::ChunkedVector<T>& after, const Platform::Core::ChunkedVector<T>& before) {
    std::size_t made = 0;
    for (std::size_t k = 0; k < after.chunkCount(); ++k) {
        bool shared = false;
        for (std::size_t j = 0; j < before.chunkCount() && !shared; ++j) shared = after.sameChunk(k, before, j);
        if (!shared) ++made;
    }
    return made;
}

void expectSameBuild(const Builder::CompositionResult& patched, const Builder::CompositionResult& full) {
    EXPECT_EQ(patched.offlineMedia, full.offlineMedia);
    RenderEngineTesting::expectSameSegments(*patched.composition, *full.composition);
    RenderEngineTesting::expectSameInstructions(*patched.videoComposition, *full.videoComposition);
    // The volume at every clip's start and middle, and between.
    ASSERT_NE(patched.audioMix, nullptr);
    ASSERT_NE(full.audioMix, nullptr);
    const auto soundTrack = patched.composition->tracks(Platform::Media::MediaKind::audio).front()->id;
    ASSERT_EQ(soundTrack, full.composition->tracks(Platform::Media::MediaKind::audio).front()->id);
    for (int frame = 0; frame < clipCount * 8; frame += 3)
        ASSERT_EQ(patched.audioMix->volumeAt(soundTrack, MediaTime(frame, framesPerSecond)),
                  full.audioMix->volumeAt(soundTrack, MediaTime(frame, framesPerSecond)))
            << "frame " << frame;
}

struct Edit {
    const char* name;
    std::function<void(LongTimeline&)> apply;
    /// It changes the clips' sound too, not their picture only.
    bool sound = true;
};

TEST_F(PatchedTrackBuild, AnEditOnALongTrackIsPatchedInAsABuildFromNothingMakesIt) {
    LongTimeline timeline;
    const int middle = clipCount / 2;
    const auto onBoth = [](LongTimeline& t, const std::function<void(Builder::TrackBuildData&)>& change) {
        change(t.picture);
        change(t.sound);
    };
    // Each applied to the timeline as the edit before left it; the undo hands back the records of two edits ago.
    const std::vector<Edit> edits = {
        {"split",
         [&](LongTimeline& t) {
             onBoth(t, [&](Builder::TrackBuildData& track) {
                 auto& clip = track.clips[static_cast<std::size_t>(middle)];
                 auto right = clip;
                 right.clipID = Uuid::random();
                 right.startTime = clip.startTime + frames(2);
                 right.sourceIn = clip.sourceIn + frames(2);
                 clip.sourceOut = clip.sourceIn + frames(2);
                 track.clips.insert(track.clips.begin() + middle + 1, right);
             });
         }},
        {"trim the end",
         [&](LongTimeline& t) {
             onBoth(t, [&](Builder::TrackBuildData& track) {
                 auto& clip = track.clips[static_cast<std::size_t>(middle) + 40];
                 clip.sourceOut = clip.sourceOut - frames(1);
             });
         }},
        {"move to the end of the track above",
         [&](LongTimeline& t) {
             auto moved = t.picture.clips[static_cast<std::size_t>(middle) - 30];
             moved.startTime = t.top.clips.back().endTime() + frames(5);
             t.top.clips.push_back(moved);
             onBoth(t, [&](Builder::TrackBuildData& track) { track.clips.erase(track.clips.begin() + middle - 30); });
         }},
        {"disable",
         [&](LongTimeline& t) {
             onBoth(t, [&](Builder::TrackBuildData& track) { track.clips[700].isEnabled = false; });
         }},
        {"opacity", [&](LongTimeline& t) { t.picture.clips[2500].opacity = 0.5; }, false},
        {"a transition between clips that had none",
         [&](LongTimeline& t) {
             const auto& a = t.picture.clips[1200];
             const auto& b = t.picture.clips[1201];
             ASSERT_EQ(a.endTime(), b.startTime);
             t.picture.transitions.emplace_back(Uuid::random(), EffectsEngine::TransitionType::crossDissolve(),
                                                frames(4), a.clipID, b.clipID);
         },
         false},
        {"delete a transition's clip",
         [&](LongTimeline& t) {
             onBoth(t, [&](Builder::TrackBuildData& track) {
                 const Uuid gone = track.clips[29].clipID;
                 std::erase_if(track.transitions,
                               [&](const auto& x) { return x.clipAID() == gone || x.clipBID() == gone; });
                 track.clips.erase(track.clips.begin() + 29);
             });
         }},
    };

    Builder builder;
    CompositionBuildCache cache;
    const auto build = [&](CompositionBuildCache* with) {
        return Platform::Core::syncWait(
            builder.buildComposition(timeline.video(), timeline.audio(), {32, 24}, frames(1), with));
    };
    auto previous = build(&cache);
    std::vector<LongTimeline> history{timeline};
    bool moved = false;  // the undo of a move changes the track above too
    const auto check = [&](const std::string& what, bool sound) {
        SCOPED_TRACE(what);
        const auto& beforeTrack = previous.composition->tracks().front().segments;
        const auto beforeParts = cache.videoTracks.front().planned.parts;
        auto patched = build(&cache);
        expectSameBuild(patched, build(nullptr));
        EXPECT_EQ(cache.rebuiltTracks, (sound ? 2u : 1u) + (what.starts_with("move") || moved ? 1u : 0u))
            << "the long track's picture (and sound); the track above is kept unless the clip went there";
        // A full build would share nothing: a patch remakes the chunks around the edit.
        const std::size_t limit = 3;
        EXPECT_LE(newChunks(patched.composition->tracks().front().segments.chunks(), beforeTrack.chunks()), limit);
        EXPECT_LE(newChunks(cache.videoTracks.front().planned.parts, beforeParts), limit);
        // The instructions are planned again over one range from the first change to the last, whatever track
        // they are on: a move to another time is planned again all the way between.
        if (!moved) {
            EXPECT_LE(newChunks(patched.videoComposition->instructions, previous.videoComposition->instructions),
                      limit);
        }
        EXPECT_GT(patched.composition->tracks().front().segments.chunks().chunkCount(), 5u);
        previous = std::move(patched);
    };
    for (const Edit& edit : edits) {
        moved = std::string(edit.name).starts_with("move");
        edit.apply(timeline);
        history.push_back(timeline);
        check(edit.name, edit.sound);
        // The undo: the records before the edit, as the record cache hands them back.
        timeline = history[history.size() - 2];
        history.push_back(timeline);
        check("undo", edit.sound);
        timeline = history.back();
        edit.apply(timeline);  // and again, so that the next edit starts from it
        history.push_back(timeline);
        check(edit.name, edit.sound);
    }
}

// What a patch cannot follow is made whole, still as a build from nothing makes it: clips that overlap, a
// transition that gives way to another, a track muted.
TEST_F(PatchedTrackBuild, WhatCannotBePatchedIsMadeWhole) {
    const std::vector<Edit> edits = {
        {"a clip moved over its neighbour",
         [](LongTimeline& t) { t.picture.clips[1000].startTime = t.picture.clips[1000].startTime - frames(2); }},
        {"two transitions over one short clip",
         [](LongTimeline& t) {
             const auto& a = t.picture.clips[2004];
             const auto& b = t.picture.clips[2005];
             const auto& c = t.picture.clips[2006];
             ASSERT_EQ(a.endTime(), b.startTime);
             ASSERT_EQ(b.endTime(), c.startTime);
             t.picture.transitions.emplace_back(Uuid::random(), EffectsEngine::TransitionType::crossDissolve(),
                                                b.duration(), a.clipID, b.clipID);
             t.picture.transitions.emplace_back(Uuid::random(), EffectsEngine::TransitionType::crossDissolve(),
                                                b.duration(), b.clipID, c.clipID);
         }},
        {"muted", [](LongTimeline& t) { t.picture.isMuted = true; }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        const LongTimeline original;
        LongTimeline timeline = original;
        Builder builder;
        CompositionBuildCache cache;
        const auto build = [&](CompositionBuildCache* with) {
            return Platform::Core::syncWait(
                builder.buildComposition(timeline.video(), timeline.audio(), {32, 24}, frames(1), with));
        };
        build(&cache);
        edit.apply(timeline);
        expectSameBuild(build(&cache), build(nullptr));
        // And back.
        timeline = original;
        expectSameBuild(build(&cache), build(nullptr));
    }
}

}  // namespace
}  // namespace RenderEngine
