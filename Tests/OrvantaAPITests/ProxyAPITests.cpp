// Proxies through the engine: generating and registering, the switch, what the program player reads, and
// exports reading the originals whatever the switch says.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "CommandBus/CommandDispatcher.h"
#include "EngineFixture.h"
#include "OrvantaAPI/Commands/ProjectCommands.h"
#include "OrvantaAPI/Facades/MediaAPI.h"
#include "OrvantaAPI/Facades/ProxyAPI.h"
#include "OrvantaAPI/Facades/TrackAPI.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "Platform/Core/RunLoopTasks.h"
#include "Platform/Media/Player.h"
#include "Support/DamagedMedia.h"
#include "Support/MediaFixtures.h"
#include "Support/Subprocess.h"
#include "Support/TempDir.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"
#include "Support/EngineReady.h"

namespace {

using namespace OrvantaAPITesting;
using namespace std::chrono_literals;
using CoreMediaPlus::ProxyPreset;
using CoreMediaPlus::Rational;
using MediaManager::ProxyClipStatus;
using OrvantaAPI::ExportCommand;
using OrvantaAPI::ExportFields;
using Platform::Media::ExportPreset;
namespace fs = std::filesystem;

// The mean PSNR (dB) of `movie`'s picture against `reference`'s, the reference scaled to the movie's size, both in
// RGB (the two may store their pictures in different Y'CbCr forms).
double psnr(const fs::path& movie, const fs::path& reference) {
    // Input 0 is the movie and input 1 the reference. scale2ref resizes its first pad to the size
    // of its second, so [1:v][0:v] scales the reference and leaves the movie's own pixels alone.
    // The null muxer writes no file; the figure is read from ffmpeg's log.
    const auto result = TestSupport::runProcess(
        {"ffmpeg", "-nostdin", "-hide_banner", "-i", movie.string(), "-i", reference.string(), "-lavfi",
         "[1:v][0:v]scale2ref=flags=bicubic[ref][main];[main]format=rgb24[m];[ref]format=rgb24[r];[m][r]psnr", "-f",
         "null", "-"});
    // match holds iterators into result.output, so result has to stay alive until the figure is
    // converted.
    std::smatch match;
    if (result.exitCode != 0 || !std::regex_search(result.output, match, std::regex(R"(average:([0-9.]+|inf))")))
        throw std::runtime_error("ffmpeg could not compare the pictures: " + result.output);
    // Identical pictures have no error and are reported as "inf", which becomes 1000 dB, above the
    // thresholds the test compares with.
    return match[1] == "inf" ? 1000.0 : std::stod(match[1]);
}

// Adds to the engine fixture a source movie shared by the suite, and a way to see which files the
// program player is reading.
class ProxyAPITest : public EngineTest {
protected:
    // Runs once for the suite, so the tests share the source and the proxies folder, and files one
    // test leaves there are still present for the next. The engine's registry is a separate
    // matter, so each test makes the proxies it relies on.
    static void SetUpTestSuite() {
        folder = std::make_unique<TestSupport::TempDir>("orvanta-engine-proxies");
        // Fine detail, so that a proxy's lost resolution shows in the comparison; tagged BT.709, as the export is.
        original = TestSupport::makeIndexedVideo(
            *folder / "detail.mp4",
            {.width = 640,
             .height = 360,
             .frameRate = "25",
             .seconds = 1.0,
             .colorfulBackground = true,
             .extraOutputArguments = {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709"},
             .drawIndex = false});
        fs::create_directory(*folder / "proxies");
    }
    // The folder is static, so it is released here at the end of the suite and not left to static
    // destruction.
    static void TearDownTestSuite() { folder.reset(); }

    // An exception thrown in the task comes out of this call, which the EXPECT_THROW checks and
    // the catch below depend on. The limit is five minutes because proxies and exports encode
    // video.
    template <class T>
    T run(Platform::Core::Task<T> task) {
        return Platform::Core::runUntilComplete(loop, std::move(task), std::chrono::minutes(5));
    }

    // The files the program player's video segments read.
    std::set<fs::path> filesThePlayerReads() {
        // A set, so a file read by several segments counts once. No player gives an empty set, and
        // a segment without an asset adds nothing.
        std::set<fs::path> files;
        const auto player = engine->transport().currentPlayer();
        if (!player) return files;
        for (const auto& track : player->mediaPlayer()->currentItem()->composition()->tracks())
            for (const auto& segment : track.segments)
                if (segment.asset) files.insert(segment.asset->path());
        return files;
    }

    // Waits for the set to equal this one file, so a player that reads both the old and the new
    // file does not pass. Turning the loop between checks lets the player's rebuild go on
    // meanwhile.
    bool waitForPlayerReading(const fs::path& file) {
        return loop.runUntil([&] { return filesThePlayerReads() == std::set<fs::path>{file}; },
                             std::chrono::minutes(1));
    }

    static inline std::unique_ptr<TestSupport::TempDir> folder;
    static inline fs::path original;
};

// Follows one source through the switch: registered but off, on, and off again. With the switch
// on, the player has to read the proxy while an export still reads the original.
TEST_F(ProxyAPITest, RegisteredProxyPlaysOnlyWhileSwitchedOnAndExportsReadTheOriginal) {
    auto& proxies = engine->proxy();
    EXPECT_FALSE(proxies.isProxyModeActive());
    EXPECT_EQ(std::vector(proxies.proxyPresets.begin(), proxies.proxyPresets.end()),
              (std::vector{ProxyPreset::halfResolution, ProxyPreset::quarterResolution, ProxyPreset::proresProxy}));

    const fs::path proxy =
        run(proxies.generateAndRegisterProxy(original, ProxyPreset::halfResolution, *folder / "proxies"));
    EXPECT_EQ(proxy, *folder / "proxies/detail_proxy.mov");
    // Registering alone changes nothing: with the switch off the status and the resolved path are
    // still the original's.
    EXPECT_EQ(proxies.proxyStatus(original), ProxyClipStatus::original);
    EXPECT_EQ(run(engine->resolveMediaURL(original)), original);

    // The engine's command handlers have to be in place before the import.
    ASSERT_TRUE(TestSupport::waitForHandlers(loop, *engine));
    const auto imported = run(engine->media().importMedia({original}));
    ASSERT_FALSE(imported.isFailure());
    const auto asset = engine->allImportedAssets().front();
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const auto track = timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
    ASSERT_TRUE(timeline.requestAddClip(asset.id, *track, Rational(0, 1), Rational(0, 1), Rational(1, 1)));
    // Settles the player on the original first, so that the later wait for the proxy sees a real
    // change.
    ASSERT_TRUE(waitForPlayerReading(original));

    proxies.setUseProxy(true);
    EXPECT_EQ(proxies.proxyStatus(original), ProxyClipStatus::proxy);
    EXPECT_EQ(run(engine->resolveMediaURL(original)), proxy);
    ASSERT_TRUE(waitForPlayerReading(proxy)) << "switching proxies on rebuilt the program player from the proxy";

    // The export runs while the switch is still on; with it off, reading the original would prove
    // nothing.
    TestSupport::TempDir out;
    const fs::path movie = out / "export.mov";
    const auto exported = run(
        engine->dispatcher().dispatch(std::make_shared<ExportCommand>(ExportFields{.outputURL = movie,
                                                                                   .preset = ExportPreset::prores422,
                                                                                   .width = 640,
                                                                                   .height = 360,
                                                                                   .frameRate = Rational(25, 1)})));
    ASSERT_FALSE(exported.isFailure()) << exported.error().message();
    // The export has the original's 640x360, so this comparison needs no real scaling, while the
    // half-size proxy is enlarged for the next one and lacks the fine detail.
    const double againstOriginal = psnr(movie, original);
    const double againstProxy = psnr(movie, proxy);
    EXPECT_GT(againstOriginal, 40.0);
    // The margin is relative: an export at 45 dB against the original must stay below 42 dB
    // against the proxy. One made from the proxy would lie closer to the proxy instead.
    EXPECT_LT(againstProxy, againstOriginal - 3.0);

    proxies.setUseProxy(false);
    ASSERT_TRUE(waitForPlayerReading(original));
}

// Three generations fail in different ways, by a missing folder, by a stop and by a source with no
// picture, and after each the registry must answer as before.
TEST_F(ProxyAPITest, AFailedGenerationLeavesTheRegistryAsItWas) {
    auto& proxies = engine->proxy();
    // Switched on first, because with the switch off the status reads original whether or not a
    // proxy is registered.
    proxies.setUseProxy(true);
    const fs::path proxy =
        run(proxies.generateAndRegisterProxy(original, ProxyPreset::quarterResolution, *folder / "proxies"));
    const std::string bytes = TestSupport::readFile(proxy);

    EXPECT_THROW(
        run(proxies.generateAndRegisterProxy(original, ProxyPreset::halfResolution, *folder / "missing-folder")),
        MediaManager::ProxyGenerator::Error);
    EXPECT_EQ(proxies.proxyStatus(original), ProxyClipStatus::proxy);
    EXPECT_EQ(proxies.resolveURL(original), proxy);

    // The stop is requested from the progress callback, so it arrives once generation is under way
    // and not before it starts.
    std::stop_source stop;
    EXPECT_THROW(run(proxies.generateAndRegisterProxy(original, ProxyPreset::halfResolution, *folder / "proxies",
                                                      stop.get_token(),
                                                      [&](const MediaManager::ProxyStatus&) { stop.request_stop(); })),
                 MediaManager::ProxyGenerator::Error);
    EXPECT_EQ(proxies.proxyStatus(original), ProxyClipStatus::proxy);
    // The stopped run was given the same source and folder as the good proxy, so the file's bytes
    // are compared as well as its registration.
    EXPECT_EQ(TestSupport::readFile(proxy), bytes);

    const fs::path tone = TestSupport::makeToneAudio(*folder / "tone.wav", {.seconds = 0.2});
    EXPECT_THROW(run(proxies.generateAndRegisterProxy(tone, ProxyPreset::halfResolution, *folder / "proxies")),
                 MediaManager::ProxyGenerator::Error);
    // The switch is on, so original here means that no proxy was registered for the sound file.
    EXPECT_EQ(proxies.proxyStatus(tone), ProxyClipStatus::original);
}

// A source cut between two packets decodes without an error to where it stops. Regenerating its proxy fails, and the
// proxy made while the file was whole stays registered and byte for byte; one never proxied gets none.
TEST_F(ProxyAPITest, ASourceCutShortRegistersNoProxyAndKeepsTheGoodOne) {
    auto& proxies = engine->proxy();
    proxies.setUseProxy(true);
    TestSupport::TempDir media;
    const fs::path clip = TestSupport::makeIndexedVideo(
        media / "clip.mp4", {.width = 160, .height = 120, .seconds = 1.0, .withAudio = true, .drawIndex = false});
    // Made while the clip is whole; its path and bytes are the measure for everything after the
    // damage.
    const fs::path proxy = run(proxies.generateAndRegisterProxy(clip, ProxyPreset::halfResolution, media.path()));
    const std::string bytes = TestSupport::readFile(proxy);

    const auto cut = TestSupport::cutAtPacketBoundary(clip, media / "cut.mp4");
    // One entry for each stream that lost packets: with sound in the clip, two means both were
    // cut.
    ASSERT_EQ(cut.packetsLost.size(), 2u) << "the cut takes picture and sound";
    // The copy comes before the rename, which takes the cut file away from its path. It gives the
    // same damage to a source that has no proxy.
    fs::copy_file(cut.movie, media / "never-proxied.mp4");
    fs::rename(cut.movie, clip);  // the file on disk is damaged after its proxy was made
    for (const fs::path& source : {clip, media / "never-proxied.mp4"}) {
        // A try block in place of EXPECT_THROW, because the error's kind and message are checked
        // too. The line after the call is reached only if nothing was thrown.
        try {
            run(proxies.generateAndRegisterProxy(source, ProxyPreset::halfResolution, media.path()));
            ADD_FAILURE() << "a proxy was made of " << source;
        } catch (const MediaManager::ProxyGenerator::Error& error) {
            EXPECT_EQ(error.kind(), MediaManager::ProxyGenerator::Error::Kind::readingFailed);
            EXPECT_NE(std::string(error.what()).find("packets its index lists"), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(proxies.proxyStatus(clip), ProxyClipStatus::proxy);
    EXPECT_EQ(proxies.resolveURL(clip), proxy);
    // Compared inside EXPECT_TRUE, so a failure prints the message and not two movies' worth of
    // bytes.
    EXPECT_TRUE(TestSupport::readFile(proxy) == bytes) << "the good proxy changed";
    EXPECT_EQ(proxies.proxyStatus(media / "never-proxied.mp4"), ProxyClipStatus::original);
    // With no proxy registered, resolving gives the source path back even though the switch is on.
    EXPECT_EQ(proxies.resolveURL(media / "never-proxied.mp4"), media / "never-proxied.mp4");
    // The failed run must not leave a partial movie under the proxy's name either.
    EXPECT_FALSE(fs::exists(media / "never-proxied_proxy.mov"));
}

}  // namespace
