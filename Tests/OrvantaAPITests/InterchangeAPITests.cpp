// The interchange facade on a headless engine: an FCPXML beside its media loads and plays, exports
// carry the engine's media, and refusals change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CommandBus/CommandDispatcher.h"
#include "FacadeFixture.h"
#include "InterchangeKit/EDLImporter.h"
#include "InterchangeKit/FCPXMLImporter.h"
#include "InterchangeKit/InterchangeText.h"
#include "OrvantaAPI/Facades/EditingAPI.h"
#include "OrvantaAPI/Facades/ExportAPI.h"
#include "OrvantaAPI/Facades/InterchangeAPI.h"
#include "OrvantaAPI/Facades/MediaAPI.h"
#include "OrvantaAPI/Handlers/ExportCommandHandler.h"
#include "OrvantaAPI/LiveTimeline.h"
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

// Runs lists and documents through the interchange facade of a headless engine and checks the
// result at three places: the live timeline, the text written back, and frames of an exported
// movie. The source videos carry their frame number in the picture, so an exported frame can be
// traced to the source frame it came from. The two fixture videos are made once and shared by the
// tests, while the engine belongs to the fixture object of a single test. The export handler has
// to be registered before a test can render a movie.
class InterchangeAPITests : public OrvantaAPITesting::FacadeTest {
protected:
    // Two videos of 2 s at 24 fps give 48 indexed frames apiece, enough to cut one second from
    // either half. They are made once for the suite because encoding is slow, so tests must not
    // change or delete them.
    static void SetUpTestSuite() {
        media_ = std::make_unique<TestSupport::TempDir>("orvanta-interchange-media");
        TestSupport::VideoFixtureOptions video;
        video.seconds = 2.0;
        video.frameRate = "24";
        // The space in this name is deliberate: it makes the path differ from its URL form, where
        // it is written %20.
        firstFile_ = TestSupport::makeIndexedVideo(media_->path() / "first shot.mp4", video);
        secondFile_ = TestSupport::makeIndexedVideo(media_->path() / "second.mp4", video);
    }
    // Releases the folder when the suite ends rather than leaving the static pointer to be
    // destroyed at program exit.
    static void TearDownTestSuite() { media_.reset(); }

    void SetUp() override {
        FacadeTest::SetUp();
        // The handler is built from the engine, so this has to follow the base SetUp. The
        // ultrafast preset trades compression for speed; the tests read only the frame index,
        // which does not need a fine encode.
        engine->dispatcher().registerHandler(makeExportHandler(*engine, {.speedPreset = "ultrafast"}));
    }

    InterchangeAPI& interchange() { return engine->interchange(); }

    /// The asset ids the timeline's clips play.
    std::set<Platform::Core::Uuid> timelineAssets() {
        // A set drops duplicates and order, so comparing two results says which assets are played,
        // not how many clips play them or where.
        std::set<Platform::Core::Uuid> ids;
        for (const auto& [id, clip] : OrvantaAPI::liveTimeline(*engine).allClips()) ids.insert(clip->sourceAssetID());
        return ids;
    }

    /// The frame index of the first exported frame from `seconds` on (the 4:3 source pillarboxed in 1920×1080).
    static int exportedFrameIndex(const fs::path& movie, double seconds, const fs::path& scratch) {
        // The time is part of the name, so several frames read into one scratch folder do not
        // overwrite each other: 0.49 gives frame-0.490000.gray.
        const auto gray = scratch / ("frame-" + std::to_string(seconds) + ".gray");
        // With -ss after -i, ffmpeg decodes from the start and drops frames before the given time,
        // which is slower than seeking the input but does not depend on key frames. The output is
        // one raw gray frame of one byte per pixel, without a header.
        const auto result = TestSupport::runProcess({"ffmpeg", "-v", "error", "-y", "-i", movie.string(), "-ss",
                                                     std::to_string(seconds), "-frames:v", "1", "-f", "rawvideo",
                                                     "-pix_fmt", "gray", gray.string()});
        // Failures return negative numbers, which cannot equal an expected frame index and show in
        // the test output which step failed.
        if (result.exitCode != 0) return -2;
        const std::string luma = TestSupport::readFile(gray);
        // One byte for each pixel of 1920×1080 makes 2,073,600 bytes. A time past the end of the
        // movie yields no frame, and the size check catches that before the buffer is read.
        if (luma.size() != 1920u * 1080u) return -3;
        // A 4:3 picture 1080 high is 1440 wide, leaving (1920 - 1440) / 2 = 240 columns of black
        // on either side. The pointer skips the left bar, and the stride stays 1920 so that each
        // row starts at the same column.
        return TestSupport::frameIndexFromLuma(reinterpret_cast<const std::uint8_t*>(luma.data()) + 240, 1920, 1440,
                                               1080);
    }

    // Static because gtest builds a new fixture object for each test; inline so that the members
    // are defined here in the class.
    static inline std::unique_ptr<TestSupport::TempDir> media_;
    static inline fs::path firstFile_, secondFile_;
};

// Follows one document from file to picture: the import result, then the engine's assets and
// timeline, then two frames of the exported movie, one from each clip.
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
    // The document has to be written into the media folder, since its asset r3 names second.mp4
    // relative to the document's own place.
    const auto file = media_->path() / "cut.fcpxml";
    TestSupport::writeFile(file, document);

    const auto loaded = run(interchange().importFCPXMLFileAndLoad(file));
    // The project lists the three assets of the document, the missing one included; missingMedia
    // then singles out the one without a file.
    ASSERT_EQ(loaded.project.bin.items.size(), 3u);
    ASSERT_EQ(loaded.missingMedia.size(), 1u);
    EXPECT_EQ(loaded.missingMedia.front().item.name, "gone");

    // The bin lists the media found, under the ids the clips name.
    const auto& assets = engine->allImportedAssets();
    ASSERT_EQ(assets.size(), 2u);
    // The first two items are r2 and r3, in the order of the resources. The third is the missing
    // asset and is left out, because the engine is expected to hold just the two files found.
    for (const auto& item : {loaded.project.bin.items[0], loaded.project.bin.items[1]})
        EXPECT_TRUE(engine->importedAsset(item.id)) << item.name;
    const auto& timeline = OrvantaAPI::liveTimeline(*engine);
    ASSERT_EQ(timeline.videoTracks().size(), 1u);
    ASSERT_EQ(timeline.allClips().size(), 2u);
    EXPECT_FALSE(engine->project().sequences.size());  // the engine's document is not replaced

    // What plays is the cut: 1.5 s into the first shot at 0.5 s, 0.5 s into the second at 1.5 s.
    TestSupport::TempDir out;
    const auto movie = out.path() / "cut.mp4";
    ASSERT_FALSE(run(engine->exportAPI().exportTo(movie, ExportPreset::h264_1080p)).isFailure());
    // The time asked for lies just before 0.5 s, so rounding cannot skip the frame that starts
    // there. The first clip begins 1 s into its source: (1 + 0.5) × 24 = frame 36.
    EXPECT_EQ(exportedFrameIndex(movie, 0.49, out.path()), 36);
    // The second clip starts at 1 s on the timeline and at 0 s in its source, so 1.5 s on the
    // timeline is 0.5 s of source: 0.5 × 24 = frame 12.
    EXPECT_EQ(exportedFrameIndex(movie, 1.49, out.path()), 12);
}

// Builds a timeline by hand, exports it in both formats as text and as files, and reads the
// results back without loading them into the timeline.
TEST_F(InterchangeAPITests, ExportsCarryTheEngineMediaAndReadBack) {
    ASSERT_FALSE(run(engine->media().importMedia({firstFile_, secondFile_})).isFailure());
    const auto& assets = engine->allImportedAssets();
    ASSERT_EQ(assets.size(), 2u);
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const auto track = timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
    ASSERT_TRUE(track);
    // The three times are timeline start, source in and source out. At 25 fps, 2/5 s is frame 10
    // and 7/5 s is frame 35, so the list can hold both exactly; the clip lasts 1 s and ends where
    // the next one starts.
    ASSERT_TRUE(timeline.requestAddClip(assets[0].id, *track, Rational(0, 1), Rational(2, 5), Rational(7, 5)));
    ASSERT_TRUE(timeline.requestAddClip(assets[1].id, *track, Rational(1, 1), Rational(0, 1), Rational(1, 1)));

    const std::string edl = interchange().exportEDL("Cut", 25, false);
    EXPECT_NE(edl.find("* SOURCE FILE: " + assets[0].url.string()), std::string::npos) << edl;
    // The drop-frame argument is true on purpose, against the non-drop list just written, so that
    // the next check can tell which of the two wins.
    const auto document = interchange().importEDL(edl, 25, true);
    EXPECT_FALSE(document.dropFrame);  // the text's own mode line decides
    ASSERT_EQ(document.events.size(), 2u);
    // The source in comes back as an exact fraction: 10 frames at 25 fps are 2/5 s.
    EXPECT_EQ(document.events[0].sourceIn, Rational(2, 5));

    const std::string fcpxml = interchange().exportFCPXML("One", 29.97);
    // The name passed in leaves no trace in the document: two different names give identical text.
    EXPECT_EQ(fcpxml, interchange().exportFCPXML("Another", 29.97));
    // The decimal 29.97 stands for the exact rate 30000/1001, so a frame lasts 1001/30000 s and
    // not 1/29.97 s.
    EXPECT_NE(fcpxml.find("frameDuration=\"1001/30000s\""), std::string::npos);
    // The expected reference comes from the same kit's path conversion, so the check holds
    // wherever the temporary folder lies and whatever its path needs escaped.
    EXPECT_NE(fcpxml.find("src=\"" + InterchangeKit::referenceFromLocalPath(assets[1].url.string()) + "\""),
              std::string::npos)
        << fcpxml;

    TestSupport::TempDir out;
    interchange().exportFCPXMLToFile(out / "cut.fcpxml", "One", 29.97);
    interchange().exportEDLToFile(out / "cut.edl", "Cut", 25, false);
    // The file export must write the same text as the string export, byte for byte.
    EXPECT_EQ(TestSupport::readFile(out / "cut.fcpxml"), fcpxml);
    const auto imported = interchange().importFCPXMLFileToProject(out / "cut.fcpxml");
    ASSERT_EQ(imported.sequences.front().tracks.size(), 1u);
    // The start comes back as exactly 1 s although that is no whole number of frames at this rate:
    // 30 frames of 1001/30000 s last 1.001 s. Times are therefore not rounded to the frame grid on
    // this path.
    EXPECT_EQ(imported.sequences.front().tracks[0].clips[1].startTime, Rational(1, 1));
    EXPECT_EQ(interchange().importEDLFromFile(out / "cut.edl", 25, false).events.size(), 2u);
}

/// The lines of `text` that contain `part`.
std::vector<std::string> linesWith(const std::string& text, const std::string& part) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // Without a further newline, find returns npos and min turns it into the end of the text,
        // so a last line without a newline is still examined. The next start is then past the end,
        // which stops the loop.
        const auto end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        if (line.find(part) != std::string::npos) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Two assets in a folder that must not exist on the test machine. The first clip ends at 2 s and
// the second starts at 3 s, which leaves a second of empty timeline, and the paths hold an escaped
// space that an edit list has to show decoded.
const char* const offlineDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<fcpxml version="1.11">
  <resources>
    <format id="r1" frameDuration="1/25s" width="1920" height="1080"/>
    <asset id="r2" name="Interview" src="file:///other%20site/Interview%20A.mov" hasVideo="1" hasAudio="1"/>
    <asset id="r3" name="Street" src="file:///other%20site/street.mov" hasVideo="1"/>
  </resources>
  <library><event name="E"><project name="Conform"><sequence format="r1"><spine>
    <asset-clip ref="r2" offset="0s" start="10s" duration="2s"/>
    <asset-clip ref="r3" offset="3s" start="0s" duration="1s"/>
  </spine></sequence></project></event></library>
</fcpxml>
)";

// Goes through three loads, each replacing the timeline: the offline document, that document as
// exported, and a list with reels of its own. After the first and last, both export formats are
// checked.
TEST_F(InterchangeAPITests, OfflineMediaKeepsItsNameReelAndPathFromImportToExport) {
    // An FCPXML of media that is not on this disk: both exports name it as the document did.
    const auto fromDocument = run(interchange().importFCPXMLAndLoad(offlineDocument));
    EXPECT_EQ(fromDocument.missingMedia.size(), 2u);
    // Missing media are reported to the caller but do not become imported assets, so the names in
    // the exports below cannot come from there.
    EXPECT_TRUE(engine->allImportedAssets().empty());
    const std::string fcpxml = interchange().exportFCPXML("Conform", 25);
    // One asset line for each medium, counted so that a duplicate would be noticed.
    EXPECT_EQ(linesWith(fcpxml, "<asset ").size(), 2u) << fcpxml;
    EXPECT_NE(fcpxml.find("name=\"Interview\" src=\"file:///other%20site/Interview%20A.mov\""), std::string::npos)
        << fcpxml;
    EXPECT_NE(fcpxml.find("name=\"Street\" src=\"file:///other%20site/street.mov\""), std::string::npos) << fcpxml;
    const std::string edl = interchange().exportEDL("Conform", 25, false);
    // The document gives no reel, so the list uses the first eight characters of the name:
    // Interview becomes Intervie. The full name and the decoded path follow in the comment lines.
    // Source 10 s to 12 s lands at record 0 s to 2 s.
    EXPECT_NE(edl.find("001  Intervie V     C    00:00:10:00 00:00:12:00 00:00:00:00 00:00:02:00\n"
                       "* FROM CLIP NAME: Interview\n"
                       "* SOURCE FILE: /other site/Interview A.mov\n"),
              std::string::npos)
        << edl;

    // Read back, the document names the same assets: the timeline's clips keep their ids.
    const auto assetsBefore = timelineAssets();
    // With no imported asset to match, equal ids mean that reading the same names and sources a
    // second time leads to the same ids.
    run(interchange().importFCPXMLAndLoad(fcpxml));
    EXPECT_EQ(timelineAssets(), assetsBefore);

    // A list of another site's reels: each event keeps its reel, clip name and source file, and black is no media.
    const std::string list =
        "TITLE: Conform\nFCM: NON-DROP FRAME\n\n"
        "001  TAPEA    V     C        01:00:00:00 01:00:02:00 00:00:00:00 00:00:02:00\n"
        "* FROM CLIP NAME: Interview\n"
        "* SOURCE FILE: /other site/Interview A.mov\n"
        "002  BL       V     C        00:00:00:00 00:00:01:00 00:00:02:00 00:00:03:00\n"
        "003  B026C018_170615_R6L6 V     C        22:31:24:17 22:31:26:06 00:00:03:00 00:00:04:14\n"
        "* FROM CLIP NAME: 92B-4A\n";
    // The third event lasts 39 frames on both sides at 25 fps: 22:31:24:17 to 22:31:26:06, and
    // 3:00 to 4:14. It gives a clip name but no source file.
    const auto fromList = run(interchange().importEDLAndLoad(list, 25));
    ASSERT_EQ(fromList.missingMedia.size(), 2u);  // black is not missing media
    for (const auto& missing : fromList.missingMedia) EXPECT_NE(missing.item.name, "BL");
    // Black is left out with a notice, so the caller can tell that the gap was in the list and is
    // not a loss.
    EXPECT_NE(std::find(fromList.diagnostics.begin(), fromList.diagnostics.end(),
                        "1 event of black (BL): gaps in the timeline, no media"),
              fromList.diagnostics.end());
    // Written at the same rate as it was read, so the timecodes must match the list digit for
    // digit.
    const std::string edlAgain = interchange().exportEDL("Conform", 25, false);
    EXPECT_NE(edlAgain.find("001  TAPEA    V     C    01:00:00:00 01:00:02:00 00:00:00:00 00:00:02:00\n"
                            "* FROM CLIP NAME: Interview\n"
                            "* SOURCE FILE: /other site/Interview A.mov\n"),
              std::string::npos)
        << edlAgain;
    // Black is not written back, so the third event is now number 002. Its reel keeps its 20
    // characters: the cut to eight seen above applies to a reel made from a name, not to one the
    // list gave.
    EXPECT_NE(edlAgain.find("002  B026C018_170615_R6L6 V     C    22:31:24:17 22:31:26:06 00:00:03:00 "
                            "00:00:04:14\n* FROM CLIP NAME: 92B-4A\n"),
              std::string::npos)
        << edlAgain;
    const std::string fcpxmlAgain = interchange().exportFCPXML("Conform", 25);
    EXPECT_NE(fcpxmlAgain.find("name=\"Interview\" src=\"file:///other%20site/Interview%20A.mov\""), std::string::npos)
        << fcpxmlAgain;
    EXPECT_NE(fcpxmlAgain.find("name=\"92B-4A\" src=\"\""), std::string::npos) << fcpxmlAgain;
    EXPECT_EQ(linesWith(fcpxmlAgain, "<gap ").size(), 1u) << fcpxmlAgain;  // where black was
}

TEST_F(InterchangeAPITests, RelativeSourcesAreFoundBesideTheirFileAndKeptWhenOffline) {
    // A conform folder: the list, the document and one of their media side by side; the other medium is not here.
    TestSupport::TempDir folder;
    // One medium is really there and the other is not, so a single load shows both outcomes.
    fs::copy_file(secondFile_, folder / "second.mp4");
    TestSupport::writeFile(folder / "cut.edl",
                           "TITLE: Cut\nFCM: NON-DROP FRAME\n\n"
                           "001  SECOND   V     C        00:00:00:12 00:00:01:00 00:00:00:00 00:00:00:12\n"
                           "* FROM CLIP NAME: second\n* SOURCE FILE: second.mp4\n"
                           "002  GONE     V     C        00:00:00:00 00:00:00:12 00:00:00:12 00:00:01:00\n"
                           "* FROM CLIP NAME: gone\n* SOURCE FILE: takes/gone.mov\n");
    TestSupport::writeFile(folder / "cut.fcpxml", R"(<?xml version="1.0" encoding="UTF-8"?>
<fcpxml version="1.11"><resources><format id="r1" frameDuration="1/24s"/>
<asset id="r2" name="second" src="second.mp4" hasVideo="1"/>
<asset id="r3" name="gone" src="takes/gone.mov" hasVideo="1"/></resources>
<library><event name="E"><project name="Cut"><sequence format="r1"><spine>
<asset-clip ref="r2" offset="0s" start="1/2s" duration="1/2s"/><asset-clip ref="r3" offset="1/2s" duration="1/2s"/>
</spine></sequence></project></event></library></fcpxml>)");

    const auto besideMedia = (folder / "second.mp4").string();
    // The same cut in two formats goes through the same checks. The loads are stored as functions
    // so that each runs inside the loop, after the checks of the one before; run at once, the
    // second would have replaced the timeline of the first.
    const std::function<InterchangeAPI::LoadedImport()> loads[] = {
        [&] { return run(interchange().importEDLFileAndLoad(folder / "cut.edl", 24)); },
        [&] { return run(interchange().importFCPXMLFileAndLoad(folder / "cut.fcpxml")); },
    };
    for (const auto& load : loads) {
        // The loop variable is a reference, so its address equals the start of the array just for
        // the first load, the EDL.
        SCOPED_TRACE(&load == loads ? "EDL" : "FCPXML");
        const auto loaded = load();
        ASSERT_EQ(loaded.missingMedia.size(), 1u);
        EXPECT_EQ(loaded.missingMedia.front().item.name, "gone");
        // The reason quotes the path as the file wrote it, not one joined to the folder.
        EXPECT_EQ(loaded.missingMedia.front().reason, "no regular file at \"takes/gone.mov\"");
        const auto& clips = loaded.project.sequences.front().tracks.front().clips;
        ASSERT_EQ(clips.size(), 2u);
        // The clip's asset id must lead to an imported asset; its URL is then the full path,
        // although both files gave a relative one.
        const auto found = engine->importedAsset(clips[0].sourceAssetID);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->url, folder / "second.mp4");

        // Written back, the medium found is named by where it is, the one still offline as the file named it.
        const std::string edl = interchange().exportEDL("Cut", 24, false);
        // The newline at the end of the searched text makes sure the path is complete and nothing
        // follows it.
        EXPECT_NE(edl.find("* SOURCE FILE: " + besideMedia + "\n"), std::string::npos) << edl;
        EXPECT_NE(edl.find("* FROM CLIP NAME: gone\n* SOURCE FILE: takes/gone.mov\n"), std::string::npos) << edl;
        const std::string fcpxml = interchange().exportFCPXML("Cut", 24);
        EXPECT_NE(fcpxml.find("src=\"" + InterchangeKit::referenceFromLocalPath(besideMedia) + "\""), std::string::npos)
            << fcpxml;
        EXPECT_NE(fcpxml.find("name=\"gone\" src=\"takes/gone.mov\""), std::string::npos) << fcpxml;
    }
}

TEST_F(InterchangeAPITests, ListSourcesCountFromTheirMediasStartTimecode) {
    // Media tagged with the timecode of its first frame, and a list that cuts it by that timecode: the clip
    // plays the frames the list names, and the list written back names them as it did — whether the load
    // finds the file or the file was imported before.
    const struct {
        // The frame rate appears twice: as the text ffmpeg takes, which can be the exact
        // 30000/1001, and as the number the facade takes, which is 29.97 for the same rate.
        const char* rate;
        const char* startTimecode;
        double framesPerSecond;
        const char* frameCodeMode;
        const char* sourceIn;
        const char* sourceOut;
        const char* recordOut;
        // The source in minus the start timecode, counted in frames: 01:00:00:12 less 01:00:00:00
        // is 12. It is the index of the first frame within the file.
        int firstFrame;
        bool importedBefore;
    } cases[] = {
        {"24", "01:00:00:00", 24, "NON-DROP FRAME", "01:00:00:12", "01:00:01:00", "00:00:00:12", 12, true},
        // Drop-frame: 00:01:00;00 and ;01 do not exist, so ;02 is two frames after 00:00:59;28.
        {"30000/1001", "00:00:59;28", 29.97, "DROP FRAME", "00:01:00;02", "00:01:00;12", "00:00:00;10", 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.startTimecode);
        TestSupport::TempDir folder;
        TestSupport::VideoFixtureOptions video;
        video.frameRate = c.rate;
        // ffmpeg stores this timecode in the movie as that of its first frame.
        video.extraOutputArguments = {"-timecode", c.startTimecode};
        const auto shot = TestSupport::makeIndexedVideo(folder / "A001C003.mov", video);
        if (c.importedBefore) {
            ASSERT_FALSE(run(engine->media().importMedia({shot})).isFailure());
        }
        // Kept as one string because it is used twice: to build the list, and to find the same
        // range in the list written back.
        const std::string sourceRange = std::string(c.sourceIn) + " " + c.sourceOut;
        const std::string list = std::string("TITLE: Conform\nFCM: ") + c.frameCodeMode + "\n\n" +
                                 "001  A001C003 V     C        " + sourceRange + " 00:00:00:00 " + c.recordOut + "\n" +
                                 "* SOURCE FILE: " + shot.string() + "\n";
        const auto loaded = run(interchange().importEDLAndLoad(list, c.framesPerSecond));
        ASSERT_TRUE(loaded.missingMedia.empty());
        const auto& timeline = OrvantaAPI::liveTimeline(*engine);
        ASSERT_EQ(timeline.allClips().size(), 1u);
        const auto& clip = *timeline.allClips().begin()->second;
        // The expected times need the exact rate; calculating with 29.97 would give a slightly
        // different fraction and the comparison would fail.
        const Rational rate = c.framesPerSecond == 24 ? Rational(24, 1) : Rational(30000, 1001);
        // The source in counts from the start of the file, not from its timecode: 12/24 = 1/2 s in
        // the first case and 2 × 1001/30000 = 1001/15000 s in the second.
        EXPECT_EQ(clip.sourceIn(), Rational(c.firstFrame, 1) / rate);

        const auto movie = folder / "conform.mp4";
        ASSERT_FALSE(run(engine->exportAPI().exportTo(movie, ExportPreset::h264_1080p)).isFailure());
        EXPECT_EQ(exportedFrameIndex(movie, 0.0, folder.path()), c.firstFrame);

        // The last argument asks for drop-frame timecode, used for the 29.97 case, where the list
        // to match was written that way.
        const std::string edl = interchange().exportEDL("Conform", c.framesPerSecond, c.framesPerSecond != 24);
        EXPECT_NE(edl.find(" V     C    " + sourceRange + " "), std::string::npos) << edl;

        // Read back, the list plays the same frames of the file the engine holds already.
        run(interchange().importEDLAndLoad(edl, c.framesPerSecond));
        // The reference taken before this load still shows the current timeline, since a load
        // changes the live timeline in place.
        ASSERT_EQ(timeline.allClips().size(), 1u);
        EXPECT_EQ(timeline.allClips().begin()->second->sourceIn(), Rational(c.firstFrame, 1) / rate);
    }
}

TEST_F(InterchangeAPITests, AReverseEventPlaysItsWrittenRangeBackward) {
    // Source 00:00:01:06 to 00:00:01:18 over 12 record frames at -1: the export shows frame 41 first and runs
    // back towards the source in, frame 30.
    const std::string list =
        "TITLE: Reverse\nFCM: NON-DROP FRAME\n\n"
        "001  TAPEA    V     C        00:00:01:06 00:00:01:18 00:00:00:00 00:00:00:12\n"
        "M2   TAPEA         -024.0                00:00:01:06\n"
        "* FROM CLIP NAME: first shot\n"
        "* SOURCE FILE: " +
        firstFile_.string() + "\n";
    // At 24 fps the source range is frame 30 up to but not including 42. The M2 line gives the
    // speed as -24 frames a second, which is -1 times normal.
    const auto loaded = run(interchange().importEDLAndLoad(list, 24));
    ASSERT_TRUE(loaded.missingMedia.empty());
    // The message reads the first diagnostic only if the assertion fails, and then the list is not
    // empty.
    ASSERT_TRUE(loaded.diagnostics.empty()) << loaded.diagnostics.front();
    TestSupport::TempDir out;
    const auto movie = out.path() / "reverse.mp4";
    ASSERT_FALSE(run(engine->exportAPI().exportTo(movie, ExportPreset::h264_1080p)).isFailure());
    for (const int frame : {0, 5, 10}) {
        SCOPED_TRACE("record frame " + std::to_string(frame));
        // Samples half a frame past the start of the record frame, away from the boundary. Record
        // frame 5 is read at 5.5 / 24 ≈ 0.229 s and must show source frame 41 - 5 = 36.
        const int shown = exportedFrameIndex(movie, (frame + 0.5) / 24.0, out.path());
        EXPECT_EQ(shown, 41 - frame);
    }
}

TEST_F(InterchangeAPITests, ImportsReuseTheBinItemOfAFileAlreadyImported) {
    ASSERT_FALSE(run(engine->media().importMedia({firstFile_})).isFailure());
    ASSERT_EQ(engine->allImportedAssets().size(), 1u);
    // A copy, not a reference, so the id and name from before the round trips are still there to
    // compare with.
    const auto first = engine->allImportedAssets().front();
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const auto track = timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
    ASSERT_TRUE(track);
    ASSERT_TRUE(timeline.requestAddClip(first.id, *track, Rational(0, 1), Rational(0, 1), Rational(1, 1)));

    // Two round trips through each format: still one bin item, and the clips name it.
    for (int trip = 0; trip < 2; ++trip) {
        SCOPED_TRACE("round trip " + std::to_string(trip + 1));
        const std::string fcpxml = interchange().exportFCPXML("Trip", 24);
        const auto viaFCPXML = run(interchange().importFCPXMLAndLoad(fcpxml));
        EXPECT_TRUE(viaFCPXML.missingMedia.empty());
        EXPECT_EQ(engine->allImportedAssets().size(), 1u);
        EXPECT_EQ(timelineAssets(), std::set<Platform::Core::Uuid>{first.id});

        const std::string edl = interchange().exportEDL("Trip", 24, false);
        run(interchange().importEDLAndLoad(edl, 24));
        EXPECT_EQ(engine->allImportedAssets().size(), 1u);
        EXPECT_EQ(timelineAssets(), std::set<Platform::Core::Uuid>{first.id});
    }
    EXPECT_EQ(engine->allImportedAssets().front().name, first.name);  // the item is reused as it was

    // A document naming a file not yet imported adds it once, however often it is read.
    const std::string other = std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<fcpxml version="1.11"><resources><format id="r1" frameDuration="1/24s"/>
<asset id="r2" name="Second Take" src=")") +
                              "file://" + secondFile_.string() + R"(" hasVideo="1"/></resources>
<library><event name="E"><project name="P"><sequence format="r1"><spine>
<asset-clip ref="r2" offset="0s" duration="1s"/></spine></sequence></project></event></library></fcpxml>)";
    // Read twice on purpose: the first load adds the file, and the second must find it there. With
    // the first shot that makes two assets.
    run(interchange().importFCPXMLAndLoad(other));
    run(interchange().importFCPXMLAndLoad(other));
    ASSERT_EQ(engine->allImportedAssets().size(), 2u);
    // Called on the spot; a set is used because the order of the assets does not matter here.
    const auto names = [&] {
        std::set<std::string> all;
        for (const auto& asset : engine->allImportedAssets()) all.insert(asset.name);
        return all;
    }();
    EXPECT_TRUE(names.contains("Second Take")) << "found media keeps its name";
}

TEST_F(InterchangeAPITests, AnImportReplacesTheTimelinesMarkersAndOneUndoBringsBothBack) {
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const auto track = timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
    ASSERT_TRUE(track);
    // The random id belongs to no imported asset; the test needs a clip to lose and regain, not
    // one that plays.
    ASSERT_TRUE(timeline.requestAddClip(Platform::Core::Uuid::random(), *track, Rational(0, 1), Rational(0, 1),
                                        Rational(3, 1)));
    timeline.requestAddMarker("Old", Rational(1, 1), TimelineKit::MarkerType::standard,
                              TimelineKit::TimelineMarker::Color::red, "", std::nullopt, std::nullopt);
    // Reads the markers anew on each call, so the same lambda serves after every load, undo and
    // redo.
    const auto markerNames = [&] {
        std::vector<std::string> names;
        for (const auto& marker : timeline.markerManager().markers()) names.push_back(marker.name);
        return names;
    };

    const std::string document = R"(<?xml version="1.0" encoding="UTF-8"?>
<fcpxml version="1.11"><resources><format id="r1" frameDuration="1/24s"/>
<asset id="r2" name="a" src="file:///nowhere/a.mov" hasVideo="1"/></resources>
<library><event name="E"><project name="P"><sequence format="r1"><spine>
<asset-clip ref="r2" offset="0s" start="5s" duration="2s"><marker start="6s" duration="1/24s" value="New"/></asset-clip>
</spine></sequence></project></event></library></fcpxml>)";
    run(interchange().importFCPXMLAndLoad(document));
    EXPECT_EQ(markerNames(), std::vector<std::string>{"New"});
    // The document places the marker in source time: 6 s, in a clip that starts at source 5 s and
    // timeline 0 s, lands at 0 + (6 - 5) = 1 s. The old marker stood at the same time, so only the
    // name tells them apart.
    EXPECT_EQ(timeline.markerManager().markers().front().time, Rational(1, 1));

    // One undo has to restore clip and marker together; the 3 s duration shows that the clip is
    // the old one, as the imported clip lasts 2 s.
    ASSERT_TRUE(run(engine->editing().undo()));
    EXPECT_EQ(markerNames(), std::vector<std::string>{"Old"});
    ASSERT_EQ(timeline.allClips().size(), 1u);
    EXPECT_EQ(timeline.allClips().begin()->second->duration(), Rational(3, 1));
    ASSERT_TRUE(run(engine->editing().redo()));
    EXPECT_EQ(markerNames(), std::vector<std::string>{"New"});

    // A list has no markers: the imported timeline has none.
    run(interchange().importEDLAndLoad(
        "TITLE: L\n001  REEL1    V     C        00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00\n", 24));
    EXPECT_TRUE(markerNames().empty());
}

TEST_F(InterchangeAPITests, RefusedInputChangesNothing) {
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    // The empty track is the witness: a load would replace it, so finding the same id at the end
    // shows that the timeline was left alone.
    const auto track = timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
    ASSERT_TRUE(track);
    // The document breaks off with its elements open. This is the one call here that would load
    // into the timeline; the next two only parse.
    EXPECT_THROW(run(interchange().importFCPXMLAndLoad("<fcpxml><project>")), InterchangeKit::FCPXMLImportError);
    // The event has one timecode where four are needed.
    EXPECT_THROW(interchange().importEDL("001 AX V C 00:00:00:00\n", 24, false), InterchangeKit::EDLImportError);
    EXPECT_THROW(interchange().importFCPXMLFromFile(media_->path()), Platform::Core::FileError);  // a folder
    EXPECT_EQ(timeline.videoTracks().size(), 1u);
    EXPECT_EQ(timeline.videoTracks().front()->id(), *track);
}

}  // namespace
