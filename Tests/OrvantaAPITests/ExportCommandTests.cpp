// "export.start" through the dispatcher of a headless engine: real media made by ffmpeg, real movie
// files checked with ffprobe, output folders in temporary folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "CommandBus/CommandDispatcher.h"
#include "CommandBus/CommandError.h"
#include "EngineFixture.h"
#include "OrvantaAPI/Commands/ProjectCommands.h"
#include "OrvantaAPI/Handlers/ExportCommandHandler.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/Stores/EffectStackStore.h"
#include "OrvantaAPI/Stores/ExportProgress.h"
#include "OrvantaAPI/Stores/TransitionStore.h"
#include "Platform/Core/RunLoopTasks.h"
#include "ProjectModel/Project.h"
#include "Support/MediaFixtures.h"
#include "Support/Subprocess.h"
#include "Support/TempDir.h"
#include "TimelineKit/TimelineModel.h"
#include "Support/EngineReady.h"

namespace {

namespace fs = std::filesystem;
using namespace OrvantaAPI;
using CommandBus::CommandError;
using CoreMediaPlus::Rational;
using CoreMediaPlus::TrackType;

// Encoding speed only; the format is the preset's.
const Platform::Media::ExportOptions fastEncoding{.speedPreset = "ultrafast"};

// Runs ffprobe on `file` with `arguments` placed before the path and returns its output. A
// non-zero exit is a non-fatal failure, so the caller still gets the text and its own comparison
// fails with it.
std::string ffprobe(const std::vector<std::string>& arguments, const fs::path& file) {
    std::vector<std::string> argv = {"ffprobe", "-v", "error"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back(file.string());
    const auto result = TestSupport::runProcess(argv);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

// The names directly inside `folder`, without descending. They are sorted because directory
// iteration has no fixed order, which lets tests compare the whole list and so notice a leftover
// partial file.
std::vector<std::string> files(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

using OrvantaAPITesting::dispatchRecordingFailure;

// Exports through a ready engine and records each progress report on the way. The media files are
// made once per test suite and shared, while the engine, timeline and recorded values are new for
// each test. A test picks the handler it needs with useHandler, builds an edit, then reads the
// outcome from exportError or dispatch.
class ExportCommandTest : public OrvantaAPITesting::ReadyEngineTest {
protected:
    // ShortExportTest inherits this and is a suite of its own, so the media is made again for it
    // and stored in the same static members. Tests must leave these files unchanged.
    static void SetUpTestSuite() {
        media_ = std::make_unique<TestSupport::TempDir>("orvanta-export-media");
        TestSupport::VideoFixtureOptions video;
        video.width = 320;
        video.height = 240;
        video.seconds = 2.0;
        videoFile_ = TestSupport::makeIndexedVideo(*media_ / "shot.mp4", video);
        toneFile_ = TestSupport::makeToneAudio(*media_ / "tone.wav", {.seconds = 2.0});
    }
    static void TearDownTestSuite() { media_.reset(); }

    void SetUp() override {
        // A failed ASSERT in the base returns from the base's SetUp alone. The wrapper passes the
        // failure on, so this one stops too and does not go on with an engine whose handlers are
        // missing.
        ASSERT_NO_FATAL_FAILURE(ReadyEngineTest::SetUp());
        // Connected before a test can start an export, so the first report is caught as well. The
        // callback reads `engine`, so it must be disconnected before a test releases the engine
        // while an export may still report.
        progressConnection_ = engine->exportProgress().changed().connect([this](ExportProgress::Property property) {
            if (property == ExportProgress::Property::progress)
                progressValues.push_back(engine->exportProgress().progress());
        });
    }

    /// A 2 s edit: the video on a video track, the tone on an audio track, at 30 frames per second.
    void makeTwoSecondEdit() { makeEdit(Rational(2, 1)); }

    /// The video and the tone from their starts for `duration`, at 30 frames per second.
    void makeEdit(Rational duration) {
        auto project = engine->project();
        project.settings.frameRate = Rational(30, 1);
        engine->setProject(project);
        // The assertions inside importVideoAndTone return from that function only. Without the
        // wrapper the lines below could dereference an empty track id.
        ASSERT_NO_FATAL_FAILURE(importVideoAndTone());
        auto& timeline = OrvantaAPI::liveTimeline(*engine);
        ASSERT_TRUE(timeline.requestAddClip(video, *videoTrack, Rational(0, 1), Rational(0, 1), duration));
        ASSERT_TRUE(timeline.requestAddClip(tone, *audioTrack, Rational(0, 1), Rational(0, 1), duration));
    }

    /// Imports the video and the tone (`video`, `tone`) and adds an empty video and audio track (`videoTrack`,
    /// `audioTrack`).
    void importVideoAndTone() {
        // The command's result is not looked at here: a failed import shows up as a wrong asset
        // count below.
        dispatch(std::make_shared<ImportMediaCommand>(ImportMediaFields{.urls = {videoFile_, toneFile_}}));
        const auto& assets = engine->allImportedAssets();
        ASSERT_EQ(assets.size(), 2u);
        // The assets may come in either order, so the video is found by its path and the tone is
        // the other of the two.
        video = assets[0].url == videoFile_ ? assets[0].id : assets[1].id;
        tone = assets[0].url == videoFile_ ? assets[1].id : assets[0].id;
        auto& timeline = OrvantaAPI::liveTimeline(*engine);
        videoTrack = timeline.requestTrackInsert(0, TrackType::video);
        audioTrack = timeline.requestTrackInsert(0, TrackType::audio);
        ASSERT_TRUE(videoTrack && audioTrack);
    }

    // The ready engine has registered its own handlers already. The tests rely on the latest
    // registration for a command type being the one that runs, and some call this more than once.
    void useHandler(std::shared_ptr<ExportHandler> handler) {
        engine->dispatcher().registerHandler(std::move(handler));
    }

    /// An export handler whose builder waits at the first media lookup until `released` is set.
    std::shared_ptr<ExportHandler> makeGatedExportHandler(std::shared_future<void> released) {
        // This builder belongs to the handler alone, so holding it back does not hold back the
        // engine's playback builds.
        auto builder = std::make_shared<RenderEngine::CompositionBuilder>();
        builder->urlResolver = [released](fs::path url,
                                          RenderEngine::CompositionBuilder::Purpose) -> Platform::Core::Task<fs::path> {
            // This blocks the calling thread and does not suspend the coroutine, so the gate works
            // only while lookups run off the loop's thread; on it, the loop could never get back
            // to the test that opens the gate. Once the future is set, later lookups pass straight
            // through.
            released.wait();
            co_return url;
        };
        // The engine owns the dispatcher, which holds the handler and this callback. A strong
        // pointer here would close a cycle, and resetting the fixture's pointer would no longer
        // free the engine.
        std::weak_ptr<OrvantaEngine> weak = engine;
        return std::make_shared<ExportHandler>(
            builder,
            [weak] {
                auto engine = weak.lock();
                return makePlaybackBuildRecords(OrvantaAPI::liveTimeline(*engine), engine->importedAssetTables(),
                                                engine->effectStacks(), engine->transitionStore(),
                                                engine->project().settings);
            },
            engine->sharedExportProgress(), fastEncoding);
    }

    // Exports of a 1080p frame size take tens of seconds in a sanitizer build on busy cores: the wait ends with the
    // export, the bound is only there to end a hang.
    CommandBus::CommandResult dispatch(CommandBus::AnyCommand command) {
        // Does what the base's attempt does, with a longer bound on the wait.
        return Platform::Core::runUntilComplete(loop, engine->dispatcher().dispatch(std::move(command)),
                                                std::chrono::minutes(5));
    }

    std::string exportError(const fs::path& output, ExportPreset preset = ExportPreset::h264_1080p) {
        const auto result =
            dispatch(std::make_shared<ExportCommand>(ExportFields{.outputURL = output, .preset = preset}));
        // Success gives a fixed non-empty text, so one string comparison covers both outcomes and
        // a failure with an empty message still differs from success.
        return result.isFailure() ? result.error().message() : "no error";
    }

    // Equal neighbours are allowed. With no report or a single one the loop does not run and
    // nothing is checked, so tests assert separately that reports came in.
    void expectProgressNonDecreasing() {
        for (std::size_t i = 1; i < progressValues.size(); ++i)
            EXPECT_GE(progressValues[i], progressValues[i - 1]) << "at report " << i;
    }

    // Grows over the whole test, across exports; a test that judges a second export on its own has
    // to clear it first.
    std::vector<float> progressValues;
    Platform::Core::Uuid video, tone;
    std::optional<Platform::Core::Uuid> videoTrack, audioTrack;
    Platform::Core::ScopedConnection progressConnection_;
    static inline std::unique_ptr<TestSupport::TempDir> media_;
    static inline fs::path videoFile_;
    static inline fs::path toneFile_;
};

TEST_F(ExportCommandTest, WritesTheEditAtTheProjectRateAndThePresetSize) {
    makeTwoSecondEdit();
    useHandler(makeExportHandler(*engine, fastEncoding));
    TestSupport::TempDir out;
    const fs::path movie = out / "movie.mp4";
    // The old text has to give way to a real movie: had it stayed, ffprobe could not read the
    // file.
    TestSupport::writeFile(movie, "an older export");  // replaced by the new movie

    // The source is 320x240, so the 1920x1080 found below comes from the preset. The rate is the
    // project's, and 2 s at 30 frames per second make the 60 frames.
    EXPECT_EQ(exportError(movie), "no error");

    const auto videoStream = ffprobe({"-select_streams", "v:0", "-show_entries",
                                      "stream=codec_name,width,height,r_frame_rate,nb_frames", "-of", "default=nw=1"},
                                     movie);
    EXPECT_NE(videoStream.find("codec_name=h264"), std::string::npos) << videoStream;
    EXPECT_NE(videoStream.find("width=1920"), std::string::npos) << videoStream;
    EXPECT_NE(videoStream.find("height=1080"), std::string::npos) << videoStream;
    EXPECT_NE(videoStream.find("r_frame_rate=30/1"), std::string::npos) << videoStream;
    EXPECT_NE(videoStream.find("nb_frames=60"), std::string::npos) << videoStream;
    const auto audioStream =
        ffprobe({"-select_streams", "a", "-show_entries", "stream=codec_type", "-of", "csv=p=0"}, movie);
    EXPECT_NE(audioStream.find("audio"), std::string::npos) << audioStream;
    // The movie is alone in its folder, so no working file was left beside it.
    EXPECT_EQ(files(out.path()), std::vector<std::string>{"movie.mp4"});

    ASSERT_FALSE(progressValues.empty());
    EXPECT_EQ(progressValues.front(), 0.0f);
    EXPECT_EQ(progressValues.back(), 1.0f);
    expectProgressNonDecreasing();
    // Exactly one report of 1.0 means that completion is not announced early and then repeated at
    // the end.
    EXPECT_EQ(std::ranges::count(progressValues, 1.0f), 1);
    EXPECT_FALSE(engine->exportProgress().isExporting());
    // Neither the import nor the export leaves a step to undo.
    EXPECT_FALSE(engine->dispatcher().canUndo());
}

// The command's picture size and frame rate win over the preset's size and the project's rate, for
// ProRes too; HEVC and H.264 encode at the nominal bit rate of the size.
TEST_F(ExportCommandTest, WritesTheSizeAndFrameRateTheCommandNames) {
    makeTwoSecondEdit();
    useHandler(makeExportHandler(*engine, {.speedPreset = "ultrafast"}));
    TestSupport::TempDir out;
    const fs::path movie = out / "movie.mov";
    // The project runs at 30/1 and the command asks for 30000/1001, so the probed rate shows which
    // of the two was used.
    const auto result = dispatch(std::make_shared<ExportCommand>(ExportFields{.outputURL = movie,
                                                                              .preset = ExportPreset::proresProxy,
                                                                              .width = 1280,
                                                                              .height = 720,
                                                                              .frameRate = Rational(30000, 1001)}));
    ASSERT_FALSE(result.isFailure()) << result.error().message();
    const auto stream = ffprobe({"-select_streams", "v:0", "-show_entries",
                                 "stream=codec_name,profile,width,height,r_frame_rate", "-of", "default=nw=1"},
                                movie);
    EXPECT_NE(stream.find("codec_name=prores"), std::string::npos) << stream;
    EXPECT_NE(stream.find("profile=Proxy"), std::string::npos) << stream;
    EXPECT_NE(stream.find("width=1280"), std::string::npos) << stream;
    EXPECT_NE(stream.find("height=720"), std::string::npos) << stream;
    EXPECT_NE(stream.find("r_frame_rate=30000/1001"), std::string::npos) << stream;

    // An empty optional leaves that field out of the command. The rows are a width without a
    // height, an odd width (1281), an even width beyond 8192, and the rates 0 and 241, which lie
    // just outside 1 to 240.
    const struct {
        std::optional<std::int64_t> width, height;
        std::optional<Rational> rate;
        const char* error;
    } refused[] = {
        {1280, std::nullopt, std::nullopt, "The picture size must be two even numbers of pixels from 16 to 8192"},
        {1281, 720, std::nullopt, "The picture size must be two even numbers of pixels from 16 to 8192"},
        {16384, 720, std::nullopt, "The picture size must be two even numbers of pixels from 16 to 8192"},
        {std::nullopt, std::nullopt, Rational(0, 1), "The frame rate must be from 1 to 240 frames per second"},
        {std::nullopt, std::nullopt, Rational(241, 1), "The frame rate must be from 1 to 240 frames per second"}};
    for (const auto& c : refused) {
        const auto refusal = dispatch(std::make_shared<ExportCommand>(ExportFields{.outputURL = out / "other.mp4",
                                                                                   .preset = ExportPreset::h264_1080p,
                                                                                   .width = c.width,
                                                                                   .height = c.height,
                                                                                   .frameRate = c.rate}));
        ASSERT_TRUE(refusal.isFailure());
        EXPECT_EQ(refusal.error().message(), c.error);
    }
    // None of the five refusals may leave a file, not even an empty one.
    EXPECT_FALSE(fs::exists(out / "other.mp4"));
}

// A movie has an audio stream when the edit has sound to give, silenced or not; an edit of files without sound (an
// empty audio track beside them) gives none, as its sources have none.
TEST_F(ExportCommandTest, TheMovieHasSoundWhenTheEditHasSound) {
    // Both tracks exist from here on, but only the video track gets a clip at first, so the first
    // export has an empty audio track.
    ASSERT_NO_FATAL_FAILURE(importVideoAndTone());
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    ASSERT_TRUE(timeline.requestAddClip(video, *videoTrack, Rational(0, 1), Rational(0, 1), Rational(2, 1)));
    useHandler(makeExportHandler(*engine, {.speedPreset = "ultrafast"}));
    TestSupport::TempDir out;
    // Exports the timeline as it stands under `name` and returns one line per stream. The small
    // picture keeps the three exports quick. The check is an EXPECT because an ASSERT returns
    // without a value, which a lambda with a result cannot do.
    const auto streams = [&](const char* name) {
        const fs::path movie = out / name;
        const auto result = dispatch(std::make_shared<ExportCommand>(
            ExportFields{.outputURL = movie, .preset = ExportPreset::proresProxy, .width = 64, .height = 48}));
        EXPECT_FALSE(result.isFailure()) << result.error().message();
        return ffprobe({"-show_entries", "stream=codec_type", "-of", "csv=p=0"}, movie);
    };
    // The whole output is compared, so an unexpected extra stream fails the test too.
    EXPECT_EQ(streams("soundless.mov"), "video\n");

    // The handler stays the same while the edit changes, so it must read the timeline anew at each
    // export.
    ASSERT_TRUE(timeline.requestAddClip(tone, *audioTrack, Rational(0, 1), Rational(0, 1), Rational(2, 1)));
    EXPECT_EQ(streams("tone.mov"), "video\naudio\n");
    // Muting silences the track but does not take the stream away.
    timeline.audioTracks().front()->setMuted(true);
    EXPECT_EQ(streams("muted.mov"), "video\naudio\n");
}

// The shortest edits: one and two frames with their sound, in each codec family, every frame in the movie.
class ShortExportTest : public ExportCommandTest, public ::testing::WithParamInterface<int> {};

TEST_P(ShortExportTest, EveryFrameReachesTheMovieInEachCodec) {
    const int frames = GetParam();
    // At the edit's 30 frames per second, a duration of 1/30 s is one frame and 2/30 s are two.
    makeEdit(Rational(frames, 30));
    useHandler(makeExportHandler(*engine, fastEncoding));
    TestSupport::TempDir out;
    for (const ExportPreset preset : {ExportPreset::h264_1080p, ExportPreset::h265_1080p, ExportPreset::prores422}) {
        const std::string name(Platform::Media::rawValue(preset));
        SCOPED_TRACE(name);
        const fs::path movie = out / (name + (preset == ExportPreset::prores422 ? ".mov" : ".mp4"));
        // Fatal, because counting the frames of a movie that was not written would only add a
        // misleading second failure.
        ASSERT_EQ(exportError(movie, preset), "no error");
        // With -count_frames ffprobe decodes the stream and counts what it reads, so the number
        // does not rest on what the file's header claims.
        const auto counted = ffprobe(
            {"-count_frames", "-select_streams", "v:0", "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0"},
            movie);
        EXPECT_EQ(counted, std::to_string(frames) + "\n");
    }
}

// Each value runs as a separate test with a new engine, and each goes through the three codecs.
INSTANTIATE_TEST_SUITE_P(OneAndTwoFrames, ShortExportTest, ::testing::Values(1, 2));

TEST_F(ExportCommandTest, RefusesOutputPathsItCannotWrite) {
    makeTwoSecondEdit();
    TestSupport::TempDir out;
    // No handler is swapped in, so the one the engine registered itself answers here. The missing
    // folder must not be created on the way.
    EXPECT_EQ(exportError(out / "missing" / "movie.mp4"), "Output directory does not exist");
    EXPECT_FALSE(fs::exists(out / "missing"));

    // A folder as the target is refused and left as it was.
    fs::create_directory(out / "movie.mp4");
    TestSupport::writeFile(out / "movie.mp4" / "keep.txt", "keep");
    EXPECT_EQ(exportError(out / "movie.mp4"), "Output path is a directory");
    EXPECT_EQ(TestSupport::readFile(out / "movie.mp4" / "keep.txt"), "keep");
    EXPECT_EQ(files(out.path()), std::vector<std::string>{"movie.mp4"});
    // No report at all, not even 0: both paths were turned down before the progress began.
    EXPECT_TRUE(progressValues.empty());
    EXPECT_FALSE(engine->exportProgress().isExporting());
}

TEST_F(ExportCommandTest, RefusesToWriteOverMediaTheProjectUses) {
    // The edit's own copies of the media, so that a movie written over them spoils no other test's: the shot on the
    // timeline, the tone imported only.
    TestSupport::TempDir folder;
    const fs::path shot = folder / "shot.mp4";
    const fs::path unused = folder / "tone.wav";
    fs::copy_file(videoFile_, shot);
    fs::copy_file(toneFile_, unused);
    // The link's path differs from the shot's although both lead to the same file, so comparing
    // the paths as text would miss it.
    fs::create_symlink(shot, folder / "link.mp4");
    dispatch(std::make_shared<ImportMediaCommand>(ImportMediaFields{.urls = {shot, unused}}));
    ASSERT_EQ(engine->allImportedAssets().size(), 2u);
    // Index of the shot among the two assets, whose order is not assumed.
    const auto shotAsset = engine->allImportedAssets()[0].url == shot ? 0 : 1;
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const auto track = timeline.requestTrackInsert(0, TrackType::video);
    ASSERT_TRUE(track);
    ASSERT_TRUE(timeline.requestAddClip(engine->allImportedAssets()[shotAsset].id, *track, Rational(0, 1),
                                        Rational(0, 1), Rational(1, 1)));
    // The full contents are kept, so any write to the media shows up in the comparisons below,
    // even one that leaves the length as it was.
    const std::string footage = TestSupport::readFile(shot), sound = TestSupport::readFile(unused);

    // Three ways to hit project media: the clip's own file, the same file through a link, and a
    // file that was imported but is not on the timeline.
    for (const fs::path& output : {shot, folder / "link.mp4", unused})
        EXPECT_EQ(exportError(output), "The output file is media the project uses") << output;
    EXPECT_EQ(TestSupport::readFile(shot), footage);
    EXPECT_EQ(TestSupport::readFile(unused), sound);
    // A handler told of no project media still refuses the edit's own.
    useHandler(std::make_shared<ExportHandler>(
        engine->sharedCompositionBuilder(), [this] { return engine->playbackBuildRecords(); },
        engine->sharedExportProgress(), fastEncoding));
    // The tone is not tried here: it is not on the timeline, so this handler has no way to know of
    // it.
    EXPECT_EQ(exportError(shot), "The output file is media the project uses");
    EXPECT_EQ(TestSupport::readFile(shot), footage);
    EXPECT_FALSE(engine->exportProgress().isExporting());
    // The same handler accepts a new name in the same folder, so the refusals above were about the
    // files and not about where they are.
    EXPECT_EQ(exportError(folder / "movie.mp4"), "no error");
}

TEST_F(ExportCommandTest, AFailedExportKeepsThePreviousFile) {
    makeTwoSecondEdit();
    TestSupport::TempDir out;
    const fs::path movie = out / "movie.mp4";
    TestSupport::writeFile(movie, "the previous movie");

    // The encoder refuses its settings: the export fails after it started.
    useHandler(makeExportHandler(*engine, {.speedPreset = "no-such-speed"}));
    // The exact text is the encoder's, so the test asks only that there is an error.
    EXPECT_NE(exportError(movie), "no error");
    EXPECT_EQ(TestSupport::readFile(movie), "the previous movie");
    EXPECT_EQ(files(out.path()), std::vector<std::string>{"movie.mp4"});
    // Unlike a refused path, this export did report progress before it failed, and it must not
    // have reached 1.0.
    ASSERT_FALSE(progressValues.empty());
    EXPECT_LT(progressValues.back(), 1.0f);
    expectProgressNonDecreasing();
    EXPECT_FALSE(engine->exportProgress().isExporting());

    // An empty edit fails too, and a later export starts again from 0 and succeeds.
    progressValues.clear();
    // A second engine on the same loop, with an empty timeline and progress of its own. The
    // recorder is connected to the fixture's engine, so this export adds nothing to
    // progressValues.
    auto empty = makeEngine();
    ASSERT_TRUE(TestSupport::waitForHandlers(loop, *empty));
    EXPECT_TRUE(Platform::Core::runUntilComplete(
                    loop, empty->dispatcher().dispatch(std::make_shared<ExportCommand>(
                              ExportFields{.outputURL = movie, .preset = ExportPreset::h264_1080p})))
                    .isFailure());
    EXPECT_EQ(TestSupport::readFile(movie), "the previous movie");
    EXPECT_LT(empty->exportProgress().progress(), 1.0f);

    // Replaces the handler with the unusable speed setting, on the same engine, to show that the
    // failure left nothing behind that blocks a later export.
    useHandler(makeExportHandler(*engine, fastEncoding));
    EXPECT_EQ(exportError(movie), "no error");
    // The list was cleared after the failed export, so its first value belongs to this one: the
    // progress went back to 0 and did not go on from where it had stopped.
    EXPECT_EQ(progressValues.front(), 0.0f);
    EXPECT_EQ(progressValues.back(), 1.0f);
    const auto codec = ffprobe(
        {"-select_streams", "v:0", "-show_entries", "stream=codec_name,width,height", "-of", "default=nw=1"}, movie);
    EXPECT_NE(codec.find("codec_name=h264"), std::string::npos) << codec;
    EXPECT_NE(codec.find("width=1920"), std::string::npos) << codec;
}

/// Lowers this process's file size limit (ulimit -f) to `bytes` while it lives.
class FileSizeLimit {
public:
    // The limit holds for the whole process and is inherited by child processes started meanwhile,
    // so keep the object's scope as narrow as possible.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        // Starting from a copy keeps the hard limit. Only the soft one goes down, and a process
        // without special rights may raise that again as far as the hard limit, which the
        // destructor needs.
        rlimit lowered = previous_;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &previous_); }
    // A copy would put the old limit back when it ended, while the original was still meant to
    // hold it down.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
};

TEST_F(ExportCommandTest, AMovieBeyondTheFileSizeLimitFailsAndKeepsThePreviousFile) {
    makeTwoSecondEdit();
    TestSupport::TempDir out;
    const fs::path movie = out / "movie.mov";
    TestSupport::writeFile(movie, "the previous movie");
    std::string error;
    {
        // Two seconds of ProRes at 1080p take megabytes: the write crosses the limit midway.
        const FileSizeLimit limit(256 * 1024);
        // The limit of 262144 bytes covers this one export. It is lifted at the end of the block,
        // before the test reads the results, and `error` is declared outside so that it outlives
        // it.
        error = exportError(movie, ExportPreset::prores422);
    }
    // This is the system's text for EFBIG. A write past the limit also raises SIGXFSZ, which ends
    // a process that leaves it at its default action, so the error is seen only where the signal
    // is ignored or handled.
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    EXPECT_EQ(TestSupport::readFile(movie), "the previous movie");
    EXPECT_EQ(files(out.path()), std::vector<std::string>{"movie.mov"});
    EXPECT_FALSE(engine->exportProgress().isExporting());
}

TEST_F(ExportCommandTest, RefusesASecondExportWhileOneRuns) {
    makeTwoSecondEdit();
    // The export's own builder waits at the first media lookup until the test lets it go on.
    std::promise<void> release;
    // The gate has to be in place before the first export starts, or that export could finish
    // before the second is tried.
    useHandler(makeGatedExportHandler(release.get_future().share()));

    TestSupport::TempDir out;
    // The spawned task writes to these two through references, so they must live until it has
    // finished.
    std::string firstError;
    bool firstFinished = false;
    // Started with spawn because dispatch would serve the loop until the export ended, and it
    // cannot end before this test opens the gate.
    Platform::Core::spawn(loop,
                          dispatchRecordingFailure(engine->dispatcher(),
                                                   std::make_shared<ExportCommand>(ExportFields{
                                                       .outputURL = out / "a.mp4", .preset = ExportPreset::h264_1080p}),
                                                   firstError, firstFinished));
    // The second export may be tried only once the first counts as running; otherwise it might
    // become the running one itself.
    ASSERT_TRUE(loop.runUntil([&] { return engine->exportProgress().isExporting(); }));

    // Goes to the same gated handler, so it must be refused before any media lookup: a lookup
    // would wait for a gate that opens only on the next line.
    EXPECT_EQ(exportError(out / "b.mp4"), "An export is already in progress");
    release.set_value();
    ASSERT_TRUE(loop.runUntil([&] { return firstFinished; }, std::chrono::minutes(5)));
    // dispatchRecordingFailure leaves the text alone on success, so an empty string together with
    // `firstFinished` means the first export was not disturbed by the refusal.
    EXPECT_EQ(firstError, "");
    EXPECT_TRUE(fs::is_regular_file(out / "a.mp4"));
    EXPECT_FALSE(fs::exists(out / "b.mp4"));
    EXPECT_EQ(engine->exportProgress().progress(), 1.0f);
}

// An engine that goes away during an export cancels it; the export's task ends cleanly afterwards (its
// dispatcher and handler stay alive until then, apart from the engine), leaving no file.
TEST_F(ExportCommandTest, AnEngineReleasedDuringAnExportCancelsItAndEndsCleanly) {
    makeTwoSecondEdit();
    std::promise<void> release;
    auto handler = makeGatedExportHandler(release.get_future().share());
    std::weak_ptr<ExportHandler> watchedHandler = handler;
    // Moved and not copied, so that this test keeps no owner of the handler and the weak pointer
    // can expire at the end.
    useHandler(std::move(handler));

    TestSupport::TempDir out;
    std::string error;
    bool finished = false;
    Platform::Core::spawn(loop,
                          dispatchRecordingFailure(engine->dispatcher(),
                                                   std::make_shared<ExportCommand>(ExportFields{
                                                       .outputURL = out / "a.mp4", .preset = ExportPreset::h264_1080p}),
                                                   error, finished));
    ASSERT_TRUE(loop.runUntil([&] { return engine->exportProgress().isExporting(); }));

    // The recorder's callback goes through `engine`, which is null after the reset; a late
    // progress report would then dereference it.
    progressConnection_.disconnect();
    // The export is still held at the gate here, so the engine is certain to go while the export
    // runs. The gate opens only afterwards.
    engine.reset();
    release.set_value();
    ASSERT_TRUE(loop.runUntil([&] { return finished; }, std::chrono::minutes(5)));
    EXPECT_NE(error.find("Export cancelled"), std::string::npos) << error;
    // The task may have set `finished` while still holding its last references; running the loop
    // dry lets it drop them before the handler is checked.
    loop.runUntilIdle();
    EXPECT_TRUE(watchedHandler.expired()) << "the dispatcher and its handlers are released once the task ended";
    EXPECT_TRUE(files(out.path()).empty());
}

// The smart renderer's plan reaches the listener: a clip whose stream is what the export writes could pass
// through; the same clip exported at another frame rate could not.
TEST_F(ExportCommandTest, TheSmartRenderListenerReceivesThePlanOfEachExport) {
    // A 2 s clip in H.264 High, the profile the export writes.
    TestSupport::TempDir media;
    TestSupport::VideoFixtureOptions high;
    high.width = 320;
    high.height = 240;
    high.extraOutputArguments = {"-preset", "veryfast"};  // ultrafast writes Constrained Baseline
    const fs::path file = TestSupport::makeIndexedVideo(media / "high.mp4", high);
    // The export size below equals the clip's 320x240, so between the two cases only the frame
    // rate decides whether the clip fits.
    auto project = engine->project();
    project.settings.frameRate = Rational(30, 1);
    engine->setProject(project);
    dispatch(std::make_shared<ImportMediaCommand>(ImportMediaFields{.urls = {file}}));
    ASSERT_EQ(engine->allImportedAssets().size(), 1u);
    const auto track = OrvantaAPI::liveTimeline(*engine).requestTrackInsert(0, TrackType::video);
    ASSERT_TRUE(OrvantaAPI::liveTimeline(*engine).requestAddClip(engine->allImportedAssets()[0].id, *track,
                                                                 Rational(0, 1), Rational(0, 1), Rational(2, 1)));
    auto handler = makeExportHandler(*engine, fastEncoding);
    std::vector<std::pair<std::vector<RenderEngine::ExportSegment>, double>> plans;
    // The listener appends to a local vector through a reference, and the handler stays registered
    // after the test body, so no export may run once the body has ended.
    handler->setSmartRenderListener([&plans](const std::vector<RenderEngine::ExportSegment>& segments, double ratio) {
        plans.emplace_back(segments, ratio);
    });
    useHandler(handler);
    TestSupport::TempDir out;
    // The clip runs at 25 frames per second. Naming 25/1 matches it, which gives no reason and a
    // ratio of 1.0; naming no rate falls back to the project's 30/1, which gives the mismatch text
    // and 0.0.
    const struct {
        std::optional<Rational> rate;
        std::string reason;
        double ratio;
    } cases[] = {{Rational(25, 1), "", 1.0}, {std::nullopt, "frame rate mismatch: 25/1 vs 30/1", 0.0}};
    for (const auto& c : cases) {
        const auto result = dispatch(std::make_shared<ExportCommand>(ExportFields{.outputURL = out / "movie.mp4",
                                                                                  .preset = ExportPreset::h264_1080p,
                                                                                  .width = 320,
                                                                                  .height = 240,
                                                                                  .frameRate = c.rate}));
        ASSERT_FALSE(result.isFailure()) << result.error().message();
        ASSERT_FALSE(plans.empty());
        // One clip makes one segment, so the ratio is either whole or zero and can be compared
        // exactly.
        ASSERT_EQ(plans.back().first.size(), 1u);
        const RenderEngine::ExportSegment& segment = plans.back().first.front();
        EXPECT_EQ(segment.sourceCodec, RenderEngine::VideoCodec::h264);
        EXPECT_EQ(segment.sourceWidth, 320);
        EXPECT_EQ(segment.reason(), c.reason);
        EXPECT_EQ(plans.back().second, c.ratio);
    }
    // One plan for each of the two exports: the listener is called neither twice for one export
    // nor only when a clip could pass through.
    EXPECT_EQ(plans.size(), 2u);
}

}  // namespace
