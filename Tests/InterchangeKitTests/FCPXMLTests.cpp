// The FCPXML writer and reader: the worked example byte for byte, how positions are read, what is
// refused (with the element path), and round trips checked for well-formedness by xmllint.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "InterchangeKit/FCPXMLExporter.h"
#include "InterchangeKit/FCPXMLImporter.h"
#include "ProjectParts.h"
#include "Support/Subprocess.h"
#include "Support/TempDir.h"

namespace {

using namespace InterchangeKit;
using CoreMediaPlus::Rational;
using CoreMediaPlus::TrackType;
using InterchangeKitTesting::clip;
using InterchangeKitTesting::disabled;
using InterchangeKitTesting::item;
using Platform::Core::Uuid;
using ProjectModel::ClipData;

// These two ids differ on each run, which the byte-for-byte comparison allows: both assets have a
// bin item and are written under that item's name.
const Uuid interview = Uuid::random(), street = Uuid::random();
// This id is fixed because it has no bin item. The exporter then writes the id itself as the
// asset's name, with an empty src, so its digits must match the r4 line of the worked example.
const Uuid third = *Uuid::parse("9A1F2C3D-4B5E-4F60-8172-93A4B5C6D7E8");

// The arguments of clip are asset, timeline start, source in and source out. V1 holds two clips
// end to end: 0 to 5 s, then 5 to 9 s showing source 2 to 6 s. V2 covers 1 to 2.5 s and A1 covers
// 0 to 5 s. The sequence duration of 9 s in the expected text comes from the last V1 clip, 5 + (6
// - 2). Changing a time here means changing the worked example too.
ProjectModel::Sequence mainEdit() {
    std::vector<ProjectModel::TrackData> tracks;
    tracks.emplace_back(Uuid::random(), "V1", TrackType::video,
                        std::vector<ClipData>{clip(interview, Rational(0, 1), Rational(0, 1), Rational(5, 1)),
                                              disabled(clip(street, Rational(5, 1), Rational(2, 1), Rational(6, 1)))},
                        false, false);
    tracks.emplace_back(Uuid::random(), "V2", TrackType::video,
                        std::vector<ClipData>{clip(third, Rational(1, 1), Rational(0, 1), Rational(3, 2))}, false,
                        false);
    tracks.emplace_back(Uuid::random(), "A1", TrackType::audio,
                        std::vector<ClipData>{clip(interview, Rational(0, 1), Rational(0, 1), Rational(5, 1))}, true,
                        false);
    // The empty subtitle track leaves no trace in the expected text: it gets no lane and no
    // element.
    tracks.emplace_back(Uuid::random(), "S1", TrackType::subtitle, std::vector<ClipData>{}, false, false);
    return ProjectModel::Sequence(Uuid::random(), "Main Edit", std::move(tracks), {});
}

// The ampersand in the second item has to come out in two ways: as an entity in the name attribute
// and as %26 in the file URL, where each space also becomes %20.
const ProjectModel::MediaBinModel mediaBin("Media",
                                           {item(interview, "Interview.mov", "/Volumes/Media/Interview.mov"),
                                            item(street, "Street & Traffic.mov",
                                                 "/Volumes/Media/Street & Traffic.mov")},
                                           {});

// Keeps the default picture and sound parameters and replaces the frame rate alone. The 1920x1080
// of the expected format element therefore comes from defaultHD, and its frame duration is the
// reciprocal of the rate given here: 25 becomes 1/25s.
ProjectModel::ProjectSettings settingsAt(Rational rate) {
    const auto& hd = ProjectModel::ProjectSettings::defaultHD();
    return ProjectModel::ProjectSettings(hd.videoParams, hd.audioParams, rate);
}

// Resource ids are handed out in order: r1 for the format, then one for each asset when a clip
// first uses it, so the second use of the interview on A1 is r2 again. V1 is the spine itself and
// has no lane, V2 is lane 1 and A1 is lane -1. Clips with a lane stand beside the spine's own
// clips, with offsets on the timeline. The text is compared exactly, so a new attribute or another
// indent in the exporter must be repeated here.
const char* const workedExample =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE fcpxml>\n"
    "<fcpxml version=\"1.11\">\n"
    "    <resources>\n"
    "        <format id=\"r1\" name=\"FFVideoFormat\" frameDuration=\"1/25s\" width=\"1920\" height=\"1080\"/>\n"
    // Sources are file URLs, as the format's other writers give them.
    "        <asset id=\"r2\" name=\"Interview.mov\" src=\"file:///Volumes/Media/Interview.mov\" start=\"0s\" "
    "hasVideo=\"1\" hasAudio=\"1\"/>\n"
    "        <asset id=\"r3\" name=\"Street &amp; Traffic.mov\" "
    "src=\"file:///Volumes/Media/Street%20%26%20Traffic.mov\" "
    "start=\"0s\" hasVideo=\"1\" hasAudio=\"1\"/>\n"
    "        <asset id=\"r4\" name=\"9A1F2C3D-4B5E-4F60-8172-93A4B5C6D7E8\" src=\"\" start=\"0s\" hasVideo=\"1\" "
    "hasAudio=\"1\"/>\n"
    "    </resources>\n"
    "    <library>\n"
    "        <event name=\"Export\">\n"
    "            <project name=\"Main Edit\">\n"
    "                <sequence format=\"r1\" duration=\"9s\" tcStart=\"0s\" tcFormat=\"NDF\">\n"
    "                    <spine>\n"
    "                        <asset-clip ref=\"r2\" offset=\"0s\" start=\"0s\" duration=\"5s\"/>\n"
    "                        <asset-clip ref=\"r3\" offset=\"5s\" start=\"2s\" duration=\"4s\" enabled=\"0\"/>\n"
    "                        <asset-clip ref=\"r4\" lane=\"1\" offset=\"1s\" start=\"0s\" duration=\"3/2s\"/>\n"
    // The clip on the muted audio track is enabled: a track's mute is not a clip's state.
    "                        <asset-clip ref=\"r2\" lane=\"-1\" offset=\"0s\" start=\"0s\" duration=\"5s\"/>\n"
    "                    </spine>\n"
    "                </sequence>\n"
    "            </project>\n"
    "        </event>\n"
    "    </library>\n"
    "</fcpxml>\n";

// The result is a std::string, so the comparison is of characters and not of pointers, with the
// last newline included.
TEST(FCPXMLExporter, WritesTheWorkedExample) {
    EXPECT_EQ(FCPXMLExporter().exportSequence(mainEdit(), settingsAt(Rational(25, 1)), mediaBin), workedExample);
}

// Reads the same literal that the exporter test expects, so the two tests together tie writer and
// reader to one text. The first half checks the records as parsed, the second half what toProject
// makes of them.
TEST(FCPXMLImporter, ReadsTheWorkedExampleAndConvertsIt) {
    const auto imported = FCPXMLImporter().parse(workedExample);
    EXPECT_EQ(imported.name, "Main Edit");
    EXPECT_EQ(imported.frameDuration, Rational(1, 25));
    ASSERT_EQ(imported.assets.size(), 3u);
    EXPECT_EQ(imported.assets[1].name, "Street & Traffic.mov");
    // The tracks come back as V1, A1, V2, although the document lists the V2 clip before the A1
    // clip. Code that looks for a track by index must not count on the order of the file.
    ASSERT_EQ(imported.tracks.size(), 3u);
    EXPECT_EQ(imported.tracks[0].name, "V1");
    EXPECT_EQ(imported.tracks[1].name, "A1");
    EXPECT_EQ(imported.tracks[2].name, "V2");
    EXPECT_FALSE(imported.tracks[0].clips[1].isEnabled);
    EXPECT_EQ(imported.tracks[2].clips[0].duration, Rational(3, 2));

    // The conversion turns the frame duration into a rate, file URLs into plain paths, and
    // resource ids such as r2 into the ids of bin items.
    const auto project = imported.toProject();
    EXPECT_EQ(project.settings.frameRate, Rational(25, 1));
    ASSERT_EQ(project.bin.items.size(), 3u);
    EXPECT_EQ(project.bin.items[0].originalPath, "/Volumes/Media/Interview.mov");
    const auto& tracks = project.sequences.front().tracks;
    ASSERT_EQ(tracks.size(), 3u);
    // The picture clip and the sound clip both refer to r2, so they must share one bin item
    // instead of getting one each.
    EXPECT_EQ(tracks[0].clips[0].sourceAssetID, project.bin.items[0].id);
    EXPECT_EQ(tracks[1].clips[0].sourceAssetID, project.bin.items[0].id);
    // The source out is not in the file: it is start plus duration, 2 + 4 = 6 s.
    EXPECT_EQ(tracks[0].clips[1].sourceOut, Rational(6, 1));
}

// Resource ids such as r2 count within one document alone. The id of an imported asset must
// therefore differ when the source differs, even with the same resource id and name, and must come
// out the same when an equal document is read again. A random id would fail the second check, an
// id made from r2 and the name the first.
TEST(FCPXMLImporter, SameResourceIdInTwoDocumentsIsTwoAssets) {
    const auto asset = [](const char* name, const char* src) {
        return FCPXMLImporter().parse(std::string("<fcpxml version=\"1.11\"><resources><asset id=\"r2\" name=\"") +
                                      name + "\" src=\"" + src + "\"/></resources></fcpxml>");
    };
    // The first two documents differ in the folder alone; the third repeats the first and is
    // parsed on its own.
    const auto a = asset("A.mov", "file:///m/A.mov"), b = asset("A.mov", "file:///n/A.mov"),
               a2 = asset("A.mov", "file:///m/A.mov");
    EXPECT_NE(ImportedProject::assetID(a.assets[0]), ImportedProject::assetID(b.assets[0]));
    EXPECT_EQ(ImportedProject::assetID(a.assets[0]), ImportedProject::assetID(a2.assets[0]));
    // This document has resources but no sequence, and its asset still reaches the bin.
    EXPECT_EQ(a.toProject().bin.items[0].originalPath, "/m/A.mov");
}

// A child's offset counts on its parent's own time line, which begins at the parent's start value
// and not at 0. The gap begins at 3600 s, so the child's 3602 s means 2 s into it. The nested
// sequence under media must not add clips: its 99 s clip would show up as an extra item on V1.
TEST(FCPXMLImporter, ConnectedAndContainedClipsArePlacedAsTheFileMeansThem) {
    const auto imported = FCPXMLImporter().parse(R"(<fcpxml version="1.8"><resources>
        <asset id="r2" name="a" src="file:///a.mov"/><asset id="r3" name="b" src="file:///b.mov"/>
        <media id="r9" name="compound"><sequence><spine><asset-clip ref="r3" offset="0s" duration="99s"/></spine></sequence></media>
      </resources>
      <project name="P"><sequence tcStart="0s"><spine>
        <gap offset="0s" start="3600s" duration="10s">
          <asset-clip ref="r2" lane="-2" offset="3602s" start="5s" duration="3s"/>
        </gap>
        <clip offset="10s" start="1s" duration="4s">
          <video ref="r3" offset="0s" duration="100s"/>
        </clip>
        <ref-clip ref="r9" offset="14s" duration="1s"/>
      </spine></sequence></project></fcpxml>)");
    // Two tracks come out of three spine items: the gap makes no clip, and the connected clip at
    // lane -2 is named A2 after its lane, although there is no A1.
    ASSERT_EQ(imported.tracks.size(), 2u);
    const auto& v1 = imported.tracks[0];
    ASSERT_EQ(v1.clips.size(), 2u);  // the compound clip's inner sequence is not the timeline
    // A clip's content shows within the clip only: 4 s of b from 1 s in.
    EXPECT_EQ(v1.clips[0].assetRef, "r3");
    EXPECT_EQ(v1.clips[0].offset, Rational(10, 1));
    // The video element has no start of its own, so its source counts from 0, and the enclosing
    // clip shows it from 1 s on. Its 100 s are cut to the 4 s of the clip.
    EXPECT_EQ(v1.clips[0].start, Rational(1, 1));
    EXPECT_EQ(v1.clips[0].duration, Rational(4, 1));
    // A compound clip stays one clip that refers to the media resource, here r9, and is not
    // replaced by the clips inside it.
    EXPECT_EQ(v1.clips[1].assetRef, "r9");
    // Anchored to the gap: 0 + (3602 − 3600).
    EXPECT_EQ(imported.tracks[1].name, "A2");
    EXPECT_EQ(imported.tracks[1].clips[0].offset, Rational(2, 1));
}

TEST(FCPXMLImporter, ClipsOfMediaWithAStartTimecodePlayFromTheFilesFirstFrame) {
    // Camera media whose timecode starts at 01:00:00:00: its asset's time line begins at 3600 s, and a clip's
    // start counts on it. The editor plays a file from 0, so 3610 s is 10 s into the file.
    const auto project = FCPXMLImporter()
                             .parse(R"(<fcpxml version="1.11"><resources>
        <format id="r1" frameDuration="1/25s" width="1920" height="1080"/>
        <asset id="r2" name="A001" src="file:///m/A001.mov" start="3600s" duration="60s" hasVideo="1"/>
        <asset id="r3" name="B001" src="file:///m/B001.mov" start="90000/25s" duration="60s" hasVideo="1"/>
        <asset id="r4" name="C001" src="file:///m/C001.mov" start="0s" duration="60s" hasVideo="1"/>
      </resources>
      <library><event name="E"><project name="P"><sequence format="r1"><spine>
        <asset-clip ref="r2" offset="0s" start="3610s" duration="2s"/>
        <asset-clip ref="r3" offset="2s" start="5s" duration="1s"/>
        <asset-clip ref="r4" offset="3s" start="7s" duration="1s"/>
        <asset-clip ref="r2" offset="4s" start="3611s" duration="2s">
          <timeMap><timept time="3611s" value="3611s"/><timept time="3613s" value="3615s"/></timeMap>
        </asset-clip>
      </spine></sequence></project></event></library></fcpxml>)")
                             .toProject();
    const auto& clips = project.sequences.front().tracks.front().clips;
    ASSERT_EQ(clips.size(), 4u);
    // Worked through: 3610 - 3600 = 10 for the first clip. The second asset starts at 90000/25 =
    // 3600 s, but its clip says 5 s, which lies before that, so nothing is subtracted. The retimed
    // clip starts at 3611 - 3600 = 11, and its map runs through 3615 - 3611 = 4 s of source in
    // 3613 - 3611 = 2 s, which is speed 2.
    const struct {
        Rational sourceIn, speed;
    } expected[] = {
        {Rational(10, 1), Rational(1, 1)},  // 10 s after the asset's start
        {Rational(5, 1), Rational(1, 1)},   // a start before the asset's own is taken as it is
        {Rational(7, 1), Rational(1, 1)},   // media without a start timecode
        {Rational(11, 1), Rational(2, 1)},  // a retimed clip from the mapped source time
    };
    for (std::size_t i = 0; i < clips.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(clips[i].sourceIn, expected[i].sourceIn);
        EXPECT_EQ(clips[i].speed, expected[i].speed);
        // A clip's duration is its length on the timeline. The retimed clip uses 4 s of source and
        // still lasts 2 s, so retiming never pushes the clips after it.
        EXPECT_EQ(clips[i].duration(), i == 1 || i == 2 ? Rational(1, 1) : Rational(2, 1));
    }
}

// Each document must be refused with an FCPXMLImportError whose message contains the given place.
// Errors found by the XML parser give the line; errors in a value or element also give the path of
// elements down to it. Entity declarations and references are refused as well, whether the entity
// is internal or points to a file.
TEST(FCPXMLImporter, RefusesMalformedInputNamingWhere) {
    struct Case {
        const char* document;
        const char* where;
    } const cases[] = {
        {"<fcpxml><resources><asset id=\"r2\"></resources></fcpxml>", "line 1"},
        {"<fcpxml version=\"1.11\">\n<resources>\n<format id=\"r1\" frameDuration=\"1/x\"/></resources></fcpxml>",
         "line 3 (fcpxml/resources/format)"},
        {"<fcpxml><project><sequence><spine><asset-clip ref=\"r2\" "
         "lane=\"abc\"/></spine></sequence></project></fcpxml>",
         "fcpxml/project/sequence/spine/asset-clip"},
        {"", "line 1"},
        {"<fcpxml version=\"1.13\"><resources><hologram/></resources></fcpxml>", "fcpxml/resources/hologram"},
        {"<!DOCTYPE fcpxml [<!ENTITY a \"x\">]><fcpxml>&a;</fcpxml>", "line 1"},
        {"<!DOCTYPE fcpxml SYSTEM \"file:///etc/passwd\"><fcpxml>&xxe;</fcpxml>", "line 1"},
    };
    // The expected place is searched for within the message, so the rest of the wording may
    // change. An exception of another type is not caught here and fails the test through the
    // framework.
    for (const auto& c : cases) {
        try {
            FCPXMLImporter().parse(c.document);
            ADD_FAILURE() << "accepted: " << c.document;
        } catch (const FCPXMLImportError& error) {
            EXPECT_NE(std::string(error.what()).find(c.where), std::string::npos) << error.what();
        }
    }
    // A newer version whose elements are all known is read.
    EXPECT_EQ(FCPXMLImporter().parse("<fcpxml version=\"1.13\"><resources/></fcpxml>").assets.size(), 0u);
}

// Each entity refers ten times to the one before it, so nine levels would expand to a billion
// copies of a three-letter word, about 3 GB, from a document of under a kilobyte. The reader has
// to refuse before expanding.
TEST(FCPXMLImporter, BillionLaughsFailsFast) {
    std::string document = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
    for (int i = 1; i <= 9; ++i)
        document += "<!ENTITY lol" + std::to_string(i) + " \"" + [&] {
            // The first level refers to the base entity, which has no number; level i refers to
            // level i - 1.
            std::string refs;
            for (int k = 0; k < 10; ++k) refs += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
            return refs;
        }() + "\">\n";
    document += "]>\n<fcpxml>&lol9;</fcpxml>\n";
    // The time limit matters as much as the exception: a reader that expanded first and failed
    // later would still throw. The steady clock is used because it does not jump when the system
    // time is set.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(FCPXMLImporter().parse(document), FCPXMLImportError);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST(FCPXMLRoundTrip, NamesSurviveAndTheDocumentStaysWellFormed) {
    // Holds what an XML attribute finds hard: quotes, an ampersand and angle brackets that need
    // escaping, a newline and a tab that a parser turns into spaces unless written as character
    // references, and characters that XML 1.0 forbids in any form, namely the control bytes 1 and
    // 2 and U+FFFE.
    const std::string awkward = "Line\nBreak \"quoted\" 'single' & <tag> \t tab \x01\x02 ctl \xEF\xBF\xBE end";
    const Uuid asset = Uuid::random();
    std::vector<ProjectModel::TrackData> tracks;
    // The times are fractions with no finite decimal form, such as 1/3 s, and 1001/30000 s, which
    // is one frame at this rate. They survive only if written as fractions. The first clip lasts
    // 7/3 - 1/3 = 2 s, so the second follows it without a gap.
    tracks.emplace_back(Uuid::random(), "V1", TrackType::video,
                        std::vector<ClipData>{clip(asset, Rational(0, 1), Rational(1, 3), Rational(7, 3)),
                                              clip(asset, Rational(2, 1), Rational(1001, 30000), Rational(5, 1))},
                        false, false);
    tracks.emplace_back(Uuid::random(), "A1", TrackType::audio,
                        std::vector<ClipData>{clip(asset, Rational(1, 2), Rational(0, 1), Rational(3, 1))}, false,
                        false);
    const ProjectModel::Sequence sequence(Uuid::random(), awkward, std::move(tracks), {});
    const ProjectModel::MediaBinModel bin("Media", {item(asset, awkward, "/media/" + awkward)}, {});
    const std::string text = FCPXMLExporter().exportSequence(sequence, settingsAt(Rational(30000, 1001)), bin);

    TestSupport::TempDir dir;
    const auto file = dir / "round.fcpxml";
    TestSupport::writeFile(file, text);
    // With --noout the tool only parses, so its exit code says whether the document is well
    // formed. Its output is shown when the check fails. The tool has to be installed where the
    // tests run.
    const auto lint = TestSupport::runProcess({"xmllint", "--noout", file.string()});
    EXPECT_EQ(lint.exitCode, 0) << lint.output;

    const auto imported = FCPXMLImporter().parse(text);
    // The forbidden characters are dropped and not replaced, so the spaces on either side of them
    // now stand next to each other. The rest of the name is unchanged.
    const std::string cleaned = "Line\nBreak \"quoted\" 'single' & <tag> \t tab  ctl  end";
    EXPECT_EQ(imported.name, cleaned);
    // Three clips on two tracks use one medium, which must be written as one asset.
    ASSERT_EQ(imported.assets.size(), 1u);
    EXPECT_EQ(imported.assets[0].name, cleaned);
    EXPECT_EQ(imported.frameDuration, Rational(1001, 30000));
    ASSERT_EQ(imported.tracks.size(), 2u);
    const auto project = imported.toProject();
    const auto& v1 = project.sequences[0].tracks[0].clips;
    ASSERT_EQ(v1.size(), 2u);
    EXPECT_EQ(v1[0].sourceIn, Rational(1, 3));
    EXPECT_EQ(v1[0].sourceOut, Rational(7, 3));
    EXPECT_EQ(v1[1].startTime, Rational(2, 1));
    EXPECT_EQ(v1[1].sourceIn, Rational(1001, 30000));
    EXPECT_EQ(project.sequences[0].tracks[1].clips[0].startTime, Rational(1, 2));
    EXPECT_EQ(project.bin.items[0].originalPath, "/media/" + awkward);  // a URL carries every byte of a path
}

// The V1 clips are listed out of time order and leave holes, so the exporter has to sort them and
// fill the spine with gaps. The names contain characters with a meaning in URLs: an unescaped #
// would start a fragment and an unescaped ? a query, and the path would end there.
TEST(FCPXMLRoundTrip, HolesBecomeGapsSourcesFileURLsAndTheTimelineReadsBackUnchanged) {
    const Uuid a = Uuid::random(), b = Uuid::random();
    std::vector<ProjectModel::TrackData> tracks;
    tracks.emplace_back(Uuid::random(), "V1", TrackType::video,
                        std::vector<ClipData>{clip(b, Rational(5, 1), Rational(0, 1), Rational(1, 1)),
                                              disabled(clip(a, Rational(1, 1), Rational(2, 1), Rational(4, 1)))},
                        false, false);
    tracks.emplace_back(Uuid::random(), "V2", TrackType::video,
                        std::vector<ClipData>{clip(b, Rational(6, 1), Rational(1, 2), Rational(5, 2))}, false, false);
    tracks.emplace_back(Uuid::random(), "A1", TrackType::audio,
                        std::vector<ClipData>{clip(a, Rational(0, 1), Rational(0, 1), Rational(2, 1))}, false, false);
    const ProjectModel::Sequence sequence(Uuid::random(), "Holes", std::move(tracks), {});
    const ProjectModel::MediaBinModel bin(
        "Media", {item(a, "a", "/media/a b#1.mov"), item(b, "b", "/media/caf\xC3\xA9?.mov")}, {});
    const std::string text = FCPXMLExporter().exportSequence(sequence, settingsAt(Rational(24, 1)), bin);

    const auto spineStart = text.find("<spine>"), spineEnd = text.find("</spine>");
    ASSERT_NE(spineEnd, std::string::npos);
    const std::string spine = text.substr(spineStart, spineEnd - spineStart);
    // The clip of b is first in the track's list, so b gets r2 and a gets r3, whatever the order
    // in the bin or in time. The gaps are 0 to 1 s, 3 to 5 s and 6 to 8 s; the last reaches the
    // end of the V2 clip, 6 + (5/2 - 1/2) = 8 s.
    const char* const storyline[] = {
        "<gap name=\"Gap\" offset=\"0s\" start=\"0s\" duration=\"1s\"/>",
        "<asset-clip ref=\"r3\" offset=\"1s\" start=\"2s\" duration=\"2s\" enabled=\"0\"/>",
        "<gap name=\"Gap\" offset=\"3s\" start=\"0s\" duration=\"2s\"/>",
        "<asset-clip ref=\"r2\" offset=\"5s\" start=\"0s\" duration=\"1s\"/>",
        "<gap name=\"Gap\" offset=\"6s\" start=\"0s\" duration=\"2s\"/>",  // to the end of V2's clip
        "<asset-clip ref=\"r2\" lane=\"1\" offset=\"6s\" start=\"1/2s\" duration=\"2s\"/>",
    };
    // Each search starts where the last element was found, which checks the order as well as the
    // presence. A missing element is reported and the search goes on from the last hit.
    std::size_t at = 0;
    for (const char* element : storyline) {
        const auto found = spine.find(element, at);
        EXPECT_NE(found, std::string::npos) << element << " in order in\n" << spine;
        if (found != std::string::npos) at = found;
    }
    EXPECT_NE(text.find("name=\"a\" src=\"file:///media/a%20b%231.mov\""), std::string::npos) << text;
    EXPECT_NE(text.find("name=\"b\" src=\"file:///media/caf%C3%A9%3F.mov\""), std::string::npos) << text;

    TestSupport::TempDir dir;
    TestSupport::writeFile(dir / "holes.fcpxml", text);
    const auto lint = TestSupport::runProcess({"xmllint", "--noout", (dir / "holes.fcpxml").string()});
    EXPECT_EQ(lint.exitCode, 0) << lint.output;

    // Read back: the same clips on the same tracks, the same paths.
    const auto project = FCPXMLImporter().parse(text).toProject();
    const auto& read = project.sequences.front().tracks;
    ASSERT_EQ(read.size(), sequence.tracks.size());
    // The importer gives assets ids of its own, so written and read clips are compared through
    // their paths. An unknown id gives an empty path, which matches neither expected one.
    const auto pathOf = [&](const Uuid& asset) {
        for (const auto& entry : project.bin.items)
            if (entry.id == asset) return entry.originalPath;
        return std::string();
    };
    for (const auto& written : sequence.tracks) {
        SCOPED_TRACE(written.name);
        // Tracks are matched by name because the reader may return them in another order than they
        // were written.
        const ProjectModel::TrackData* match = nullptr;
        for (const auto& track : read)
            if (track.name == written.name) match = &track;
        ASSERT_NE(match, nullptr);
        // A sorted copy is compared, since the clips come back in time order while V1 was written
        // from an unsorted list.
        auto inOrder = written.clips;
        std::sort(inOrder.begin(), inOrder.end(),
                  [](const auto& x, const auto& y) { return x.startTime < y.startTime; });
        ASSERT_EQ(match->clips.size(), inOrder.size());
        for (std::size_t i = 0; i < inOrder.size(); ++i) {
            EXPECT_EQ(match->clips[i].startTime, inOrder[i].startTime);
            EXPECT_EQ(match->clips[i].sourceIn, inOrder[i].sourceIn);
            EXPECT_EQ(match->clips[i].sourceOut, inOrder[i].sourceOut);
            EXPECT_EQ(match->clips[i].speed, inOrder[i].speed);
            EXPECT_EQ(match->clips[i].isEnabled, inOrder[i].isEnabled);
            EXPECT_EQ(pathOf(match->clips[i].sourceAssetID),
                      inOrder[i].sourceAssetID == a ? "/media/a b#1.mov" : "/media/caf\xC3\xA9?.mov");
        }
    }
}

}  // namespace
