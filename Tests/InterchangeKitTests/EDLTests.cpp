// The EDL writer and reader: the worked example, the edge cases that matter, refusals naming their
// line, and round trips of a cut at every common rate.
#include <gtest/gtest.h>

#include <chrono>

#include "InterchangeKit/EDLExporter.h"
#include "InterchangeKit/EDLImporter.h"
#include "InterchangeKit/FrameRate.h"
#include "ProjectParts.h"

namespace {

using namespace InterchangeKit;
using CoreMediaPlus::Rational;
using CoreMediaPlus::TrackType;
using InterchangeKitTesting::clip;
using InterchangeKitTesting::item;
using Platform::Core::Uuid;
using ProjectModel::ClipData;

// Both tracks are made even when a list is empty, so tracks[0] is always video and tracks[1]
// always audio in the sequence returned.
ProjectModel::Sequence sequenceOf(std::vector<ClipData> video, std::vector<ClipData> audio) {
    std::vector<ProjectModel::TrackData> tracks;
    tracks.emplace_back(Uuid::random(), "V1", TrackType::video, std::move(video), false, false);
    tracks.emplace_back(Uuid::random(), "A1", TrackType::audio, std::move(audio), false, false);
    return ProjectModel::Sequence(Uuid::random(), "Seq", std::move(tracks), {});
}

// Fixed ids, because the expected texts are literals. `beach` is in the bin of the worked example
// and takes its reel from the file name.
const Uuid beach = *Uuid::parse("11111111-2222-4333-8444-555555555555");
// Left out of the bin on purpose: with no name to use, the reel becomes the first eight digits of
// the id, 3F2504E0, and no clip name comment is written.
const Uuid unknown = *Uuid::parse("3F2504E0-4F89-41D3-9A0C-0305E82C3301");

TEST(EDLExporter, WritesTheWorkedExample) {
    // The times given to `clip` are timeline start, source in and source out. The video clip
    // therefore uses source 10 s to 15 s at record 0 s to 5 s.
    const auto sequence = sequenceOf({clip(beach, Rational(0, 1), Rational(10, 1), Rational(15, 1))},
                                     {clip(unknown, Rational(0, 1), Rational(0, 1), Rational(5, 1))});
    const ProjectModel::MediaBinModel bin("Media", {item(beach, "Beach Sunset.mov")}, {});
    // The reel is the first eight characters of the name with the space turned into an underscore:
    // "Beach Sunset.mov" gives Beach_Su. The full name survives in the comment below the event.
    EXPECT_EQ(EDLExporter(Rational(24, 1), false).exportSequence(sequence, "Demo", bin),
              "TITLE: Demo\nFCM: NON-DROP FRAME\n\n"
              "001  Beach_Su V     C    00:00:10:00 00:00:15:00 00:00:00:00 00:00:05:00\n"
              "* FROM CLIP NAME: Beach Sunset.mov\n"
              "002  3F2504E0 A     C    00:00:00:00 00:00:05:00 00:00:00:00 00:00:05:00\n");

    using Event = EDLExporter::EDLEvent;
    using Edit = EDLExporter::EDLEditType;
    // Events passed straight to formatEDL, so dissolves and wipes can be checked without building
    // a sequence that has transitions. The times sit off whole seconds: 65/4 s is 16 s and 6
    // frames at 24 fps, written 00:00:16:06, and 25/4 s is 00:00:06:06.
    const std::vector<Event> events = {
        {"Beach_Su", "V", Edit::cut(), Rational(15, 1), Rational(65, 4), Rational(5, 1), Rational(25, 4)},
        {"Beach_Su", "V", Edit::dissolve(30), Rational(15, 1), Rational(65, 4), Rational(5, 1), Rational(25, 4)},
        {"Beach_Su", "V", Edit::wipe(1, 15), Rational(15, 1), Rational(65, 4), Rational(5, 1), Rational(25, 4)},
    };
    const std::string text = EDLExporter(Rational(24, 1), false).formatEDL("T", events);
    // The transition length is in frames, padded to three digits, in a column that a cut leaves
    // blank.
    EXPECT_NE(text.find("002  Beach_Su V     D    030 00:00:15:00 00:00:16:06 00:00:05:00 00:00:06:06\n"),
              std::string::npos);
    // A wipe also carries its pattern number in the type: pattern 1 over 15 frames is "W001 015".
    EXPECT_NE(text.find("003  Beach_Su V     W001 015 00:00:15:00 00:00:16:06 00:00:05:00 00:00:06:06\n"),
              std::string::npos);
}

// Line breaks in a title, clip name or path would start new lines in the list, and one of these
// names holds text shaped like an event. The list is parsed again to show that the breaks did not
// get through.
TEST(EDLExporter, NamesFromOutsideCannotAddLinesAndReelsStayDistinct) {
    const Uuid first = Uuid::random(), second = Uuid::random();
    const auto sequence = sequenceOf({clip(first, Rational(0, 1), Rational(0, 1), Rational(1, 1)),
                                      clip(second, Rational(1, 1), Rational(0, 1), Rational(1, 1))},
                                     {});
    const ProjectModel::MediaBinModel bin(
        "Media",
        {item(first, "Interview\r\n001  EVIL V C 00:00:00:00.mov", "/m/a\nb.mov"), item(second, "Interview B.mov")},
        {});
    const std::string text = EDLExporter(Rational(25, 1), false).exportSequence(sequence, "A\r\nB", bin);
    // Eleven characters are "TITLE: A B" and its newline; the CR LF pair became one space, not
    // two.
    EXPECT_EQ(text.substr(0, 11), "TITLE: A B\n");
    const auto document = EDLImporter(Rational(25, 1)).parse(text);
    ASSERT_EQ(document.events.size(), 2u);  // the name's "001 …" stayed inside its comment line
    EXPECT_EQ(document.events[0].clipName, "Interview 001  EVIL V C 00:00:00:00.mov");
    EXPECT_EQ(document.events[0].sourceFile, "/m/a b.mov");
    EXPECT_EQ(document.events[0].reelName, "Intervie");
    // Both names shorten to "Intervie". The second asset gets a digit in place of its eighth
    // character, which keeps the reel within eight columns.
    EXPECT_EQ(document.events[1].reelName, "Intervi1");  // another asset with the same name start
}

TEST(EDLExporter, DropFrameIsWrittenOnlyWhereItExists) {
    const auto sequence = sequenceOf({clip(beach, Rational(3600, 1), Rational(0, 1), Rational(1, 1))}, {});
    const ProjectModel::MediaBinModel bin("Media", {}, {});
    // 3600 s at 30000/1001 fps is frame 107892, which drop-frame counting shows as exactly
    // 01:00:00;00. Counted without dropping, the same frame would read 00:59:56:12, so the
    // expected text tells the two ways of counting apart.
    const std::string drop = EDLExporter(Rational(30000, 1001), true).exportSequence(sequence, "T", bin);
    EXPECT_NE(drop.find("FCM: DROP FRAME\n"), std::string::npos);
    EXPECT_NE(drop.find(" 01:00:00;00 "), std::string::npos);
    // Drop frame is asked for but has no meaning at 25 fps, so the header says non-drop and no
    // timecode uses the semicolon.
    const std::string at25 = EDLExporter(Rational(25, 1), true).exportSequence(sequence, "T", bin);
    EXPECT_NE(at25.find("FCM: NON-DROP FRAME\n"), std::string::npos);
    EXPECT_EQ(at25.find(';'), std::string::npos);
    // Without a title argument the project's name is used, its line break replaced by a space. A
    // project with nothing in it still gives the two header lines, without the blank line that
    // comes before events.
    EXPECT_EQ(EDLExporter(Rational(24, 1), false)
                  .exportProject(ProjectModel::Project(1, Uuid::random(), "P\nQ", {}, {},
                                                       ProjectModel::ProjectSettings::defaultHD(), {}, bin,
                                                       ProjectModel::ProjectMetadata("", "", {}, {})),
                                 std::nullopt),
              "TITLE: P Q\nFCM: NON-DROP FRAME\n");
}

TEST(EDLImporter, ReadsTheWorkedExample) {
    // The exporter's worked example with CR LF line ends; a CR left on a line would show up in the
    // title or the clip name.
    const auto document = EDLImporter(Rational(24, 1))
                              .parse(
                                  "TITLE: Demo\r\nFCM: NON-DROP FRAME\r\n\r\n"
                                  "001  Beach_Su V     C    00:00:10:00 00:00:15:00 00:00:00:00 00:00:05:00\r\n"
                                  "* FROM CLIP NAME: Beach Sunset.mov\r\n"
                                  "002  3F2504E0 A     C    00:00:00:00 00:00:05:00 00:00:00:00 00:00:05:00\r\n");
    EXPECT_EQ(document.title, "Demo");
    EXPECT_FALSE(document.dropFrame);
    ASSERT_EQ(document.events.size(), 2u);
    const auto& first = document.events[0];
    EXPECT_EQ(first.reelName, "Beach_Su");
    EXPECT_EQ(first.trackType, EDLTrackType::video());
    EXPECT_EQ(first.sourceIn, Rational(10, 1));
    EXPECT_EQ(first.recordOut, Rational(5, 1));
    EXPECT_EQ(first.clipName, "Beach Sunset.mov");
    // Counted from 1 with blank lines included: title, FCM, blank, then this event.
    EXPECT_EQ(first.lineNumber, 4u);
    // A plain "A" means channel 1.
    EXPECT_EQ(document.events[1].trackType, EDLTrackType::audio(1));
    EXPECT_TRUE(document.events[1].comments.empty());

    const auto sequence = document.toSequence();
    ASSERT_EQ(sequence.tracks.size(), 2u);
    EXPECT_EQ(sequence.name, "Demo");
    EXPECT_EQ(sequence.tracks[0].name, "V1");
    EXPECT_EQ(sequence.tracks[1].name, "A1");
    // The sequence and the bare event must agree on the asset's id, since callers use assetID to
    // match events to clips.
    EXPECT_EQ(sequence.tracks[0].clips[0].sourceAssetID, EDLDocument::assetID(first));
    EXPECT_NE(sequence.tracks[0].clips[0].sourceAssetID, sequence.tracks[1].clips[0].sourceAssetID);
}

TEST(EDLImporter, FieldsAndChannels) {
    // One event for each spelling of channel and transition, all over the same record range so
    // that toSequence has to separate them. The AUD and REM lines must be accepted without adding
    // events.
    const auto document = EDLImporter(Rational(24, 1))
                              .parse(
                                  "002  AX V     D    030 01:00:10:00 01:00:11:06 01:00:05:00 01:00:06:06\n"
                                  "003  AX A2    W001 010 01:00:10:00 01:00:11:06 01:00:05:00 01:00:06:06\n"
                                  "004  AX AA    C        01:00:10:00 01:00:11:06 01:00:05:00 01:00:06:06\n"
                                  "005  AX VA    W        01:00:10:00 01:00:11:06 01:00:05:00 01:00:06:06\n"
                                  "006  AX B     K        01:00:10:00 01:00:11:06 01:00:05:00 01:00:06:06\n"
                                  "M2   AX       -25.0                      00:00:00:00\n"
                                  "AUD  3    4\n"
                                  "REM anything\n");
    ASSERT_EQ(document.events.size(), 5u);
    EXPECT_EQ(document.events[0].transitionType, EDLTransitionType::dissolve());
    EXPECT_EQ(document.events[0].transitionDuration, 30);
    EXPECT_EQ(document.events[0].recordIn, Rational(3605, 1));
    EXPECT_EQ(document.events[1].trackType, EDLTrackType::audio(2));
    EXPECT_EQ(document.events[1].transitionType, EDLTransitionType::wipe(1));
    // "AA" is read as audio from channel 1, the same as a plain "A".
    EXPECT_EQ(document.events[2].trackType, EDLTrackType::audio(1));
    EXPECT_EQ(document.events[3].trackType, EDLTrackType::videoAndAudio());
    // A wipe with no pattern number is read as pattern 0.
    EXPECT_EQ(document.events[3].transitionType, EDLTransitionType::wipe(0));
    EXPECT_EQ(document.events[4].transitionType, EDLTransitionType::cut());
    // The motion line belongs to the event just before it. The value is kept as written, in frames
    // per second with its sign, not divided by the rate.
    EXPECT_EQ(document.events[4].motionSpeed, -25.0);
    // V, VA and B each need video, giving V1 to V3. AA, VA and B each need audio channel 1: the
    // first takes A1, and the others skip A2, which the event on channel 2 holds, and take A3 and
    // A4.
    const auto sequence = document.toSequence();
    std::vector<std::string> names;
    for (const auto& track : sequence.tracks) names.push_back(track.name);
    // Events over one record range cannot share a track: each kind spreads over the next free track names.
    EXPECT_EQ(names, (std::vector<std::string>{"V1", "V2", "V3", "A1", "A3", "A4", "A2"}));
}

// A list with no readable event is refused naming the first unreadable one (one beside readable events
// is skipped instead; see OtherEditorsFileTests).
TEST(EDLImporter, MalformedInputIsRefusedNamingTheLine) {
    // In order, the cases are: a missing fourth timecode; letters in the frame field; frame 30 at
    // 24 fps, where frames run 0 to 23; a record out before its record in; an event number too
    // large for a 64-bit integer; and 00:01:00;00, a timecode that drop-frame counting skips.
    // `line` is where the error must point, counted from 1 and including header and blank lines.
    struct Case {
        const char* text;
        std::size_t line;
    } const cases[] = {
        {"TITLE: x\n001  AX V C 00:00:00:00 00:00:01:00 00:00:00:00\n", 2},
        {"TITLE: x\n\n001  AX V C 00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:xx\n", 3},
        {"001  AX V C 00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:30\n", 1},
        {"001  AX V C 00:00:00:00 00:00:01:00 00:00:02:00 00:00:01:00\n", 1},
        {"99999999999999999999  AX V C 00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00\n", 1},
        {"FCM: DROP FRAME\n001  AX V C 00:01:00;00 00:01:01;00 00:00:00;00 00:00:01;00\n", 2},
    };
    for (const auto& c : cases) {
        try {
            EDLImporter(Rational(24, 1)).parse(c.text);
            // Reached only when parse returns, so a list that is wrongly accepted fails the test
            // instead of passing unnoticed.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const EDLImportError& error) {
            EXPECT_EQ(error.kind(), EDLImportError::Kind::invalidFormat);
            EXPECT_EQ(error.line(), c.line) << error.what();
            // The line has to appear in the message as well as in line(), since the message is
            // what a user reads.
            EXPECT_NE(std::string(error.what()).find("line " + std::to_string(c.line)), std::string::npos);
        }
    }
    // An unreadable motion line leaves its event at speed 1 and says so.
    const auto motion =
        EDLImporter(Rational(24, 1))
            .parse("001  AX V C 00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00\nM2   AX   fast   00:00:00:00\n");
    ASSERT_EQ(motion.diagnostics.size(), 1u);
    EXPECT_EQ(motion.diagnostics.front().line, 2u);
    // Empty rather than 0 or 1: the event is kept, and the problem is reported through the
    // diagnostic alone.
    EXPECT_FALSE(motion.events.front().motionSpeed);
    try {
        // The explicit length of 10 is needed: built from the literal alone, the string would stop
        // at the NUL and parse as a valid title.
        EDLImporter(Rational(24, 1)).parse(std::string("TITLE: a\0b", 10));
        ADD_FAILURE() << "binary accepted";
    } catch (const EDLImportError& error) {
        EXPECT_EQ(error.kind(), EDLImportError::Kind::invalidEncoding);
    }
    // Latin-1 text is text.
    EXPECT_EQ(EDLImporter(Rational(24, 1)).parse("TITLE: caf\xE9\n").title, "caf\xC3\xA9");
}

TEST(EDLImporter, DropFrameHeaderSetsTheRateAndTheCounting) {
    // The importer is given 24 fps, which has no drop-frame counting, so the header has to
    // override it with 30000/1001.
    const auto document = EDLImporter(Rational(24, 1))
                              .parse("FCM: DROP FRAME\n001  AX V C 00:00:00;00 00:10:00;00 01:00:00;00 01:10:00;00\n");
    EXPECT_TRUE(document.dropFrame);
    EXPECT_EQ(document.frameRate, Rational(30000, 1001));
    // Ten minutes hold 600 · 30 = 18000 frame numbers, less two skipped in nine of the ten
    // minutes: 18000 − 18 = 17982 real frames, each 1001/30000 s long.
    EXPECT_EQ(document.events[0].sourceOut, Rational(17982 * 1001, 30000));
    // One hour is six such blocks: 6 · 17982 = 107892.
    EXPECT_EQ(document.events[0].recordIn, Rational(107892 * 1001, 30000));
}

/// A cut exported at a rate and read back at that rate is the same cut.
TEST(EDLRoundTrip, SameCutAtEveryCommonRate) {
    struct Case {
        double fps;
        bool dropFrame;
    } const cases[] = {{23.976, false}, {24, false}, {25, false},   {29.97, true},
                       {29.97, false},  {30, false}, {59.94, true}, {59.94, false}};
    const Uuid a = Uuid::random(), b = Uuid::random();
    // Only Shot A has a path, so the list mixes events with and without a source file.
    const ProjectModel::MediaBinModel bin("Media", {item(a, "Shot A.mov", "/media/Shot A.mov"), item(b, "Shot B.mov")},
                                          {});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.fps) + (c.dropFrame ? " DF" : " NDF"));
        // From here on times are exact fractions, so the comparisons below can ask for equality
        // and need no tolerance.
        const Rational rate = frameRateFromFramesPerSecond(c.fps);
        const Rational frame = Rational(1, 1) / rate;
        // Frame-aligned times across the ten-minute mark, where drop-frame counting bites.
        const auto at = [&](std::int64_t frames) { return Rational(frames, 1) * frame; };
        // At 29.97 drop frame the ten-minute mark is frame 17982: source 17000 to 19000 spans it,
        // and the cuts at record 18000 fall just after it. At 59.94 the mark is 35964, just before
        // source 36000. The video track also has a gap from 2240 to 18000, which must come back as
        // a gap.
        const auto sequence = sequenceOf({clip(a, at(0), at(100), at(340)), clip(b, at(240), at(17000), at(19000)),
                                          clip(a, at(18000), at(36000), at(36025))},
                                         {clip(b, at(0), at(0), at(18000)), clip(a, at(18000), at(5), at(30))});
        const std::string text = EDLExporter(rate, c.dropFrame).exportSequence(sequence, "Round", bin);
        const auto document = EDLImporter(rate).parse(text);
        EXPECT_TRUE(document.diagnostics.empty());
        const auto back = document.toSequence();
        ASSERT_EQ(back.tracks.size(), 2u);
        for (std::size_t t = 0; t < 2; ++t) {
            const auto& original = sequence.tracks[t].clips;
            const auto& imported = back.tracks[t].clips;
            // An ASSERT leaves the whole test, so a mismatch here also skips the remaining rates;
            // it is needed because the loop indexes both lists together.
            ASSERT_EQ(imported.size(), original.size());
            for (std::size_t i = 0; i < original.size(); ++i) {
                EXPECT_EQ(imported[i].startTime, original[i].startTime);
                EXPECT_EQ(imported[i].sourceIn, original[i].sourceIn);
                EXPECT_EQ(imported[i].sourceOut, original[i].sourceOut);
                // Each source range is as long as its record range, so nothing may be read as a
                // retime.
                EXPECT_EQ(imported[i].speed, Rational(1, 1));
            }
        }
        // One asset keeps one id, two assets two.
        EXPECT_EQ(back.tracks[0].clips[0].sourceAssetID, back.tracks[0].clips[2].sourceAssetID);
        // Ids are not compared with `a` and `b`, because the list carries names and reels but not
        // the original ids; only sameness and difference can survive.
        EXPECT_NE(back.tracks[0].clips[0].sourceAssetID, back.tracks[0].clips[1].sourceAssetID);
        // Shot A is in the first event, so its item comes first. Its path must return whole, space
        // included.
        EXPECT_EQ(document.binItems().front().originalPath, "/media/Shot A.mov");
    }
}

}  // namespace
