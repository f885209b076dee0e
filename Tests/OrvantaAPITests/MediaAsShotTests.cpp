// Media as it was shot, through the whole engine: sources made by ffmpeg the way phones and cameras write them
// (turned by a rotate tag or by the pictures' own display matrix, with pixels that are not square, interlaced
// either field first) are placed by a command, set the project's format, and export and play as the ffmpeg
// command line shows them: upright, square pixels, deinterlaced. Each source shows a marker whose box, in the
// exported frame and in the program player's frame at the same time, lies within a pixel of ffmpeg's; the
// exported movie is progressive and does not comb. Variable-rate sources (joined parts, a phone's wobbling clock
// with frames left out) set the common rate they were shot at, and export and play each frame in its own slot.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <future>

#include "CommandBus/CommandDispatcher.h"
#include "EngineFixture.h"
#include "MediaManager/AssetImporter.h"
#include "OrvantaAPI/Commands/ProjectCommands.h"
#include "OrvantaAPI/Commands/TimelinePanelCommands.h"
#include "OrvantaAPI/Facades/MediaAPI.h"
#include "OrvantaAPI/Facades/NetworkAPI.h"
#include "OrvantaAPI/Handlers/ExportCommandHandler.h"
#include "Platform/Core/RunLoopTasks.h"
#include "Platform/Media/VideoDecoder.h"
#include "Platform/Net/HttpServer.h"
#include "ProgramPicture.h"
#include "ProjectModel/Project.h"
#include "Support/LoopbackClient.h"
#include "Support/MediaFixtures.h"
#include "Support/ShotMedia.h"
#include "Support/Subprocess.h"
#include "Support/TempDir.h"
#include "Support/EngineReady.h"

namespace {

namespace fs = std::filesystem;
using namespace OrvantaAPITesting;
using namespace std::chrono_literals;
using CoreMediaPlus::Rational;
using TestSupport::GreyPicture;
using TestSupport::ShotOptions;
using Fields = ShotOptions::Fields;
using Turn = ShotOptions::Turn;

struct Shot {
    const char* name;
    ShotOptions options;
    int displayWidth;  // the project's size once the clip is placed
    int displayHeight;
    Rational rate;
};

const Shot shots[] = {
    {"RotateTag90", {.frames = 6, .turn = Turn::rotateTag, .degrees = 90}, 360, 640, Rational(25, 1)},
    {"RotateTag180", {.frames = 6, .turn = Turn::rotateTag, .degrees = 180}, 640, 360, Rational(25, 1)},
    {"RotateTag270", {.frames = 6, .turn = Turn::rotateTag, .degrees = 270}, 360, 640, Rational(25, 1)},
    {"PictureMatrix90", {.frames = 6, .turn = Turn::pictureMatrix, .degrees = 90}, 360, 640, Rational(25, 1)},
    {"PictureMatrix180", {.frames = 6, .turn = Turn::pictureMatrix, .degrees = 180}, 640, 360, Rational(25, 1)},
    {"PictureMatrix270", {.frames = 6, .turn = Turn::pictureMatrix, .degrees = 270}, 360, 640, Rational(25, 1)},
    {"Hdv1440At4To3", {.width = 1440, .height = 1080, .frames = 6, .sampleAspect = "4/3"}, 1920, 1080, Rational(25, 1)},
    {"Ntsc720At10To11",
     {.width = 720, .height = 480, .frameRate = "30000/1001", .frames = 6, .sampleAspect = "10/11"},
     655,
     480,
     Rational(30000, 1001)},
    {"Interlaced1080i50TopFirst",
     {.width = 1920, .height = 1080, .frames = 6, .fields = Fields::topFirst, .markerSpeed = 400},
     1920,
     1080,
     Rational(25, 1)},
    {"Interlaced576iBottomFirst",
     {.width = 720, .height = 576, .frames = 6, .fields = Fields::bottomFirst, .markerSpeed = 400},
     720,
     576,
     Rational(25, 1)},
};

void PrintTo(const Shot& shot, std::ostream* out) { *out << shot.name; }

GreyPicture greyOfBgra(const Platform::Media::VideoFrame& frame) {
    GreyPicture grey{frame.width(), frame.height(),
                     std::vector<std::uint8_t>(std::size_t(frame.width()) * frame.height())};
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            grey.pixels[std::size_t(y) * frame.width() + x] =
                frame.plane(0).data[std::ptrdiff_t(y) * frame.plane(0).stride + x * 4 + 1];
    return grey;
}

class ExportingEngineTest : public ReadyEngineTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ReadyEngineTest::SetUp());
        engine->dispatcher().registerHandler(makeExportHandler(*engine, {.speedPreset = "ultrafast"}));
    }

    template <class C>
    void dispatch(std::shared_ptr<C> command) {
        const auto result = Platform::Core::runUntilComplete(loop, engine->dispatcher().dispatch(command), 300s);
        ASSERT_FALSE(result.isFailure()) << result.error().message();
    }

    // Imports `source` as the window's Import Media does and places all of it at the start, as a drop does.
    void importAndPlace(const fs::path& source) {
        const auto imported = Platform::Core::runUntilComplete(loop, engine->media().importMedia({source}), 300s);
        ASSERT_FALSE(imported.isFailure()) << imported.error().message();
        ASSERT_EQ(engine->allImportedAssets().size(), 1u);
        const auto& asset = engine->allImportedAssets().front();
        dispatch(std::make_shared<OrvantaAPI::InsertOnFirstTracksCommand>(
            OrvantaAPI::InsertOnFirstTracksFields{.sourceAssetID = asset.id,
                                                  .atTime = Rational(0, 1),
                                                  .sourceIn = Rational(0, 1),
                                                  .sourceOut = asset.duration}));
    }

    TestSupport::TempDir dir;
};

class MediaAsShot : public ExportingEngineTest, public testing::WithParamInterface<Shot> {};

TEST_P(MediaAsShot, ExportsAndPlaysAsTheCommandLineShowsIt) {
    const Shot& shot = GetParam();
    const auto source = TestSupport::makeShot(dir / "source.mp4", shot.options);
    const auto records = Platform::Core::syncWait(MediaManager::AssetImporter().importAssets({source}));
    engine->registerImportedAssets(records);
    EXPECT_EQ(records.at(0).displayWidth, shot.displayWidth);
    EXPECT_EQ(records.at(0).displayHeight, shot.displayHeight);

    // Placed as the window places a drop, by a command: the project takes the clip's rate and shown size.
    const auto before = engine->playbackRebuildCount();
    dispatch(std::make_shared<OrvantaAPI::InsertOnFirstTracksCommand>(
        OrvantaAPI::InsertOnFirstTracksFields{.sourceAssetID = records.at(0).id,
                                              .atTime = Rational(0, 1),
                                              .sourceIn = Rational(0, 1),
                                              .sourceOut = records.at(0).duration}));
    const auto& settings = engine->project().settings;
    EXPECT_EQ(settings.frameRate, shot.rate);
    EXPECT_EQ(settings.videoParams.width, shot.displayWidth);
    EXPECT_EQ(settings.videoParams.height, shot.displayHeight);

    const int index = 3;
    const GreyPicture stored = TestSupport::ffmpegStoredFrame(source, index, dir / "stored.raw");
    const bool interlaced = shot.options.fields != Fields::progressive;
    if (interlaced) {
        ASSERT_GT(TestSupport::combCount(stored), 1000);  // the woven picture, as it is stored
    }

    // The export, at the preset's 1920 × 1080 and the project's rate.
    const auto movie = dir / "export.mp4";
    dispatch(std::make_shared<OrvantaAPI::ExportCommand>(
        OrvantaAPI::ExportFields{.outputURL = movie, .preset = OrvantaAPI::ExportPreset::h264_1080p}));
    const GreyPicture exported = TestSupport::ffmpegStoredFrame(movie, index, dir / "exported.raw");
    const int reference = TestSupport::referenceFrame(shot.options, index);
    const GreyPicture expected =
        TestSupport::ffmpegShownFrame(source, reference, 1920, 1080, shot.options.fields, dir / "expected.raw");
    const auto exportedMarker = TestSupport::findMarker(exported), expectedMarker = TestSupport::findMarker(expected);
    ASSERT_TRUE(exportedMarker && expectedMarker);
    EXPECT_LE(TestSupport::edgeDistance(*exportedMarker, *expectedMarker), 1)
        << "exported " << exportedMarker->left << "," << exportedMarker->top << " " << exportedMarker->right << ","
        << exportedMarker->bottom << " vs " << expectedMarker->left << "," << expectedMarker->top << " "
        << expectedMarker->right << "," << expectedMarker->bottom;
    EXPECT_LT(TestSupport::combCount(exported), 20);
    const auto fieldOrder =
        TestSupport::runProcess({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                 "stream=field_order", "-of", "default=nw=1:nk=1", movie.string()});
    EXPECT_EQ(fieldOrder.output, "progressive\n");

    // The program player at the same time, at the project's size.
    ASSERT_TRUE(loop.runUntil([&] { return engine->playbackRebuildCount() > before; }, 60s));
    const auto played = programFrameAt(loop, *engine, Rational(index, 1) / shot.rate);
    ASSERT_TRUE(played);
    const GreyPicture player = greyOfBgra(*played);
    ASSERT_EQ(player.width, shot.displayWidth);
    ASSERT_EQ(player.height, shot.displayHeight);
    const GreyPicture shown = TestSupport::ffmpegShownFrame(source, reference, shot.displayWidth, shot.displayHeight,
                                                            shot.options.fields, dir / "shown.raw");
    const auto playedMarker = TestSupport::findMarker(player), shownMarker = TestSupport::findMarker(shown);
    ASSERT_TRUE(playedMarker && shownMarker);
    EXPECT_LE(TestSupport::edgeDistance(*playedMarker, *shownMarker), 1);
    EXPECT_LT(TestSupport::combCount(player), 20);
}

INSTANTIATE_TEST_SUITE_P(Sources, MediaAsShot, testing::ValuesIn(shots),
                         [](const testing::TestParamInfo<Shot>& info) { return std::string(info.param.name); });

// A camera that changed its rate: 60 frames at 30 fps then 30 at 15 fps, its stated length ending where its last
// frame starts. Exported at 30 fps, the last frame lasts its own two frames, as ffmpeg's fps filter shows it.
TEST_F(MediaAsShot, AVariableRateSourcesLastFrameLastsItsOwnDuration) {
    const auto source = TestSupport::makeRateChangingVideo(dir / "rates.mp4");
    const auto records = Platform::Core::syncWait(MediaManager::AssetImporter().importAssets({source}));
    engine->registerImportedAssets(records);
    EXPECT_EQ(records.at(0).duration, Rational(4, 1));
    dispatch(std::make_shared<OrvantaAPI::InsertOnFirstTracksCommand>(
        OrvantaAPI::InsertOnFirstTracksFields{.sourceAssetID = records.at(0).id,
                                              .atTime = Rational(0, 1),
                                              .sourceIn = Rational(0, 1),
                                              .sourceOut = records.at(0).duration}));
    const auto movie = dir / "export.mp4";
    dispatch(std::make_shared<OrvantaAPI::ExportCommand>(
        OrvantaAPI::ExportFields{.outputURL = movie,
                                 .preset = OrvantaAPI::ExportPreset::h264_1080p,
                                 .width = 128,
                                 .height = 96,
                                 .frameRate = Rational(30, 1)}));
    Platform::Media::VideoDecoder decoder(movie, {.outputFormat = Platform::Media::PixelFormat::yuv420p});
    std::vector<int> shown;
    while (const auto frame = decoder.nextFrame())
        shown.push_back(TestSupport::frameIndexFromLuma(frame->plane(0).data, frame->plane(0).stride, frame->width(),
                                                        frame->height()));
    // ffmpeg's fps filter: every frame of the first part once, every later one twice, the last one too.
    std::vector<int> expected;
    for (int i = 0; i < 60; ++i) expected.push_back(i);
    for (int i = 60; i < 90; ++i) expected.insert(expected.end(), {i, i});
    EXPECT_EQ(shown, expected);
}

// The project's rate after the first clip, through the import and placing commands the window uses: a constant-rate
// source gives its exact rate, a variable-rate one (joined from parts at 30 and 15 fps, or timed as a phone in low
// light) the common rate it was shot at, never its average.
struct RateCase {
    const char* name;
    std::function<fs::path(const fs::path& folder)> make;
    Rational projectRate;
};

void PrintTo(const RateCase& c, std::ostream* out) { *out << c.name; }

fs::path constantAt(const fs::path& folder, const std::string& rate) {
    return TestSupport::makeIndexedVideo(folder / "constant.mp4",
                                         {.width = 128, .height = 96, .frameRate = rate, .seconds = 1.0});
}

const RateCase rateCases[] = {
    {"Constant25", [](const fs::path& folder) { return constantAt(folder, "25"); }, Rational(25, 1)},
    {"Constant2997", [](const fs::path& folder) { return constantAt(folder, "30000/1001"); }, Rational(30000, 1001)},
    {"Constant12Point5", [](const fs::path& folder) { return constantAt(folder, "12.5"); }, Rational(25, 2)},
    {"ThirtyThenFifteen",
     [](const fs::path& folder) { return TestSupport::makeRateChangingVideo(folder / "joined.mp4"); }, Rational(30, 1)},
    {"PhoneLike", [](const fs::path& folder) { return TestSupport::makePhoneLikeVideo(folder / "phone.mp4"); },
     Rational(30, 1)},
};

class FirstClipRateOf : public ExportingEngineTest, public testing::WithParamInterface<RateCase> {};

TEST_P(FirstClipRateOf, SetsTheProjectsRate) {
    ASSERT_NO_FATAL_FAILURE(importAndPlace(GetParam().make(dir.path())));
    EXPECT_EQ(engine->project().settings.frameRate, GetParam().projectRate);
}

INSTANTIATE_TEST_SUITE_P(Sources, FirstClipRateOf, testing::ValuesIn(rateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Exported at the project's rate, which the clip set, a variable source shows each frame in the slot its time rounds
// to and holds it over the slots up to the next frame's, for as long as the source lasts.
struct ExportCase {
    const char* name;
    std::function<fs::path(const fs::path& folder)> make;
    int frames;
    std::function<int(int slot)> shownIndex;
    std::vector<int> playedSlots;  // where the program player is asked for its picture too
};

const ExportCase exportCases[] = {
    // 60 frames at 30 fps, then 30 at 15 fps: the first part once each, every later frame twice, 4 s in all.
    {"ThirtyThenFifteen",
     [](const fs::path& folder) { return TestSupport::makeRateChangingVideo(folder / "joined.mp4"); },
     120,
     [](int slot) { return slot < 60 ? slot : 60 + (slot - 60) / 2; },
     {61, 101}},
    // A tick early or late, each frame keeps its own slot; the slot of a left-out frame holds the one before.
    {"PhoneLike",
     [](const fs::path& folder) { return TestSupport::makePhoneLikeVideo(folder / "phone.mp4"); },
     120,
     [](int slot) { return slot % 23 == 22 ? slot - 1 : slot; },
     {21, 22}},
};

class FirstClipExport : public ExportingEngineTest, public testing::WithParamInterface<ExportCase> {};

TEST_P(FirstClipExport, HoldsEachFrameUntilTheNextOnesTime) {
    const auto before = engine->playbackRebuildCount();
    ASSERT_NO_FATAL_FAILURE(importAndPlace(GetParam().make(dir.path())));
    ASSERT_EQ(engine->project().settings.frameRate, Rational(30, 1));
    const auto movie = dir / "export.mp4";
    dispatch(std::make_shared<OrvantaAPI::ExportCommand>(OrvantaAPI::ExportFields{
        .outputURL = movie, .preset = OrvantaAPI::ExportPreset::h264_1080p, .width = 128, .height = 96}));

    Platform::Media::VideoDecoder decoder(movie, {.outputFormat = Platform::Media::PixelFormat::yuv420p});
    EXPECT_EQ(decoder.track().frameRate, (Platform::Media::FrameRate{30, 1}));
    std::vector<int> shown, expected;
    while (const auto frame = decoder.nextFrame()) {
        shown.push_back(TestSupport::frameIndexFromLuma(frame->plane(0).data, frame->plane(0).stride, frame->width(),
                                                        frame->height()));
        expected.push_back(GetParam().shownIndex(static_cast<int>(expected.size())));
    }
    EXPECT_EQ(shown.size(), static_cast<std::size_t>(GetParam().frames));
    EXPECT_EQ(shown, expected);

    // The program player shows the same frames at those times.
    ASSERT_TRUE(loop.runUntil([&] { return engine->playbackRebuildCount() > before; }, 60s));
    for (const int slot : GetParam().playedSlots) {
        const auto played = programFrameAt(loop, *engine, Rational(slot, 30));
        ASSERT_TRUE(played);
        const GreyPicture picture = greyOfBgra(*played);
        EXPECT_EQ(TestSupport::frameIndexFromLuma(picture.pixels.data(), picture.width, picture.width, picture.height),
                  GetParam().shownIndex(slot))
            << "at slot " << slot;
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, FirstClipExport, testing::ValuesIn(exportCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A script, with no window: the first clip it places over "/commands" sets the project's rate and size, a later
// clip changes nothing, and an export that names no rate keeps every frame of a 29.97 fps source.
class FirstClipOverCommands : public EngineTest {
protected:
    using Json = nlohmann::json;

    void SetUp() override {
        engine->network().start({.port = 0, .host = "127.0.0.1", .maxConnections = 10});
        port = engine->network().server()->port();
        ASSERT_TRUE(TestSupport::waitForHandlers(loop, *engine));
    }

    // Posts while the main loop serves the route's hops; the reply's status and body.
    std::pair<int, Json> post(const std::string& target, const Json& body) {
        auto reply = std::async(std::launch::async, [port = port, request = body.dump(), target] {
            return TestSupport::exchange(port, {TestSupport::httpRequest("POST", target, port, request)});
        });
        loop.runUntil([&] { return reply.wait_for(0s) == std::future_status::ready; }, 300s);
        const auto parsed = TestSupport::parseReply(reply.get());
        return {parsed.status, parsed.body.empty() ? Json() : Json::parse(parsed.body)};
    }

    static Json time(const Rational& value) { return Json::array({value.numerator(), value.denominator()}); }

    TestSupport::TempDir dir;
    std::uint16_t port = 0;
};

TEST_F(FirstClipOverCommands, SetsTheProjectsFormatAndTheExportKeepsEveryFrame) {
    const auto ntsc = TestSupport::makeIndexedVideo(
        dir / "ntsc.mp4", {.width = 320, .height = 240, .frameRate = "30000/1001", .seconds = 1.0});
    const auto other = TestSupport::makeIndexedVideo(dir / "other.mp4", {.width = 160, .height = 96, .seconds = 0.5});
    const auto [status, imported] = post("/import", {{"urls", {ntsc.string(), other.string()}}});
    ASSERT_EQ(status, 200) << imported.dump();
    const std::string first = imported["assets"][0]["id"], second = imported["assets"][1]["id"];
    const Rational length = engine->importedAsset(*Platform::Core::Uuid::parse(first))->duration;
    EXPECT_EQ(engine->project().settings.frameRate, Rational(24, 1));  // before any clip: the new project's

    const auto placed = post("/commands", {{"type", "editing.placeOnTop"},
                                           {"sourceAssetID", first},
                                           {"position", time(Rational(0, 1))},
                                           {"sourceIn", time(Rational(0, 1))},
                                           {"sourceOut", time(length)}});
    ASSERT_EQ(placed.first, 200) << placed.second.dump();
    EXPECT_EQ(engine->project().settings.frameRate, Rational(30000, 1001));
    EXPECT_EQ(engine->project().settings.videoParams.width, 320);
    EXPECT_EQ(engine->project().settings.videoParams.height, 240);

    // A later clip of another format leaves the project as it is.
    const auto later = post("/commands", {{"type", "editing.placeOnTop"},
                                          {"sourceAssetID", second},
                                          {"position", time(length)},
                                          {"sourceIn", time(Rational(0, 1))},
                                          {"sourceOut", time(Rational(1, 5))}});
    ASSERT_EQ(later.first, 200) << later.second.dump();
    EXPECT_EQ(engine->project().settings.frameRate, Rational(30000, 1001));
    EXPECT_EQ(engine->project().settings.videoParams.width, 320);

    const auto movie = dir / "export.mp4";
    const auto exported = post("/commands", {{"type", "export.start"},
                                             {"outputURL", "file://" + movie.string()},
                                             {"preset", "h264_1080p"},
                                             {"width", 320},
                                             {"height", 240}});
    ASSERT_EQ(exported.first, 200) << exported.second.dump();
    // Every source frame once, in order, then the later clip.
    Platform::Media::VideoDecoder decoder(movie, {.outputFormat = Platform::Media::PixelFormat::yuv420p});
    std::vector<int> indices;
    while (const auto frame = decoder.nextFrame())
        indices.push_back(TestSupport::frameIndexFromLuma(frame->plane(0).data, frame->plane(0).stride, frame->width(),
                                                          frame->height()));
    const int sourceFrames = static_cast<int>(std::lround(length.seconds() * 30000 / 1001));
    ASSERT_GE(static_cast<int>(indices.size()), sourceFrames);
    for (int i = 0; i < sourceFrames; ++i) EXPECT_EQ(indices[static_cast<std::size_t>(i)], i) << "frame " << i;
}

}  // namespace
