// The export and media facades against a headless engine with media made by ffmpeg.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CommandBus/CommandDispatcher.h"
#include "CommandBus/CommandError.h"
#include "FacadeFixture.h"
#include "OrvantaAPI/Facades/ExportAPI.h"
#include "OrvantaAPI/Facades/MediaAPI.h"
#include "OrvantaAPI/Commands/ProjectCommands.h"
#include "OrvantaAPI/Handlers/ExportCommandHandler.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "Platform/Media/AssetProbe.h"
#include "RenderEngine/CompositionBuildCache.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"
#include "TimelineKit/TimelineModel.h"

namespace {

namespace fs = std::filesystem;
using namespace OrvantaAPI;
using namespace std::chrono_literals;
using CommandBus::CommandError;
using CoreMediaPlus::Rational;
using Platform::Media::ExportPreset;

// Drives the import, thumbnail and export facades of a running engine and checks both what they
// report and what lands on disk. The two source files are made once for the suite, while the fast
// export handler is registered before each test. The export tests first call makeEdit for a
// one-second timeline. They then either wait for the whole export through run, or spawn it on loop
// and pump that loop until the export is under way, so that a second export, a cancel or a project
// change can meet it halfway.
class ExportMediaAPITests : public OrvantaAPITesting::FacadeTest {
protected:
    static void SetUpTestSuite() {
        media_ = std::make_unique<TestSupport::TempDir>("orvanta-facade-media");
        TestSupport::VideoFixtureOptions video;
        video.width = 160;
        video.height = 120;
        video.seconds = 1.0;
        video.frameRate = "24";
        videoFile_ = TestSupport::makeIndexedVideo(media_->path() / "shot.mp4", video);
        toneFile_ = TestSupport::makeToneAudio(media_->path() / "tone.wav", {.seconds = 0.5});
    }
    // Ends the folder's lifetime with the suite instead of leaving it to static destruction;
    // videoFile_ and toneFile_ are paths inside it.
    static void TearDownTestSuite() { media_.reset(); }

    void SetUp() override {
        // The base set-up comes first because the registration below goes through engine.
        FacadeTest::SetUp();
        // Encoding speed only, so the test stays short; the format is the preset's.
        engine->dispatcher().registerHandler(makeExportHandler(*engine, {.speedPreset = "ultrafast"}));
    }

    /// One second of the video on a video track.
    void makeEdit() {
        // A failed ASSERT returns from makeEdit only: the failure is recorded, but the calling
        // test runs on.
        ASSERT_FALSE(run(engine->media().importMedia({videoFile_})).isFailure());
        // The import has just finished, so its single asset is the last one in the list.
        const auto assetID = engine->allImportedAssets().back().id;
        auto& timeline = OrvantaAPI::liveTimeline(*engine);
        const auto track = timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
        ASSERT_TRUE(track);
        // Both starts are zero and the length is 1/1 s, which is all of the fixture's 1.0 s, or 24
        // frames at its rate of 24.
        ASSERT_TRUE(timeline.requestAddClip(assetID, *track, Rational(0, 1), Rational(0, 1), Rational(1, 1)));
    }

    ExportAPI& exporter() { return engine->exportAPI(); }

    static inline std::unique_ptr<TestSupport::TempDir> media_;
    static inline fs::path videoFile_;
    static inline fs::path toneFile_;
};

TEST_F(ExportMediaAPITests, ImportingThroughTheCommandRecordsTheAssets) {
    // Serves twice: as the base for the count, and as the index of the first record the command
    // adds.
    const auto before = engine->allImportedAssets().size();
    ASSERT_FALSE(run(engine->media().importMedia({videoFile_, toneFile_})).isFailure());
    const auto& assets = engine->allImportedAssets();
    ASSERT_EQ(assets.size(), before + 2);
    EXPECT_FALSE(engine->dispatcher().canUndo());

    // The direct road returns records and records nothing; the same file gets another id.
    const auto direct = run(engine->media().importAssetsDirectly({videoFile_}));
    ASSERT_EQ(direct.size(), 1u);
    EXPECT_EQ(engine->allImportedAssets().size(), before + 2);
    // With nothing imported earlier, before is 0 and this compares with assets[0].
    EXPECT_NE(direct.front().id, assets[before].id);
}

TEST_F(ExportMediaAPITests, ImportRefusals) {
    {
        // The result is kept in a variable because error below is a reference taken from it.
        const auto refused = run(engine->media().importMedia({}));
        ASSERT_TRUE(refused.isFailure()) << "an empty import succeeded";
        const auto& error = refused.error();
        EXPECT_EQ(error.message(), "No URLs provided");
    }
    TestSupport::TempDir folder;
    EXPECT_TRUE(run(engine->media().importMedia({videoFile_, folder.path() / "missing.mov"})).isFailure());
    // One of the two files was good, yet nothing is recorded: an import with a missing file is
    // refused as a whole.
    EXPECT_TRUE(engine->allImportedAssets().empty());
}

TEST_F(ExportMediaAPITests, ThumbnailsComeFromTheGenerator) {
    // Half a second lies inside the one-second video, and 80 by 60 keeps the 4:3 shape of its 160
    // by 120 picture.
    const auto image = run(engine->media().generateThumbnail(videoFile_, Rational(1, 2), {80, 60}));
    ASSERT_TRUE(image);
}

TEST_F(ExportMediaAPITests, ProgressRisesToOneAndTheOutcomeIsKept) {
    makeEdit();
    EXPECT_EQ(exporter().progress(), 0.0f);
    EXPECT_FALSE(exporter().isExporting());
    EXPECT_FALSE(exporter().lastOutcome());

    // Declared before the subscription, whose callback holds references to both locals, so they
    // are destroyed after it.
    std::vector<float> published;
    bool onMain = true;
    auto subscription = exporter().progressPublisher().connect([&](float value) {
        published.push_back(value);
        // Latches: a single call away from the loop's thread leaves it false, whatever the later
        // calls do.
        onMain = onMain && loop.isCurrent();
    });
    TestSupport::TempDir out;
    const auto movie = out.path() / "movie.mp4";
    ASSERT_FALSE(run(exporter().exportTo(movie, ExportPreset::h264_1080p)).isFailure());

    EXPECT_TRUE(fs::is_regular_file(movie));
    EXPECT_TRUE(onMain);
    // Has to be fatal, since back() on an empty vector below is undefined.
    ASSERT_FALSE(published.empty());
    // Equal neighbours pass, so 0, 0.5, 0.5, 1 is accepted while 0.5, 0.4 is not.
    EXPECT_TRUE(std::ranges::is_sorted(published)) << "progress went backwards";
    EXPECT_EQ(published.back(), 1.0f);
    EXPECT_EQ(exporter().progress(), 1.0f);
    EXPECT_FALSE(exporter().isExporting());
    ASSERT_TRUE(exporter().lastOutcome());
    EXPECT_TRUE(exporter().lastOutcome()->succeeded);
    EXPECT_EQ(exporter().lastOutcome()->outputURL, movie);

    // A failed export starts again at 0, stays there and keeps the error for a page that looks later.
    {
        const auto refused = run(exporter().exportTo(out.path() / "missing" / "movie.mp4", ExportPreset::h264_1080p));
        ASSERT_TRUE(refused.isFailure()) << "an export into a missing folder succeeded";
        const auto& error = refused.error();
        EXPECT_EQ(error.message(), "Output directory does not exist");
    }
    // The export before it left 1, so this shows that the failed one reset the value.
    EXPECT_EQ(exporter().progress(), 0.0f);
    EXPECT_FALSE(exporter().isExporting());
    ASSERT_TRUE(exporter().lastOutcome());
    EXPECT_FALSE(exporter().lastOutcome()->succeeded);
    EXPECT_EQ(exporter().lastOutcome()->message, "Output directory does not exist");
}

// An export starts from what the program player's build left instead of building the timeline again; when a
// build holds that just then, the export builds everything itself.
TEST_F(ExportMediaAPITests, AnExportBuildsFromTheProgramPlayersBuild) {
    makeEdit();
    // The count alone could be met by a rebuild made partway through makeEdit; asking that none is
    // pending as well waits until the last change has been built.
    ASSERT_TRUE(
        loop.runUntil([&] { return engine->playbackRebuildCount() > 0 && !engine->playbackRebuildPending(); }, 20s));
    TestSupport::TempDir out;
    ASSERT_FALSE(run(exporter().exportTo(out.path() / "reused.mp4", ExportPreset::h264_1080p)).isFailure());
    {
        // Getting the lease shows that the finished export gave the cache back. It stays held to
        // the end of this block, so the second export runs while the cache is taken.
        const auto lease = engine->compositionBuildCache()->tryTake();
        ASSERT_TRUE(lease.get());
        EXPECT_EQ(lease.get()->rebuiltTracks, 0u) << "the export made its tracks anew";
        // Gives the zero above its meaning: an empty cache would have no rebuilt tracks either.
        EXPECT_FALSE(lease.get()->isEmpty());

        // Held elsewhere: the export still succeeds, built without it.
        ASSERT_FALSE(run(exporter().exportTo(out.path() / "alone.mp4", ExportPreset::h264_1080p)).isFailure());
        EXPECT_EQ(lease.get()->rebuiltTracks, 0u) << "the export built into a cache another build held";
    }
    for (const char* name : {"reused.mp4", "alone.mp4"}) {
        const auto info = Platform::Media::probeAsset(out.path() / name);
        // Guards the division below against a zero timescale.
        ASSERT_GT(info.duration.timescale, 0) << name;
        // The duration is value over timescale in seconds; 0.9 to 1.1 passes for the one-second
        // edit, whether the build was reused or made alone.
        EXPECT_NEAR(double(info.duration.value) / info.duration.timescale, 1.0, 0.1) << name;
    }
}

// The path is taken by value so that it lives in the coroutine's frame across suspensions. The
// other parameters are references, so the caller's locals must outlive the task, which is why the
// tests pump the loop until finished is set.
Platform::Core::Task<> exportRecordingFailure(ExportAPI& exporter, fs::path movie, std::string& error, bool& finished) {
    const auto result = co_await exporter.exportTo(std::move(movie), ExportPreset::h264_1080p);
    // Left untouched on success, so an error that is still empty means the export succeeded.
    if (result.isFailure()) error = result.error().message();
    // Set last, so whoever waits for it finds error already filled in.
    finished = true;
}

TEST_F(ExportMediaAPITests, ASecondExportWhileOneRunsIsRefused) {
    makeEdit();
    TestSupport::TempDir out;
    std::string firstError;
    bool firstFinished = false;
    // Spawned and not passed to run, which would return only once the export had ended.
    Platform::Core::spawn(loop, exportRecordingFailure(exporter(), out.path() / "a.mp4", firstError, firstFinished));
    // Without this wait the export below could be the first to start, and the refusal would not be
    // tested.
    ASSERT_TRUE(loop.runUntil([&] { return exporter().isExporting(); }, 10s));

    {
        const auto refused = run(exporter().exportTo(out.path() / "b.mp4", ExportPreset::h264_1080p));
        ASSERT_TRUE(refused.isFailure()) << "a second export was started";
        const auto& error = refused.error();
        EXPECT_EQ(error.message(), ExportAPI::alreadyExportingMessage);
    }
    EXPECT_TRUE(exporter().isExporting());
    EXPECT_FALSE(exporter().lastOutcome());  // the refusal is not the running export's outcome

    ASSERT_TRUE(loop.runUntil([&] { return firstFinished; }, 60s));
    EXPECT_EQ(firstError, "");
    EXPECT_TRUE(fs::is_regular_file(out.path() / "a.mp4"));
    EXPECT_FALSE(fs::exists(out.path() / "b.mp4"));
    EXPECT_EQ(exporter().progress(), 1.0f);
    EXPECT_TRUE(exporter().lastOutcome() && exporter().lastOutcome()->succeeded);
}

// A long export can be stopped: it ends as failed, leaves nothing at its output, and the next one runs.
TEST_F(ExportMediaAPITests, ARunningExportCanBeCancelled) {
    makeEdit();
    // With no export running there is nothing to stop, and the call says so by returning false.
    EXPECT_FALSE(exporter().cancelExport());
    TestSupport::TempDir out;
    std::string error;
    bool finished = false;
    Platform::Core::spawn(loop, exportRecordingFailure(exporter(), out.path() / "a.mp4", error, finished));
    ASSERT_TRUE(loop.runUntil([&] { return exporter().isExporting(); }, 10s));
    EXPECT_TRUE(exporter().cancelExport());
    // A true from cancelExport is not yet the end: the task still has to come back with its
    // failure.
    ASSERT_TRUE(loop.runUntil([&] { return finished; }, 60s));
    EXPECT_NE(error, "");
    EXPECT_FALSE(exporter().isExporting());
    ASSERT_TRUE(exporter().lastOutcome());
    EXPECT_FALSE(exporter().lastOutcome()->succeeded);
    EXPECT_TRUE(exporter().lastOutcome()->cancelled);
    EXPECT_FALSE(fs::exists(out.path() / "a.mp4"));
    // Catches leftovers under other names too, which the check for a.mp4 cannot see.
    EXPECT_TRUE(fs::is_empty(out.path())) << "a temporary was left behind";

    ASSERT_FALSE(run(exporter().exportTo(out.path() / "b.mp4", ExportPreset::h264_1080p)).isFailure());
    EXPECT_TRUE(fs::is_regular_file(out.path() / "b.mp4"));
    EXPECT_FALSE(exporter().lastOutcome()->cancelled) << "the next export is not taken for cancelled";

    // The user has seen the outcome: it is forgotten, and announced.
    int announced = 0;
    const auto watching = exporter().changed().connect([&](ExportAPI::Property property) {
        // The signal carries changes of other properties as well, so only this one is counted.
        if (property == ExportAPI::Property::lastOutcome) ++announced;
    });
    exporter().dismissOutcome();
    EXPECT_FALSE(exporter().lastOutcome());
    // The loop is not pumped after dismissOutcome, so the announcement has to arrive within the
    // call, and exactly once.
    EXPECT_EQ(announced, 1);
}

using OrvantaAPITesting::dispatchRecordingFailure;

// An export a script started through the command bus shows on the facade the deliver page reads, and the
// page's cancel stops it; it records no outcome of the page's own.
TEST_F(ExportMediaAPITests, AnExportStartedElsewhereIsFollowedAndCanBeCancelled) {
    makeEdit();
    // Slowed down to an hour, so that it is still running when cancelled.
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    // One second of media at 1/3600 speed lasts 1 / (1/3600) = 3600 s.
    ASSERT_TRUE(timeline.requestSpeedChange(timeline.allClips().begin()->first, 1.0 / 3600.0));
    TestSupport::TempDir out;
    std::string error;
    bool finished = false;
    Platform::Core::spawn(
        loop, dispatchRecordingFailure(engine->dispatcher(),
                                       CommandBus::makeCommand(ExportCommand({.outputURL = out.path() / "script.mp4",
                                                                              .preset = ExportPreset::h264_1080p})),
                                       error, finished));
    ASSERT_TRUE(loop.runUntil([&] { return exporter().isExporting(); }, 60s));
    EXPECT_EQ(exporter().progress(), 0.0f);
    EXPECT_TRUE(exporter().cancelExport());
    ASSERT_TRUE(loop.runUntil([&] { return finished; }, 300s));
    // Looks for the word only, so the rest of the message may vary.
    EXPECT_NE(error.find("cancelled"), std::string::npos) << error;
    EXPECT_FALSE(exporter().isExporting());
    EXPECT_FALSE(exporter().lastOutcome());
    EXPECT_TRUE(fs::is_empty(out.path()));
    EXPECT_FALSE(exporter().cancelExport()) << "nothing runs any more";
}

// Opening another project, or a new one, ends the export of the work that was open.
TEST_F(ExportMediaAPITests, ANewOrLoadedProjectCancelsARunningExport) {
    makeEdit();
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    // The same slowing to an hour, made before the save so that the saved project holds the long
    // clip too.
    ASSERT_TRUE(timeline.requestSpeedChange(timeline.allClips().begin()->first, 1.0 / 3600.0));
    TestSupport::TempDir out;
    ASSERT_FALSE(
        run(engine->dispatcher().dispatch(CommandBus::makeCommand(SaveProjectCommand({.url = out.path() / "Saved"}))))
            .isFailure());
    // Loading comes first because it brings the slowed clip back, which gives the second turn
    // something long to export; a new project first would leave that turn without the edit.
    for (const bool load : {true, false}) {
        SCOPED_TRACE(load ? "load" : "new");
        std::string error;
        bool finished = false;
        Platform::Core::spawn(loop, exportRecordingFailure(exporter(), out.path() / "a.mp4", error, finished));
        ASSERT_TRUE(loop.runUntil([&] { return exporter().isExporting(); }, 60s));
        const auto opened =
            load ? run(engine->dispatcher().dispatch(
                       CommandBus::makeCommand(LoadProjectCommand({.url = out.path() / "Saved"}))))
                 : run(engine->dispatcher().dispatch(CommandBus::makeCommand(NewProjectCommand({.name = "Next"}))));
        // The streamed part is evaluated only when the expectation fails, so error() is not called
        // on a success.
        EXPECT_FALSE(opened.isFailure()) << opened.error().what();
        // Opening the project and the end of the export are separate events, so the export's own
        // task is awaited too.
        ASSERT_TRUE(loop.runUntil([&] { return finished; }, 300s));
        EXPECT_NE(error.find("cancelled"), std::string::npos) << error;
        ASSERT_TRUE(exporter().lastOutcome());
        EXPECT_TRUE(exporter().lastOutcome()->cancelled);
        // Names the file instead of asking for an empty folder, since the saved project lies in
        // the same place.
        EXPECT_FALSE(fs::exists(out.path() / "a.mp4"));
    }
}

}  // namespace
