// What plays and exports is what the user made: timelines the model allows (overlapping clips on one
// track, still pictures, edits followed at once by seeks) play in the program player and export through
// the real engine, with media made by ffmpeg. Each picture carries a coloured band at its bottom, so a
// sampled frame tells which clip it shows.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CommandBus/CommandDispatcher.h"
#include "CommandBus/CommandError.h"
#include "EffectsEngine/EffectInstance.h"
#include "EffectsEngine/TransitionInstance.h"
#include "EngineFixture.h"
#include "OrvantaAPI/Facades/CompoundClipAPI.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/Stores/EffectStackStore.h"
#include "OrvantaAPI/Stores/ExportProgress.h"
#include "OrvantaAPI/Stores/TransitionStore.h"
#include "ProgramPicture.h"
#include "MediaManager/AssetImporter.h"
#include "OrvantaAPI/Commands/ProjectCommands.h"
#include "OrvantaAPI/Handlers/ExportCommandHandler.h"
#include "Platform/Core/RunLoopTasks.h"
#include "Platform/Media/Player.h"
#include "Platform/Media/VideoDecoder.h"
#include "Platform/Media/VideoOutput.h"
#include "ProjectModel/Project.h"
#include "Support/MediaFixtures.h"
#include "Support/Subprocess.h"
#include "Support/TempDir.h"
#include "TimelineKit/MulticamClipModel.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"

namespace {

namespace fs = std::filesystem;
using namespace OrvantaAPITesting;
using namespace std::chrono_literals;
using CoreMediaPlus::Rational;
using CoreMediaPlus::TrackType;
using Platform::Core::Uuid;

enum class Band { red, green, blue, black, none };

std::ostream& operator<<(std::ostream& out, Band band) {
    static const char* names[] = {"red", "green", "blue", "black", "none"};
    return out << names[static_cast<int>(band)];
}

// The colour of an RGB sample, coarse enough for H.264's rounding.
Band bandOf(int r, int g, int b) {
    if (r > 170 && g < 80 && b < 80) return Band::red;
    if (g > 100 && r < 80 && b < 80) return Band::green;
    if (b > 170 && r < 80 && g < 80) return Band::blue;
    if (r < 30 && g < 30 && b < 30) return Band::black;
    return Band::none;
}

class ProgramFidelityTest : public EngineTest {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<TestSupport::TempDir>("orvanta-program-fidelity");
        const auto make = [](const char* name, const char* colour) {
            return TestSupport::makeIndexedVideo(
                *folder / name,
                {.width = 160,
                 .height = 120,
                 .frameRate = "24",
                 .seconds = 4.0,
                 .extraFilter = std::string("drawbox=x=0:y=ih*3/4:w=iw:h=ih/4:color=") + colour + ":t=fill",
                 .extraOutputArguments = {"-preset", "ultrafast", "-g", "12"}});
        };
        redFile = make("red.mp4", "red");
        greenFile = make("green.mp4", "green");
        const auto still = folder->path() / "blue.png";
        const auto result = TestSupport::runProcess({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                                     "color=c=blue:s=160x120", "-frames:v", "1", still.string()});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        blueStill = still;
    }
    static void TearDownTestSuite() { folder.reset(); }

    void SetUp() override {
        ASSERT_TRUE(loop.runUntil([this] { return engine->handlersRegistered(); }));
        auto project = engine->project();
        project.settings.frameRate = Rational(24, 1);
        engine->setProject(project);
        const auto ids = importIntoEngine({redFile, greenFile, blueStill});
        red = ids.at(0);
        green = ids.at(1);
        blue = ids.at(2);
    }

    bool waitForRebuild(std::uint64_t previousCount) {
        return loop.runUntil([&] { return engine->playbackRebuildCount() > previousCount; }, 60s);
    }

    // The band of the program picture at `time`, through the program player.
    Band playedAt(Rational time) {
        const auto frame = programFrameAt(loop, *engine, time);
        if (!frame) return Band::none;
        const int x = frame->width() / 2, y = frame->height() * 15 / 16;
        const std::uint8_t* p = frame->plane(0).data + static_cast<std::ptrdiff_t>(y) * frame->plane(0).stride + x * 4;
        return bandOf(p[2], p[1], p[0]);
    }

    // Exports the timeline; the error message, or "" on success.
    std::string exportTo(const fs::path& movie) {
        engine->dispatcher().registerHandler(makeExportHandler(*engine, {.speedPreset = "ultrafast"}));
        try {
            Platform::Core::runUntilComplete(
                loop,
                engine->dispatcher().dispatch(std::make_shared<OrvantaAPI::ExportCommand>(
                    OrvantaAPI::ExportFields{.outputURL = movie, .preset = OrvantaAPI::ExportPreset::h264_1080p})),
                300s);  // a sanitizer build on two busy cores
        } catch (const std::exception& error) {
            return error.what();
        }
        return "";
    }

    static Band exportedAt(const fs::path& movie, double seconds) {
        Platform::Media::VideoDecoder decoder(movie, {.outputFormat = Platform::Media::PixelFormat::rgba8});
        const auto frame = decoder.frameAt(Platform::Core::MediaTime::fromSeconds(seconds, 600));
        const int x = frame.width() / 2, y = frame.height() * 15 / 16;
        const std::uint8_t* p = frame.plane(0).data + static_cast<std::ptrdiff_t>(y) * frame.plane(0).stride + x * 4;
        return bandOf(p[0], p[1], p[2]);
    }

    static inline std::unique_ptr<TestSupport::TempDir> folder;
    static inline fs::path redFile, greenFile, blueStill;
    Uuid red, green, blue;
};

TEST_F(ProgramFidelityTest, OverlappingClipsOnOneTrackPlayAndExportWithTheLaterOnTop) {
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const auto track = *timeline.requestTrackInsert(0, TrackType::video);
    // Red covers [0, 4); green, added later, starts inside it at 1 and lasts to 3.
    ASSERT_TRUE(timeline.requestAddClip(red, track, Rational(0, 1), Rational(0, 1), Rational(4, 1)));
    ASSERT_TRUE(timeline.requestAddClip(green, track, Rational(1, 1), Rational(0, 1), Rational(2, 1)));
    ASSERT_TRUE(waitForRebuild(0)) << engine->playbackRebuildFailure();
    EXPECT_EQ(engine->playbackRebuildFailure(), "");

    const std::vector<std::pair<double, Band>> expected = {
        {0.5, Band::red}, {1.5, Band::green}, {2.5, Band::green}, {3.5, Band::red}};
    for (const auto& [seconds, band] : expected)
        EXPECT_EQ(playedAt(Rational::fromSeconds(seconds, 24)), band) << "played at " << seconds << " s";

    TestSupport::TempDir out;
    ASSERT_EQ(exportTo(out / "overlap.mp4"), "");
    for (const auto& [seconds, band] : expected)
        EXPECT_EQ(exportedAt(out / "overlap.mp4", seconds), band) << "exported at " << seconds << " s";
}

TEST_F(ProgramFidelityTest, EverySeekRightAfterAnEditLandsWhereItAsked) {
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const auto track = *timeline.requestTrackInsert(0, TrackType::video);
    const auto clip = *timeline.requestAddClip(red, track, Rational(0, 1), Rational(0, 1), Rational(4, 1));
    ASSERT_TRUE(waitForRebuild(0));
    // Each player installed shows its first picture at the playhead; its time reports come with it.
    const auto settled = [&] {
        return !engine->playbackRebuildPending() && engine->playbackPictureCount() >= engine->playbackRebuildCount();
    };
    ASSERT_TRUE(loop.runUntil(settled, 60s));
    // Once a rebuild has put in a new player, every time the transport publishes is the seek's target.
    const ViewerKit::PlaybackTarget* oldPlayer = nullptr;
    Rational target;
    std::vector<Rational> strayTimes;
    const auto subscription = engine->transport().timePublisher().subscribe([&](const Rational& time) {
        if (oldPlayer && engine->transport().currentPlayer().get() != oldPlayer && time != target)
            strayTimes.push_back(time);
    });

    for (int round = 0; round < 20; ++round) {
        const auto before = engine->playbackRebuildCount();
        oldPlayer = engine->transport().currentPlayer().get();
        target = Rational(1 + round % 3, 2 + round % 5);
        // An edit schedules a rebuild; the seek starts before the new player is in place.
        ASSERT_TRUE(timeline.requestClipMove(clip, track, Rational(round % 2, 4)));
        bool seeked = false;
        Platform::Core::spawn(
            loop, [](ViewerKit::TransportController& transport, Rational time, bool& done) -> Platform::Core::Task<> {
                co_await transport.seek(time);
                done = true;
            }(engine->transport(), target, seeked));
        ASSERT_TRUE(loop.runUntil([&] { return seeked && engine->playbackRebuildCount() > before && settled(); }, 60s));
        EXPECT_EQ(engine->transport().currentTime(), target) << "round " << round;
        EXPECT_EQ(strayTimes, std::vector<Rational>{}) << "the new player's time reports, round " << round;
        strayTimes.clear();
    }
}

TEST_F(ProgramFidelityTest, AStillShowsForTheWholeClipOverVideoAndAloneOnATrack) {
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const auto lower = *timeline.requestTrackInsert(0, TrackType::video);
    const auto upper = *timeline.requestTrackInsert(1, TrackType::video);
    ASSERT_TRUE(timeline.requestAddClip(red, lower, Rational(0, 1), Rational(0, 1), Rational(4, 1)));
    // The picture for 3 s from 0.5 s, over the red clip.
    ASSERT_TRUE(timeline.requestAddClip(blue, upper, Rational(1, 2), Rational(0, 1), Rational(3, 1)));
    ASSERT_TRUE(waitForRebuild(0)) << engine->playbackRebuildFailure();

    const std::vector<std::pair<double, Band>> expected = {
        {0.25, Band::red}, {0.75, Band::blue}, {2.0, Band::blue}, {3.4, Band::blue}, {3.75, Band::red}};
    for (const auto& [seconds, band] : expected)
        EXPECT_EQ(playedAt(Rational::fromSeconds(seconds, 24)), band) << "played at " << seconds << " s";
    TestSupport::TempDir out;
    ASSERT_EQ(exportTo(out / "over.mp4"), "");
    for (const auto& [seconds, band] : expected)
        EXPECT_EQ(exportedAt(out / "over.mp4", seconds), band) << "exported at " << seconds << " s";

    // Alone on a track, the still exports for its whole length.
    auto alone = makeEngine();
    std::swap(engine, alone);
    SetUp();
    auto& single = OrvantaAPI::liveTimeline(*engine);
    const auto only = *single.requestTrackInsert(0, TrackType::video);
    ASSERT_TRUE(single.requestAddClip(blue, only, Rational(0, 1), Rational(0, 1), Rational(3, 1)));
    ASSERT_EQ(exportTo(out / "alone.mp4"), "");
    for (const double seconds : {0.0, 1.5, 2.9})
        EXPECT_EQ(exportedAt(out / "alone.mp4", seconds), Band::blue) << "at " << seconds << " s";
    const auto frames =
        TestSupport::runProcess({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                                 "stream=nb_read_frames", "-of", "csv=p=0", (out / "alone.mp4").string()});
    EXPECT_EQ(frames.output, "72\n");
    std::swap(engine, alone);
    alone.reset();
    loop.runUntilIdle();
}

TEST_F(ProgramFidelityTest, CompoundMulticamAndOfflineClipsExportCompletely) {
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const auto track = *timeline.requestTrackInsert(0, TrackType::video);
    // [0, 2): a compound holding green.
    const auto packed = *timeline.requestAddClip(green, track, Rational(0, 1), Rational(0, 1), Rational(2, 1));
    ASSERT_TRUE(timeline.requestCreateCompoundClip({packed}));
    // [2, 5): a multicam of red and green, switching to green at 3 s and back to red at 4 s.
    const std::vector<TimelineKit::MulticamAngle> angles = {
        {Uuid::random(), "Camera A", red, Rational(0, 1), Rational(4, 1)},
        {Uuid::random(), "Camera B", green, Rational(0, 1), Rational(4, 1)}};
    ASSERT_TRUE(timeline.requestCreateMulticamClip(angles, track, Rational(2, 1), Rational(3, 1)));
    const auto multicam = timeline.clipAt(Rational(5, 2), track);
    ASSERT_TRUE(multicam && timeline.isMulticamClip(multicam->id()));
    ASSERT_TRUE(timeline.requestSwitchAngle(multicam->id(), 1, Rational(3, 1)));
    ASSERT_TRUE(timeline.requestSwitchAngle(multicam->id(), 0, Rational(4, 1)));
    // [5, 6): media imported, then deleted from the disk.
    const auto doomedFile = folder->path() / "gone.mp4";
    fs::copy_file(redFile, doomedFile, fs::copy_options::overwrite_existing);
    const auto doomed = Platform::Core::syncWait(MediaManager::AssetImporter().importAssets({doomedFile}));
    engine->registerImportedAssets(doomed);
    fs::remove(doomedFile);
    ASSERT_TRUE(timeline.requestAddClip(doomed.at(0).id, track, Rational(5, 1), Rational(0, 1), Rational(1, 1)));

    const std::vector<std::pair<double, Band>> expected = {
        {1.0, Band::green}, {2.5, Band::red}, {3.5, Band::green}, {4.5, Band::red}, {5.5, Band::black}};
    ASSERT_TRUE(waitForRebuild(0)) << engine->playbackRebuildFailure();
    for (const auto& [seconds, band] : expected)
        EXPECT_EQ(playedAt(Rational::fromSeconds(seconds, 24)), band) << "played at " << seconds << " s";

    TestSupport::TempDir out;
    ASSERT_EQ(exportTo(out / "mixed.mp4"), "");
    for (const auto& [seconds, band] : expected)
        EXPECT_EQ(exportedAt(out / "mixed.mp4", seconds), band) << "exported at " << seconds << " s";
    EXPECT_EQ(engine->exportProgress().offlineMedia(), std::vector<std::string>{"gone"});
    const auto frames =
        TestSupport::runProcess({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                                 "stream=nb_read_frames", "-of", "csv=p=0", (out / "mixed.mp4").string()});
    EXPECT_EQ(frames.output, "144\n");

    // The offline frame names what is missing: some white writing near its lower left corner.
    Platform::Media::VideoDecoder decoder(out / "mixed.mp4", {.outputFormat = Platform::Media::PixelFormat::rgba8});
    const auto frame = decoder.frameAt(Platform::Core::MediaTime::fromSeconds(5.5, 600));
    int bright = 0;
    for (int y = frame.height() * 9 / 10; y < frame.height(); ++y)
        for (int x = 0; x < frame.width() / 3; ++x)
            bright += frame.plane(0).data[y * frame.plane(0).stride + x * 4] > 200;
    EXPECT_GT(bright, 100);
}

// A compound clip plays its nested timeline at its own speed and under its own effects, with the transitions
// between nested clips: red then green inside, dissolving over the cut, the compound at double speed and
// darkened by its own brightness effect.
TEST_F(ProgramFidelityTest, ACompoundClipsSpeedEffectsAndNestedTransitionsPlayAndExport) {
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const auto track = *timeline.requestTrackInsert(0, TrackType::video);
    // Green starts one second into its file, so the dissolve has media before its cut.
    const auto first = *timeline.requestAddClip(red, track, Rational(0, 1), Rational(0, 1), Rational(2, 1));
    const auto second = *timeline.requestAddClip(green, track, Rational(2, 1), Rational(1, 1), Rational(3, 1));
    const auto compoundID = timeline.requestCreateCompoundClip({first, second});
    ASSERT_TRUE(compoundID);
    const auto nested = timeline.compoundClips().at(*compoundID)->nestedTimeline();
    const auto nestedClips = nested->clipsOnTrack(nested->videoTracks().front()->id());
    ASSERT_EQ(nestedClips.size(), 2u);
    engine->transitionStore().add(
        EffectsEngine::TransitionInstance(Uuid::random(), EffectsEngine::TransitionType::crossDissolve(),
                                          Rational(1, 1), nestedClips[0]->id(), nestedClips[1]->id()));

    const auto placeholder = timeline.clipAt(Rational(1, 2), track);
    ASSERT_TRUE(placeholder);
    ASSERT_TRUE(timeline.requestSpeedChange(placeholder->id(), 2.0));
    ASSERT_EQ(timeline.clip(placeholder->id())->endTime(), Rational(2, 1));
    engine->effectStacks()
        .stack(placeholder->id())
        ->append(std::make_shared<EffectsEngine::EffectInstance>(
            Uuid::random(), "builtin.brightness", "Brightness",
            CoreMediaPlus::ParameterValues::Map{{"brightness", CoreMediaPlus::ParameterValue::ofFloat(-0.4)}}));
    ASSERT_TRUE(waitForRebuild(0)) << engine->playbackRebuildFailure();

    // Each darkened where it shows alone; both at once at the cut (outer 1 s), the dissolve's middle.
    struct Sample {
        int red, green;
    };
    const auto check = [](Sample at, double seconds, const char* where) {
        SCOPED_TRACE(std::string(where) + " at " + std::to_string(seconds) + " s");
        if (seconds < 0.75) {
            EXPECT_GT(at.red, 185);  // darkened red (about 200): full red is above 240, a dissolve's start lower
            EXPECT_LT(at.red, 225);
            EXPECT_LT(at.green, 40);
        } else if (seconds > 1.25) {
            EXPECT_LT(at.red, 40);
            EXPECT_LT(at.green, 80);  // darkened green: full green is near 128
        } else {
            EXPECT_GT(at.red, 30);  // half of the darkened red (about 85), beside what is left of the green
            EXPECT_LT(at.red, 140);
        }
    };
    const auto bandSample = [](const Platform::Media::VideoFrame& frame, int r, int g) {
        const std::uint8_t* p = frame.plane(0).data +
                                static_cast<std::ptrdiff_t>(frame.height() * 15 / 16) * frame.plane(0).stride +
                                frame.width() / 2 * 4;
        return Sample{p[r], p[g]};
    };
    // The one-second dissolve lasts half a second at double speed, [0.75, 1.25): at 0.7 s red shows alone.
    const std::vector<double> times = {0.25, 0.7, 1.0, 1.75};
    for (const double seconds : times) {
        const auto frame = programFrameAt(loop, *engine, Rational::fromSeconds(seconds, 24));
        ASSERT_TRUE(frame);
        check(bandSample(*frame, 2, 1), seconds, "played");
    }
    TestSupport::TempDir out;
    ASSERT_EQ(exportTo(out / "compound.mp4"), "");
    Platform::Media::VideoDecoder decoder(out / "compound.mp4", {.outputFormat = Platform::Media::PixelFormat::rgba8});
    for (const double seconds : times)
        check(bandSample(decoder.frameAt(Platform::Core::MediaTime::fromSeconds(seconds, 600)), 0, 1), seconds,
              "exported");
}

}  // namespace
