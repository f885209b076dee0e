// A build that reuses the previous build of the same timeline (CompositionBuildCache) must give exactly what
// a build from nothing gives: random edits on a three-track timeline of generated clips, after each one both
// builds rendered frame for frame at sampled times, their instructions and segments compared, and the
// reuse itself checked (an edit on one track makes only that track anew).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

#include "Platform/Media/CompositionAudio.h"
#include "Platform/Media/Internal/PlaybackVideoSource.h"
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
using Platform::Media::VideoFrame;
using RenderEngineTesting::frames;
using RenderEngineTesting::framesPerSecond;

constexpr int renderWidth = 96;
constexpr int renderHeight = 54;

class IncrementalBuild : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        directory = new TestSupport::TempDir();
        const auto make = [](const char* name, const char* colour, double tone) {
            TestSupport::VideoFixtureOptions options;
            options.width = 64;
            options.height = 48;
            options.seconds = 4;
            options.extraFilter = std::string("drawbox=x=0:y=ih*3/4:w=iw:h=ih/4:color=") + colour + ":t=fill";
            // Each with a sound of its own, which the tracks' transitions crossfade.
            options.withAudio = true;
            options.audioFrequency = tone;
            return std::make_shared<const Platform::Media::MediaAsset>(
                TestSupport::makeIndexedVideo(directory->path() / name, options));
        };
        media = {make("red.mp4", "red", 330), make("green.mp4", "green", 440), make("blue.mp4", "blue", 550)};
        // A clip of this shows offline.
        media.push_back(std::make_shared<const Platform::Media::MediaAsset>(directory->path() / "missing.mp4"));
    }
    static void TearDownTestSuite() { delete directory; }

    static inline TestSupport::TempDir* directory = nullptr;
    static inline std::vector<std::shared_ptr<const Platform::Media::MediaAsset>> media;
};

// Whole frames of 1/25 s, so clips and cuts fall on frames.
Builder::ClipBuildData makeClip(std::shared_ptr<const Platform::Media::MediaAsset> asset, Rational start,
                                Rational sourceIn, Rational length) {
    Builder::ClipBuildData clip;
    clip.clipID = Uuid::random();
    clip.asset = std::move(asset);
    clip.name = clip.asset ? clip.asset->path().filename().string() : "";
    clip.startTime = start;
    clip.sourceIn = sourceIn;
    clip.sourceOut = sourceIn + length;
    return clip;
}

/// The timeline the edits work on: video tracks bottom first, each with its clips by start time.
struct Timeline {
    using Media = std::vector<std::shared_ptr<const Platform::Media::MediaAsset>>;
    Media media;
    std::vector<Builder::TrackBuildData> tracks;
    std::mt19937 random{20261215};

    int uniform(int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); }

    explicit Timeline(Media files) : media(std::move(files)) {
        for (int t = 0; t < 3; ++t) {
            Builder::TrackBuildData track;
            track.trackID = Uuid::random();
            int at = uniform(0, 10);
            for (int i = 0; i < 10; ++i) {
                const int length = uniform(8, 30);
                // The missing file now and then.
                const auto& asset = media[static_cast<std::size_t>(i % 7 == 6 ? 3 : uniform(0, 2))];
                track.clips.push_back(makeClip(asset, frames(at), frames(uniform(0, 40)), frames(length)));
                at += length + (uniform(0, 3) == 0 ? uniform(1, 12) : 0);
            }
            tracks.push_back(std::move(track));
        }
        for (std::size_t t = 0; t < tracks.size(); ++t)
            for (int i = 0; i < 3; ++i) addTransition(t);
    }

    Builder::TrackBuildData& anyTrack() { return tracks[static_cast<std::size_t>(uniform(0, 2))]; }
    static std::size_t anyIndex(Timeline& timeline, const Builder::TrackBuildData& track) {
        return static_cast<std::size_t>(timeline.uniform(0, static_cast<int>(track.clips.size()) - 1));
    }
    void sortByStart(Builder::TrackBuildData& track) {
        std::stable_sort(track.clips.begin(), track.clips.end(),
                         [](const auto& a, const auto& b) { return a.startTime < b.startTime; });
    }
    void forgetTransitionsOf(Builder::TrackBuildData& track, const Uuid& clip) {
        std::erase_if(track.transitions, [&](const auto& t) { return t.clipAID() == clip || t.clipBID() == clip; });
    }
    void addTransition(std::size_t trackIndex) {
        auto& track = tracks[trackIndex];
        for (std::size_t i = 0; i + 1 < track.clips.size(); ++i) {
            const std::size_t at = (i + static_cast<std::size_t>(uniform(0, 9))) % (track.clips.size() - 1);
            const auto& a = track.clips[at];
            const auto& b = track.clips[at + 1];
            if (a.endTime() != b.startTime) continue;
            track.transitions.emplace_back(Uuid::random(), EffectsEngine::TransitionType::crossDissolve(),
                                           frames(2 * uniform(2, 5)), a.clipID, b.clipID);
            return;
        }
    }

    /// One random edit; returns what it did, for the failure message.
    std::string edit() {
        auto& track = anyTrack();
        if (track.clips.empty()) {
            track.clips.push_back(makeClip(media[0], frames(5), Rational::zero(), frames(20)));
            return "refill";
        }
        const std::size_t i = anyIndex(*this, track);
        auto& clip = track.clips[i];
        switch (uniform(0, 10)) {
        case 0: {  // split
            const Rational length = clip.duration();
            if (!(Rational(2, framesPerSecond) < length)) return "no split";
            const Rational cut =
                frames(uniform(1, static_cast<int>((length * Rational(framesPerSecond, 1)).seconds()) - 1));
            auto right = clip;
            right.clipID = Uuid::random();
            right.startTime = clip.startTime + cut;
            right.sourceIn = clip.sourceIn + cut;
            clip.sourceOut = clip.sourceIn + cut;
            track.clips.insert(track.clips.begin() + static_cast<std::ptrdiff_t>(i) + 1, right);
            return "split";
        }
        case 1: {  // move (it may land over others: the later start covers)
            clip.startTime = std::max(Rational::zero(), clip.startTime + frames(uniform(-15, 15)));
            sortByStart(track);
            return "move";
        }
        case 2: {  // delete
            forgetTransitionsOf(track, clip.clipID);
            track.clips.erase(track.clips.begin() + static_cast<std::ptrdiff_t>(i));
            return "delete";
        }
        case 3: {  // insert with ripple: every later clip moves right
            const Rational at = clip.startTime;
            const Rational length = frames(uniform(5, 20));
            for (auto& later : track.clips)
                if (!(later.startTime < at)) later.startTime = later.startTime + length;
            track.clips.push_back(makeClip(media[static_cast<std::size_t>(uniform(0, 2))], at, frames(3), length));
            sortByStart(track);
            return "insert with ripple";
        }
        case 4:
            clip.opacity = uniform(2, 10) / 10.0;
            return "opacity";
        case 5:
            clip.isEnabled = !clip.isEnabled;
            return "enable";
        case 6:
            clip.speed = clip.speed == 1.0 ? 2.0 : 1.0;
            return "speed";
        case 7:  // slip by a frame
            clip.sourceIn = clip.sourceIn + frames(1);
            clip.sourceOut = clip.sourceOut + frames(1);
            return "slip";
        case 8:
            track.isMuted = !track.isMuted;
            return "mute";
        case 9:
            addTransition(static_cast<std::size_t>(&track - tracks.data()));
            return "add transition";
        default:
            if (!track.transitions.empty()) track.transitions.erase(track.transitions.begin());
            return "remove transition";
        }
    }
};

bool sameFrame(const VideoFrame& a, const VideoFrame& b) {
    if (a.width() != b.width() || a.height() != b.height() || a.format() != b.format()) return false;
    const auto& pa = a.plane(0);
    const auto& pb = b.plane(0);
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(pa.data + static_cast<std::ptrdiff_t>(y) * pa.stride,
                        pb.data + static_cast<std::ptrdiff_t>(y) * pb.stride,
                        static_cast<std::size_t>(a.width()) * 4) != 0)
            return false;
    return true;
}

// The left channel of `built`'s audio tracks over the 0.2 s from `seconds`, as the export renders them.
std::vector<float> soundAt(const CompositionBuilder::CompositionResult& built, double seconds) {
    constexpr int rate = 48000, frames = rate / 5;
    Platform::Media::CompositionAudio audio(*built.composition, built.audioMix, rate, 2);
    std::vector<float> sound;
    std::vector<float> block(frames * 2);
    for (const auto track : audio.trackIDs()) {
        audio.render(track, static_cast<std::int64_t>(seconds * rate), block);
        for (int i = 0; i < frames; ++i) sound.push_back(block[static_cast<std::size_t>(2 * i)]);
    }
    return sound;
}

// The clips' sound too: the same tracks are handed over as the sound of their clips, as the engine does.
TEST_F(IncrementalBuild, RandomEditsGiveTheFramesOfABuildFromNothing) {
    Timeline timeline(media);
    Builder builder;
    CompositionBuildCache cache;
    const auto build = [&](CompositionBuildCache* with) {
        // Heard whatever the picture's mute: the sound's own mute is the mixer's.
        auto sound = timeline.tracks;
        for (auto& track : sound) track.isMuted = false;
        return Platform::Core::syncWait(
            builder.buildComposition(timeline.tracks, sound, {renderWidth, renderHeight}, frames(1), with));
    };
    build(&cache);
    int reusedSome = 0, replannedPart = 0, crossfaded = 0;
    for (int step = 0; step < 30; ++step) {
        const std::string what = timeline.edit();
        SCOPED_TRACE("edit " + std::to_string(step) + ": " + what);
        const auto incremental = build(&cache);
        const auto full = build(nullptr);
        if (cache.rebuiltTracks < 2 * timeline.tracks.size()) ++reusedSome;
        if (!cache.plannedEverySpan) ++replannedPart;
        if (!full.audioMix->trackHandles.empty()) ++crossfaded;
        EXPECT_EQ(incremental.offlineMedia, full.offlineMedia);
        RenderEngineTesting::expectSameSegments(*incremental.composition, *full.composition);
        RenderEngineTesting::expectSameInstructions(*incremental.videoComposition, *full.videoComposition);

        auto incrementalSource = Platform::Media::Internal::makeCompositionVideoSource(
            incremental.composition, incremental.videoComposition, {});
        auto fullSource =
            Platform::Media::Internal::makeCompositionVideoSource(full.composition, full.videoComposition, {});
        ASSERT_NE(incrementalSource, nullptr);
        ASSERT_NE(fullSource, nullptr);
        const int lastFrame =
            static_cast<int>(Platform::Media::toSeconds(full.composition->duration()) * framesPerSecond);
        for (int sample = 0; sample < 4; ++sample) {
            const int frame = timeline.uniform(0, std::max(0, lastFrame));
            EXPECT_TRUE(sameFrame(incrementalSource->frameAt(MediaTime(frame, framesPerSecond)),
                                  fullSource->frameAt(MediaTime(frame, framesPerSecond))))
                << "frame " << frame;
            EXPECT_EQ(soundAt(incremental, double(frame) / framesPerSecond),
                      soundAt(full, double(frame) / framesPerSecond))
                << "sound at frame " << frame;
        }
    }
    EXPECT_GT(reusedSome, 15) << "most edits touch one track of three";
    EXPECT_GT(replannedPart, 8) << "most edits plan the instructions again around the edit only";
    EXPECT_GT(crossfaded, 20) << "the tracks' transitions crossfade their clips' sound";
}

// A file that will go missing (a copy of the first medium), shown at the end of the top track.
std::filesystem::path addClipOfDoomedFile(Timeline& timeline, const std::filesystem::path& file) {
    std::filesystem::copy_file(timeline.media[0]->path(), file, std::filesystem::copy_options::overwrite_existing);
    auto& top = timeline.tracks[2];
    top.clips.push_back(makeClip(std::make_shared<const Platform::Media::MediaAsset>(file),
                                 top.clips.back().endTime() + frames(10), Rational::zero(), frames(10)));
    return file;
}

TEST_F(IncrementalBuild, AnEditOnOneTrackMakesOnlyThatTrackAnew) {
    Timeline timeline(media);
    const auto doomed = addClipOfDoomedFile(timeline, directory->path() / "doomed.mp4");
    Builder builder;
    CompositionBuildCache cache;
    const auto build = [&] {
        return Platform::Core::syncWait(
            builder.buildComposition(timeline.tracks, {}, {renderWidth, renderHeight}, frames(1), &cache));
    };
    const auto before = build();
    EXPECT_EQ(cache.rebuiltTracks, 3u);
    EXPECT_TRUE(cache.plannedEverySpan);

    // The same records: nothing is made anew and the instructions are the very same.
    const auto again = build();
    EXPECT_EQ(cache.rebuiltTracks, 0u);
    EXPECT_EQ(again.videoComposition->instructions, before.videoComposition->instructions);

    // A clip of the middle track outside its transitions changes its opacity: that track only, and only the
    // spans around the clip are planned again; the instructions clear of it are the very ones of the
    // previous build.
    auto& middle = timeline.tracks[1];
    const auto inTransition = [&](const Builder::ClipBuildData& c) {
        return std::ranges::any_of(middle.transitions,
                                   [&](const auto& t) { return t.clipAID() == c.clipID || t.clipBID() == c.clipID; });
    };
    const auto chosen = std::find_if(middle.clips.begin() + 3, middle.clips.end(), std::not_fn(inTransition));
    ASSERT_NE(chosen, middle.clips.end());
    auto& clip = *chosen;
    clip.opacity = 0.5;
    const auto after = build();
    EXPECT_EQ(cache.rebuiltTracks, 1u);
    EXPECT_FALSE(cache.plannedEverySpan);
    const auto& instructions = after.videoComposition->instructions;
    ASSERT_EQ(instructions.size(), before.videoComposition->instructions.size());
    for (std::size_t i = 0; i < instructions.size(); ++i) {
        const Rational start(instructions[i]->timeRange().start), end(instructions[i]->timeRange().end());
        const bool clear = end < clip.startTime || clip.endTime() < start;
        if (clear) {
            EXPECT_EQ(instructions[i], before.videoComposition->instructions[i]) << "instruction " << i;
        }
        const bool inside = !(end <= clip.startTime) && !(clip.endTime() <= start);
        if (inside) {
            EXPECT_NE(instructions[i], before.videoComposition->instructions[i]) << "instruction " << i;
        }
    }

    // A file that went missing since makes every track anew.
    std::filesystem::remove(doomed);
    build();
    EXPECT_EQ(cache.rebuiltTracks, 3u);
    EXPECT_TRUE(cache.plannedEverySpan);
}

// Records handed over as the very same shared objects (the program player's way): the unchanged tracks' segments
// are shared with the previous composition, not copied, and a media file that goes missing under them is still
// seen without a look at their clips.
TEST_F(IncrementalBuild, UnchangedSharedRecordsShareTheirSegmentsAndStillSeeTheirMediaGo) {
    Timeline timeline(media);
    const auto doomed = addClipOfDoomedFile(timeline, directory->path() / "doomed-shared.mp4");
    std::vector<Builder::SharedTrackBuildData> records;
    for (const auto& track : timeline.tracks) records.push_back(std::make_shared<const Builder::TrackBuildData>(track));
    Builder builder;
    CompositionBuildCache cache;
    const auto build = [&] {
        return Platform::Core::syncWait(
            builder.buildComposition(records, {}, {renderWidth, renderHeight}, frames(1), &cache));
    };
    const auto before = build();

    auto middle = *records[1];
    middle.clips[2].opacity = 0.25;
    records[1] = std::make_shared<const Builder::TrackBuildData>(std::move(middle));
    const auto after = build();
    EXPECT_EQ(cache.rebuiltTracks, 1u);
    const auto& remade = cache.videoTracks[1].planned;
    const auto handleTrack = remade.transitions.empty() ? 0 : remade.transitions.front().handleTrackID;
    ASSERT_EQ(after.composition->tracks().size(), before.composition->tracks().size());
    for (std::size_t t = 0; t < after.composition->tracks().size(); ++t) {
        const auto& track = after.composition->tracks()[t];
        const bool madeAnew = track.id == remade.trackID || track.id == handleTrack;
        EXPECT_EQ(track.segments.sharesBlockWith(before.composition->tracks()[t].segments),
                  !madeAnew && !track.segments.empty())
            << "composition track " << track.id;
    }
    const auto full = Platform::Core::syncWait(
        builder.buildComposition(records, {}, {renderWidth, renderHeight}, frames(1), nullptr));
    RenderEngineTesting::expectSameSegments(*after.composition, *full.composition);
    RenderEngineTesting::expectSameInstructions(*after.videoComposition, *full.videoComposition);

    // The same records again, but a file under the top track is gone: every track is made anew.
    std::filesystem::remove(doomed);
    const auto gone = build();
    EXPECT_EQ(cache.rebuiltTracks, 3u);
    const auto namesDoomed = [](const std::vector<std::string>& offline) {
        return std::ranges::find(offline, "doomed-shared.mp4") != offline.end();
    };
    EXPECT_FALSE(namesDoomed(after.offlineMedia));
    EXPECT_TRUE(namesDoomed(gone.offlineMedia));
}

}  // namespace
}  // namespace RenderEngine
