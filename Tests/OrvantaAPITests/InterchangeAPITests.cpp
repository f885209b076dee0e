// The interchange facade on a headless engine: an FCPXML beside its media loads and plays, exports
// carry the engine's media, and refusals change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CommandBus/CommandDispatcher.h"
#include "FacadeFixture.h"
#include "InterchangeKit/EDLImporter.h"
#include "InterchangeKit/FCPXMLImporter.h"
#include "OrvantaAPI/Facades/ExportAPI.h"
#include "OrvantaAPI/Facades/InterchangeAPI.h"
#include "OrvantaAPI/Facades/MediaAPI.h"
#include "OrvantaAPI/Handlers/ExportCommandHandler.h"
#include "Platform/Core/FileError.h"
#include "ProjectModel/Project.h"
#include "Support/MediaFixtures.h"
#include "Support/Subprocess.h"
#include "Support/TempDir.h"
#include "TimelineKit/TimelineModel.h"

namespace {

namespace fs = std::filesystem;
using namespace OrvantaAPI;
using CoreMediaPlus::Rational;
using Platform::Media::ExportPreset;

class InterchangeAPITests : public OrvantaAPITesting::FacadeTest {
protected:
    static void SetUpTestSuite() {
        media_ = std::make_unique<TestSupport::TempDir>("orvanta-interchange-media");
        TestSupport::VideoFixtureOptions video;
        video.seconds = 2.0;
        video.frameRate = "24";
        firstFile_ = TestSupport::makeIndexedVideo(media_->path() / "first shot.mp4", video);
        secondFile_ = TestSupport::makeIndexedVideo(media_->path() / "second.mp4", video);
    }
    static void TearDownTestSuite() { media_.reset(); }

    void SetUp() override {
        FacadeTest::SetUp();
        engine->dispatcher().registerHandler(makeExportHandler(*engine, {.speedPreset = "ultrafast"}));
    }

    InterchangeAPI& interchange() { return engine->interchange(); }

    /// The frame index of the first exported frame from `seconds` on (the 4:3 source pillarboxed in 1920×1080).
    static int exportedFrameIndex(const fs::path& movie, double seconds, const fs::path& scratch) {
        const auto gray = scratch / ("frame-" + std::to_string(seconds) + ".gray");
        const auto result = TestSupport::runProcess({"ffmpeg", "-v", "error", "-y", "-i", movie.string(), "-ss",
                                                     std::to_string(seconds), "-frames:v", "1", "-f", "rawvideo",
                                                     "-pix_fmt", "gray", gray.string()});
        if (result.exitCode != 0) return -2;
        const std::string luma = TestSupport::readFile(gray);
        if (luma.size() != 1920u * 1080u) return -3;
        return TestSupport::frameIndexFromLuma(reinterpret_cast<const std::uint8_t*>(luma.data()) + 240, 1920, 1440,
                                               1080);
    }

    static inline std::unique_ptr<TestSupport::TempDir> media_;
    static inline fs::path firstFile_, secondFile_;
};

TEST_F(InterchangeAPITests, AnFCPXMLBesideItsMediaLoadsAndPlays) {
    // One source as an absolute file URL (with an escaped space), one relative to the document, and one
    // asset whose media does not exist.
    const std::string document = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE fcpxml>
<fcpxml version="1.11">
  <resources>
    <format id="r1" frameDuration="1/24s" width="1920" height="1080"/>
    <asset id="r2" name="first shot" src="file://)" +
                                 media_->path().string() + R"(/first%20shot.mp4" duration="2s" hasVideo="1"/>
    <asset id="r3" name="second" src="second.mp4" duration="2s" hasVideo="1"/>
    <asset id="r4" name="gone" src="file:///nowhere/gone.mov" hasVideo="1"/>
  </resources>
  <library><event name="E"><project name="Cut"><sequence format="r1"><spine>
    <asset-clip ref="r2" offset="0s" start="1s" duration="1s"/>
    <asset-clip ref="r3" offset="1s" start="0s" duration="1s"/>
  </spine></sequence></project></event></library>
</fcpxml>
)";
    const auto file = media_->path() / "cut.fcpxml";
    TestSupport::writeFile(file, document);

    const auto loaded = run(interchange().importFCPXMLFileAndLoad(file));
    ASSERT_EQ(loaded.project.bin.items.size(), 3u);
    ASSERT_EQ(loaded.missingMedia.size(), 1u);
    EXPECT_EQ(loaded.missingMedia.front().item.name, "gone");

    // The bin lists the media found, under the ids the clips name.
    const auto& assets = engine->allImportedAssets();
    ASSERT_EQ(assets.size(), 2u);
    for (const auto& item : {loaded.project.bin.items[0], loaded.project.bin.items[1]})
        EXPECT_TRUE(engine->importedAsset(item.id)) << item.name;
    const auto& timeline = engine->timeline();
    ASSERT_EQ(timeline.videoTracks().size(), 1u);
    ASSERT_EQ(timeline.allClips().size(), 2u);
    EXPECT_FALSE(engine->project().sequences.size());  // the engine's document is not replaced

    // What plays is the cut: 1.5 s into the first shot at 0.5 s, 0.5 s into the second at 1.5 s.
    TestSupport::TempDir out;
    const auto movie = out.path() / "cut.mp4";
    ASSERT_FALSE(run(engine->exportAPI().exportTo(movie, ExportPreset::h264_1080p)).isFailure());
    EXPECT_EQ(exportedFrameIndex(movie, 0.49, out.path()), 36);
    EXPECT_EQ(exportedFrameIndex(movie, 1.49, out.path()), 12);
}

TEST_F(InterchangeAPITests, ExportsCarryTheEngineMediaAndReadBack) {
    ASSERT_FALSE(run(engine->media().importMedia({firstFile_, secondFile_})).isFailure());
    const auto& assets = engine->allImportedAssets();
    ASSERT_EQ(assets.size(), 2u);
    auto& timeline = engine->timeline();
    const auto track = timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
    ASSERT_TRUE(track);
    ASSERT_TRUE(timeline.requestAddClip(assets[0].id, *track, Rational(0, 1), Rational(2, 5), Rational(7, 5)));
    ASSERT_TRUE(timeline.requestAddClip(assets[1].id, *track, Rational(1, 1), Rational(0, 1), Rational(1, 1)));

    const std::string edl = interchange().exportEDL("Cut", 25, false);
    EXPECT_NE(edl.find("* SOURCE FILE: " + assets[0].url.string()), std::string::npos) << edl;
    const auto document = interchange().importEDL(edl, 25, true);
    EXPECT_FALSE(document.dropFrame);  // the text's own mode line decides
    ASSERT_EQ(document.events.size(), 2u);
    EXPECT_EQ(document.events[0].sourceIn, Rational(2, 5));

    const std::string fcpxml = interchange().exportFCPXML("One", 29.97);
    EXPECT_EQ(fcpxml, interchange().exportFCPXML("Another", 29.97));
    EXPECT_NE(fcpxml.find("frameDuration=\"1001/30000s\""), std::string::npos);
    EXPECT_NE(fcpxml.find("src=\"" + assets[1].url.string() + "\""), std::string::npos);

    TestSupport::TempDir out;
    interchange().exportFCPXMLToFile(out / "cut.fcpxml", "One", 29.97);
    interchange().exportEDLToFile(out / "cut.edl", "Cut", 25, false);
    EXPECT_EQ(TestSupport::readFile(out / "cut.fcpxml"), fcpxml);
    const auto imported = interchange().importFCPXMLFileToProject(out / "cut.fcpxml");
    ASSERT_EQ(imported.sequences.front().tracks.size(), 1u);
    EXPECT_EQ(imported.sequences.front().tracks[0].clips[1].startTime, Rational(1, 1));
    EXPECT_EQ(interchange().importEDLFromFile(out / "cut.edl", 25, false).events.size(), 2u);
}

TEST_F(InterchangeAPITests, RefusedInputChangesNothing) {
    auto& timeline = engine->timeline();
    const auto track = timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
    ASSERT_TRUE(track);
    EXPECT_THROW(run(interchange().importFCPXMLAndLoad("<fcpxml><project>")), InterchangeKit::FCPXMLImportError);
    EXPECT_THROW(interchange().importEDL("001 AX V C 00:00:00:00\n", 24, false), InterchangeKit::EDLImportError);
    EXPECT_THROW(interchange().importFCPXMLFromFile(media_->path()), Platform::Core::FileError);  // a folder
    EXPECT_EQ(timeline.videoTracks().size(), 1u);
    EXPECT_EQ(timeline.videoTracks().front()->id(), *track);
}

}  // namespace
