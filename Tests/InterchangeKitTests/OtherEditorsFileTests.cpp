// Small lists and documents of the kinds other editors write, one for each way a timeline made from them
// went wrong: retimed clips (their length is the record range, the speed says how fast the source runs),
// motion lines (freeze, reverse, odd speeds), dissolves with their incoming clip, events that cannot be
// read, multichannel sound, lanes shared by clips of different parents, and what is left out.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "InterchangeKit/EDLImporter.h"
#include "InterchangeKit/FCPXMLImporter.h"
#include "Platform/Core/Utf8.h"

namespace {

using namespace InterchangeKit;
using CoreMediaPlus::Rational;
using CoreMediaPlus::TrackType;
using ProjectModel::ClipData;
using ProjectModel::Project;

// The pointer leads into the given vector and is valid only as long as that vector is; null means
// there is no such track.
const ProjectModel::TrackData* trackNamed(const std::vector<ProjectModel::TrackData>& tracks, const std::string& name) {
    for (const auto& track : tracks)
        if (track.name == name) return &track;
    return nullptr;
}

// Compares every pair on a track, so the clips need not be sorted. The ranges exclude their end: a
// clip from 0 to 1 s and one starting at 1 s touch but do not overlap.
bool overlapsOnSomeTrack(const std::vector<ProjectModel::TrackData>& tracks) {
    for (const auto& track : tracks)
        for (std::size_t i = 0; i < track.clips.size(); ++i)
            for (std::size_t j = i + 1; j < track.clips.size(); ++j) {
                const auto& a = track.clips[i];
                const auto& b = track.clips[j];
                if (a.startTime < b.startTime + b.duration() && b.startTime < a.startTime + a.duration()) return true;
            }
    return false;
}

// Looks for a part of a line, so a case can name the telling words and leave the rest of the
// message open.
bool mentions(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& line : lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// One document and what must come of it. The flag picks the reader, and check gets the converted
// project together with the diagnostics as text lines.
struct Case {
    const char* name;
    bool isEDL;
    std::string text;
    std::function<void(const Project& project, const std::vector<std::string>& diagnostics)> check;
};

/// The clip of the only video track; fails the test when there is not exactly one.
const ClipData& onlyVideoClip(const Project& project) {
    const auto* v1 = trackNamed(project.sequences.front().tracks, "V1");
    // These are EXPECT checks because the ASSERT macros return without a value, which a function
    // with a result does not allow.
    EXPECT_NE(v1, nullptr);
    EXPECT_EQ(v1 ? v1->clips.size() : 0u, 1u);
    // Stands in when the wanted clip is missing, so that the caller's own checks can still run. It
    // is static because a reference to it is returned.
    static const ClipData none(Platform::Core::Uuid(), Platform::Core::Uuid(), {}, {}, {}, {}, false, {}, 1, 1, {0, 0},
                               {1, 1}, 0);
    return v1 && v1->clips.size() == 1 ? v1->clips.front() : none;
}

/// One EDL event at 24 fps: source and record timecodes, with the lines that follow it.
std::string edlEvent(const std::string& source, const std::string& record, const std::string& after = "") {
    return "TITLE: Case\nFCM: NON-DROP FRAME\n\n001  REEL1    V     C        " + source + " " + record + "\n" + after;
}

// The sequence runs at 24 fps, while asset r2 points to a 25 fps format, which the conform case
// needs. Asset r3 names no format. The spine is left open here and closed by the tail, so the two
// belong together.
const char* const fcpxmlHead = R"(<?xml version="1.0" encoding="UTF-8"?>
<fcpxml version="1.11">
  <resources>
    <format id="r1" frameDuration="1/24s" width="1920" height="1080"/>
    <format id="r9" frameDuration="1/25s" width="1920" height="1080"/>
    <asset id="r2" name="a.mov" src="file:///media/a.mov" start="0s" duration="100s" hasVideo="1" hasAudio="1" format="r9"/>
    <asset id="r3" name="b.mov" src="file:///media/b.mov" start="0s" duration="100s" hasVideo="1" hasAudio="1"/>
  </resources>
  <library><event name="E"><project name="P"><sequence format="r1" duration="100s"><spine>
)";
const char* const fcpxmlTail = "</spine></sequence></project></event></library></fcpxml>\n";

std::string fcpxmlSpine(const std::string& items) { return fcpxmlHead + items + fcpxmlTail; }

// Each entry gives a name, the reader to use, the document and its check. An ASSERT inside a check
// leaves only that check, so the remaining cases still run.
std::vector<Case> cases() {
    return {
        {"retime at 2x keeps the record length", true,
         edlEvent("00:00:01:00 00:00:03:00", "00:00:00:00 00:00:01:00",
                  "M2   REEL1          048.0                00:00:01:00\n"),
         [](const Project& p, const auto&) {
             // The source range is 48 frames and the record range 24. The motion line gives 48 /
             // 24 = 2, and the clip lasts the record's 1 s, not the source's 2 s.
             const auto& clip = onlyVideoClip(p);
             EXPECT_EQ(clip.duration(), Rational(1, 1));
             EXPECT_EQ(clip.speed, Rational(2, 1));
             EXPECT_EQ(clip.sourceIn, Rational(1, 1));
         }},
        {"retime at 0.5x without a motion line", true, edlEvent("00:00:00:00 00:00:00:12", "00:00:00:00 00:00:01:00"),
         [](const Project& p, const auto&) {
             // With no motion line the speed comes from the two ranges: 12 source frames over 24
             // record frames is 1/2.
             const auto& clip = onlyVideoClip(p);
             EXPECT_EQ(clip.duration(), Rational(1, 1));
             EXPECT_EQ(clip.speed, Rational(1, 2));
         }},
        {"motion line speed over the list's rate", true,
         edlEvent("01:00:06:00 01:00:08:22", "01:11:31:16 01:11:33:04",
                  "M2   REEL1          047.6                01:00:06:00\n"),
         [](const Project& p, const auto&) {
             // The speed is 47.6 / 24 = 476/240, taken from the motion line and not from the
             // ranges, which would give 70/36. The length is the record range, from 31:16 to
             // 33:04, which is 36 frames.
             const auto& clip = onlyVideoClip(p);
             EXPECT_EQ(clip.speed, Rational(476, 240));
             EXPECT_EQ(clip.duration(), Rational(36, 24));
         }},
        {"freeze frame holds its frame", true,
         edlEvent("00:00:10:21 00:00:10:22", "00:00:30:00 00:00:30:17",
                  "M2   REEL1          000.0                00:00:10:21\n"),
         [](const Project& p, const auto&) {
             // At speed 0 a length cannot be worked out from the source, so it comes from the
             // record range of 17 frames. The ramp counts source time from the source in, so a
             // value of 0 at every point means that the frame at 10:21 is held.
             const auto& clip = onlyVideoClip(p);
             EXPECT_EQ(clip.duration(), Rational(17, 24));
             EXPECT_EQ(clip.speed, Rational::zero());
             ASSERT_TRUE(clip.speedRamp);
             EXPECT_EQ(clip.speedRamp->sourceTime(0.0), 0.0);
             EXPECT_EQ(clip.speedRamp->sourceTime(0.5), 0.0);
             EXPECT_EQ(clip.sourceIn, Rational(10 * 24 + 21, 24));
         }},
        {"reverse with only its entry frame runs back to the source in", true,
         edlEvent("00:00:10:00 00:00:10:01", "00:00:00:00 00:00:02:00",
                  "M2   REEL1         -024.0                00:00:10:00\n"),
         [](const Project& p, const auto& diagnostics) {
             // The source in stays the lowest source time even in reverse. The ramp starts 2 s
             // above it and falls to 0, so the picture runs from 12 s down to 10 s. Those 2 s come
             // from the record length at speed -1, as the one-frame source range says nothing
             // about them.
             const auto& clip = onlyVideoClip(p);
             EXPECT_EQ(clip.duration(), Rational(2, 1));
             EXPECT_EQ(clip.speed, Rational(-1, 1));
             ASSERT_TRUE(clip.speedRamp);
             EXPECT_EQ(clip.sourceIn, Rational(10, 1));
             EXPECT_NEAR(clip.speedRamp->sourceTime(0.0), 2.0, 1e-9);  // the first frame shown is 12 s
             EXPECT_NEAR(clip.speedRamp->sourceTime(2.0), 0.0, 1e-9);
             EXPECT_TRUE(diagnostics.empty());  // a one-frame range gives no speed to compare
         }},
        {"reverse at the source start shows its range backward", true,
         edlEvent("00:00:00:00 00:00:01:02", "01:00:00:00 01:00:01:01",
                  "M2   REEL1         -025.0                00:00:00:00\n"),
         [](const Project& p, const auto& diagnostics) {
             // The source range is 26 frames and the record range 25. At 24 fps, 26/25 is 24.96
             // fps, which a motion line with one decimal shows as 25.0, so the ranges agree with
             // the line and give the more exact speed. The ramp starts at the end of the range,
             // 26/24 s.
             const auto& clip = onlyVideoClip(p);
             EXPECT_EQ(clip.speed, Rational(-26, 25));  // the range's 26 frames over 25, which "-025.0" rounds
             EXPECT_EQ(clip.duration(), Rational(25, 24));
             EXPECT_EQ(clip.sourceIn, Rational::zero());
             ASSERT_TRUE(clip.speedRamp);
             EXPECT_NEAR(clip.speedRamp->sourceTime(0.0), 26.0 / 24.0, 1e-9);
             EXPECT_TRUE(diagnostics.empty());
         }},
        {"source one frame longer keeps speed 1, said once for the list", true,
         edlEvent("00:00:00:00 00:00:01:01", "00:00:05:00 00:00:06:00",
                  "002  REEL1    V     C        00:00:02:00 00:00:03:01 00:00:06:00 00:00:07:00\n"),
         [](const Project& p, const auto& diagnostics) {
             // Both events have 25 source frames over 24 record frames. Taking the ratio would
             // give 25/24, a slight speed-up; one extra frame is read as a way of counting
             // instead.
             const auto* v1 = trackNamed(p.sequences.front().tracks, "V1");
             ASSERT_NE(v1, nullptr);
             ASSERT_EQ(v1->clips.size(), 2u);
             for (const auto& clip : v1->clips) {
                 EXPECT_EQ(clip.speed, Rational(1, 1));
                 EXPECT_EQ(clip.duration(), Rational(1, 1));
             }
             // The whole list of diagnostics is compared, so a message for each event beside the
             // summary would fail the case.
             EXPECT_EQ(diagnostics,
                       (std::vector<std::string>{"2 events have a source one frame longer than its record range (a "
                                                 "convention of dialogue lists): played at speed 1"}));
         }},
        {"source range of another length: the ratio, said per event", true,
         edlEvent("00:00:00:00 00:00:02:17", "00:00:05:00 00:00:07:23"),
         [](const Project& p, const auto& diagnostics) {
             // Here the source is 65 frames and the record 71. The difference is more than the one
             // extra frame accepted above, so the ratio is used and the event is named.
             EXPECT_EQ(onlyVideoClip(p).speed, Rational(65, 71));
             EXPECT_TRUE(mentions(diagnostics,
                                  "line 4: event 1: the source range is 65 frames long but the record "
                                  "range 71"));
         }},
        {"black is a gap, counted as black", true,
         "TITLE: B\nFCM: NON-DROP FRAME\n"
         "001  BL       V     C        00:00:00:00 00:00:01:00 01:00:00:00 01:00:01:00\n"
         "002  REEL1    V     C        00:00:10:00 00:00:11:00 01:00:01:00 01:00:02:00\n"
         "003  BL       A     C        00:00:00:00 00:00:02:00 01:00:00:00 01:00:02:00\n",
         [](const Project& p, const auto& diagnostics) {
             // The black event before the clip takes up 01:00:00:00 to 01:00:01:00 and makes no
             // clip, so the only clip starts at 3600 + 1 s.
             const auto& clip = onlyVideoClip(p);
             EXPECT_EQ(clip.startTime, Rational(3601, 1));
             EXPECT_EQ(p.sequences.front().tracks.size(), 1u);  // no sound but black's: no audio track
             ASSERT_EQ(p.bin.items.size(), 1u);
             EXPECT_EQ(p.bin.items.front().name, "REEL1");
             // The count covers picture and sound: events 1 and 3 are both black.
             EXPECT_EQ(diagnostics,
                       (std::vector<std::string>{"2 events of black (BL): gaps in the timeline, no media"}));
         }},
        {"motion speed beyond any real rate is ignored, and said", true,
         edlEvent("00:00:00:00 00:00:01:00", "00:00:05:00 00:00:06:00",
                  "M2   REEL1          1e308                00:00:00:00\n"),
         [](const Project& p, const auto& diagnostics) {
             // With the motion line ignored, the speed falls back to the ranges, 24 frames over
             // 24, which is 1. Such a value must not reach the exact fractions used for speed.
             EXPECT_EQ(onlyVideoClip(p).speed, Rational(1, 1));
             EXPECT_TRUE(mentions(diagnostics, "event 1: the motion speed 1e+308 fps is beyond any real rate"));
         }},
        {"motion speed written with an extreme exponent is read as its value", true,
         edlEvent("00:00:00:00 00:00:00:01", "00:00:05:00 00:00:06:00",
                  "M2   REEL1          0e-9223372036854775808 00:00:00:00\n"),
         [](const Project& p, const auto& diagnostics) {
             // Zero times any power of ten is zero, so the line means a freeze frame. It must be
             // read as such without an error or a message, however large the exponent is.
             EXPECT_EQ(onlyVideoClip(p).speed, Rational::zero());
             EXPECT_TRUE(diagnostics.empty());
         }},
        {"motion speed the range does not fit is kept, and said", true,
         edlEvent("01:00:06:00 01:00:08:22", "01:11:31:16 01:11:33:04",
                  "M2   REEL1          047.6                01:00:06:00\n"),
         [](const Project& p, const auto& diagnostics) {
             // At 47.6 fps, 36 record frames would use 47.6 / 24 * 36 = 71.4 source frames, but
             // the range has 70. The motion line still decides the speed, and the mismatch is
             // reported.
             EXPECT_EQ(onlyVideoClip(p).speed, Rational(476, 240));
             EXPECT_TRUE(mentions(diagnostics,
                                  "the source range (70 frames over 36 frames) does not fit the motion "
                                  "speed 47.6 fps"));
         }},
        {"motion speed the timeline cannot hold exactly is said", true,
         edlEvent("00:00:00:00 00:00:00:01", "00:00:05:00 00:00:06:00",
                  "M2   REEL1          23.9999999           00:00:00:00\n"),
         [](const Project& p, const auto& diagnostics) {
             // The exact speed would be 239999999/240000000, which is in lowest terms and has too
             // large a denominator.
             EXPECT_EQ(onlyVideoClip(p).speed, Rational(1, 1));  // the nearest with a denominator up to a million
             EXPECT_TRUE(mentions(diagnostics, "the speed cannot be kept exactly"));
         }},
        {"empty source range on purpose: no miscopy diagnostic", true,
         edlEvent("00:00:04:00 00:00:04:00", "00:00:00:00 00:00:01:00"),
         [](const Project& p, const auto& diagnostics) {
             // A source range of no length gives no ratio, so the clip takes its 1 s from the
             // record range, and the message about differing lengths is not given.
             EXPECT_EQ(onlyVideoClip(p).duration(), Rational(1, 1));
             EXPECT_FALSE(mentions(diagnostics, "frames long"));
         }},
        {"dissolve names its incoming clip, AX media from that name", true,
         "TITLE: D\nFCM: NON-DROP FRAME\n"
         "001  AX       V     C        00:00:00:00 00:00:02:00 00:00:00:00 00:00:02:00\n"
         "* FROM CLIP NAME: a.mov\n"
         "002  AX       V     C        00:00:02:00 00:00:02:00 00:00:02:00 00:00:02:00\n"
         "002  AX       V     D    012 00:00:05:00 00:00:07:00 00:00:02:00 00:00:04:00\n"
         "* FROM CLIP NAME: a.mov\n"
         "* TO CLIP NAME: b.mov\n",
         [](const Project& p, const auto& diagnostics) {
             // Event 2 has two lines: a cut of no length for the outgoing side, which makes no
             // clip, and the dissolve, which becomes the second clip.
             const auto* v1 = trackNamed(p.sequences.front().tracks, "V1");
             ASSERT_NE(v1, nullptr);
             ASSERT_EQ(v1->clips.size(), 2u);
             // Both events name the reel AX, so the reel cannot tell the media apart. The clip
             // names do: the dissolve takes its medium from the TO line and not from the FROM
             // line, which repeats the outgoing clip.
             EXPECT_NE(v1->clips[0].sourceAssetID, v1->clips[1].sourceAssetID);
             std::vector<std::string> names;
             for (const auto& item : p.bin.items) names.push_back(item.name);
             EXPECT_EQ(names, (std::vector<std::string>{"a.mov", "b.mov"}));  // no item for the empty "from" line
             EXPECT_TRUE(mentions(diagnostics, "1 transition"));
         }},
        {"BL line with record out 00:00:00:00 is skipped, the rest imports", true,
         "TITLE: B\n001  BL       V     C        00:00:00:00 00:00:00:00 00:01:00:00 00:00:00:00\n"
         "002  REEL1    V     C        00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00\n",
         [](const Project& p, const auto& diagnostics) {
             EXPECT_EQ(onlyVideoClip(p).duration(), Rational(1, 1));
             EXPECT_TRUE(mentions(diagnostics, "line 2: event skipped: the record out lies before the record in"));
         }},
        {"frame field 26 at 24 fps is skipped, the rest imports", true,
         "TITLE: F\n001  REEL1    V     C        00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00\n"
         "* FROM CLIP NAME: picture.mov\n"
         "002  SOUND    A     C        00:00:01:26 00:00:02:00 00:00:01:00 00:00:02:00\n"
         "M2   SOUND          048.0                00:00:01:26\n"
         "* FROM CLIP NAME: sound.wav\n",
         [](const Project& p, const auto& diagnostics) {
             // What follows the skipped event is not taken for the event before it.
             EXPECT_EQ(onlyVideoClip(p).duration(), Rational(1, 1));
             // If the motion line of the skipped event were applied to the first one, the speed
             // here would be 48 / 24 = 2.
             EXPECT_EQ(onlyVideoClip(p).speed, Rational(1, 1));
             // The skipped event leaves neither a bin item nor an audio track behind.
             ASSERT_EQ(p.bin.items.size(), 1u);
             EXPECT_EQ(p.bin.items.front().name, "picture.mov");
             EXPECT_EQ(p.sequences.front().tracks.size(), 1u);
             EXPECT_TRUE(mentions(diagnostics, "line 4: event skipped: source in"));
         }},
        {"conform rate: as long as its duration", false,
         fcpxmlSpine(
             R"(<asset-clip ref="r2" offset="0s" start="0s" duration="1s"><conform-rate srcFrameRate="25"/></asset-clip>
<asset-clip ref="r3" offset="1s" start="0s" duration="1s"/>)"),
         [](const Project& p, const auto&) {
             // Media at 25 fps is played frame for frame at 24 fps, so it runs at 24/25 and uses
             // 24/25 s of source in 1 s. The next clip starts at 1 s, so a clip made longer by its
             // slower speed would overlap it.
             const auto* v1 = trackNamed(p.sequences.front().tracks, "V1");
             ASSERT_NE(v1, nullptr);
             ASSERT_EQ(v1->clips.size(), 2u);
             EXPECT_EQ(v1->clips[0].duration(), Rational(1, 1));
             EXPECT_EQ(v1->clips[0].speed, Rational(24, 25));
             EXPECT_FALSE(overlapsOnSomeTrack(p.sequences.front().tracks));
         }},
        {"time map: as long as its duration", false,
         fcpxmlSpine(R"(<asset-clip ref="r3" offset="0s" start="0s" duration="28s"><timeMap>
<timept time="0s" value="0s" interp="smooth2"/><timept time="28s" value="65s" interp="smooth2"/></timeMap></asset-clip>
<asset-clip ref="r3" offset="28s" start="0s" duration="2s"/>)"),
         [](const Project& p, const auto&) {
             // The map takes 65 s of source through 28 s of timeline, which is speed 65/28. The
             // length stays 28 s; with the 65 s of source as its length, the clip would run into
             // the one at 28 s.
             const auto* v1 = trackNamed(p.sequences.front().tracks, "V1");
             ASSERT_NE(v1, nullptr);
             ASSERT_EQ(v1->clips.size(), 2u);
             EXPECT_EQ(v1->clips[0].duration(), Rational(28, 1));
             EXPECT_EQ(v1->clips[0].speed, Rational(65, 28));
             EXPECT_FALSE(overlapsOnSomeTrack(p.sequences.front().tracks));
         }},
        {"per-channel audio components are one clip", false,
         fcpxmlSpine(R"(<clip name="C" offset="0s" duration="4s"><video ref="r3" offset="0s" duration="4s">
<audio ref="r3" lane="-1" offset="0s" duration="4s" srcCh="1"/>
<audio ref="r3" lane="-2" offset="0s" duration="4s" srcCh="2"/>
<audio ref="r3" lane="-3" offset="0s" duration="4s" srcCh="3, 4"/>
</video></clip>)"),
         [](const Project& p, const auto&) {
             // The three audio elements share asset and time and differ in lane and channels. They
             // are one sound split into channels, so one clip must remain instead of three tracks.
             std::size_t audioClips = 0;
             for (const auto& track : p.sequences.front().tracks)
                 if (track.trackType == TrackType::audio) audioClips += track.clips.size();
             EXPECT_EQ(audioClips, 1u);
             EXPECT_EQ(onlyVideoClip(p).duration(), Rational(4, 1));
         }},
        {"layers inside a clip keep their order above it, shown within the clip", false,
         fcpxmlSpine(R"(<clip name="C" offset="0s" duration="4s"><video ref="r3" offset="0s" duration="4s">
<video ref="r2" lane="1" offset="1s" start="10s" duration="2s"/>
<video ref="r2" lane="2" offset="0s" start="20s" duration="6s"/>
</video></clip>
<asset-clip ref="r3" offset="4s" start="0s" duration="2s"/>)"),
         [](const Project& p, const auto&) {
             // Lanes 1 and 2 inside the clip become V2 and V3 above it. The first layer fits,
             // covering 1 to 3 s; the second asks for 6 s but its clip lasts 4 s.
             const auto& tracks = p.sequences.front().tracks;
             ASSERT_EQ(tracks.size(), 3u);
             const auto* v2 = trackNamed(tracks, "V2");
             const auto* v3 = trackNamed(tracks, "V3");
             ASSERT_TRUE(v2 && v3);
             ASSERT_EQ(v2->clips.size(), 1u);
             ASSERT_EQ(v3->clips.size(), 1u);
             EXPECT_EQ(v2->clips[0].startTime, Rational(1, 1));
             EXPECT_EQ(v2->clips[0].sourceIn, Rational(10, 1));
             EXPECT_EQ(v2->clips[0].duration(), Rational(2, 1));
             EXPECT_EQ(v3->clips[0].startTime, Rational(0, 1));
             EXPECT_EQ(v3->clips[0].duration(), Rational(4, 1));  // cut where its clip ends
             EXPECT_NE(v2->clips[0].sourceAssetID, trackNamed(tracks, "V1")->clips[0].sourceAssetID);
         }},
        {"markers of the timeline's items at their timeline positions", false,
         fcpxmlSpine(R"(<asset-clip ref="r3" offset="10s" start="5s" duration="4s">
<marker start="6s" duration="1/24s" value="Look" note="too dark"/>
<marker start="7s" duration="1/24s" value="Fix" completed="0"/>
<chapter-marker start="8s" duration="1/24s" value="Part 2" posterOffset="0s"/>
<marker start="20s" duration="1/24s" value="Hidden"/>
</asset-clip>)"),
         [](const Project& p, const auto& diagnostics) {
             // A marker's start counts on its clip's source time, so its place is the clip's
             // offset plus the distance from the clip's start: 10 + (6 - 5) = 11 s and 10 + (8 -
             // 5) = 13 s. The one at 20 s would fall at 25 s, past the clip's end at 14 s, so
             // three of the four remain.
             const auto& markers = p.sequences.front().markers;
             ASSERT_EQ(markers.size(), 3u);
             using Color = ProjectModel::Marker::MarkerColor;
             EXPECT_EQ(markers[0].name, "Look");
             EXPECT_EQ(markers[0].time, Rational(11, 1));
             EXPECT_EQ(markers[0].color, Color::blue);
             EXPECT_EQ(markers[0].notes, "too dark");
             // A completed attribute, even with the value 0, makes a marker a to-do item, shown in
             // red; plain markers are blue and chapter markers orange.
             EXPECT_EQ(markers[1].color, Color::red);
             EXPECT_EQ(markers[2].name, "Part 2");
             EXPECT_EQ(markers[2].time, Rational(13, 1));
             EXPECT_EQ(markers[2].color, Color::orange);
             EXPECT_TRUE(mentions(diagnostics, "1 marker not imported"));  // beyond its clip's end
         }},
        {"connected clips of different parents on one lane go to the next free track", false,
         fcpxmlSpine(R"(<asset-clip ref="r3" offset="0s" start="0s" duration="4s">
<asset-clip ref="r2" lane="1" offset="2s" start="0s" duration="3s"/></asset-clip>
<asset-clip ref="r3" offset="4s" start="0s" duration="4s">
<asset-clip ref="r2" lane="1" offset="0s" start="0s" duration="2s"/></asset-clip>)"),
         [](const Project& p, const auto&) {
             // The first connected clip covers 2 to 5 s and the second, placed through its parent
             // at 4 s, covers 4 to 6 s. Both ask for lane 1 and collide from 4 to 5 s, so the
             // second moves up to V3.
             const auto& tracks = p.sequences.front().tracks;
             EXPECT_FALSE(overlapsOnSomeTrack(tracks));
             EXPECT_EQ(tracks.size(), 3u);
             EXPECT_NE(trackNamed(tracks, "V3"), nullptr);
         }},
        {"dropped content is counted", false,
         fcpxmlSpine(
             R"(<asset-clip ref="r3" offset="0s" start="0s" duration="4s"><marker start="1s" duration="1/24s" value="m"/></asset-clip>
<transition name="Cross Dissolve" offset="3s" duration="1s"/>
<title name="T" offset="4s" duration="1s"/>)"),
         [](const Project& p, const auto& diagnostics) {
             EXPECT_FALSE(mentions(diagnostics, "marker"));  // a clip's marker is the timeline's
             EXPECT_EQ(p.sequences.front().markers.size(), 1u);
             // Transitions and titles have no clip in the result, so each kind is reported with
             // its count.
             EXPECT_TRUE(mentions(diagnostics, "1 transition not imported"));
             EXPECT_TRUE(mentions(diagnostics, "1 title not imported"));
         }},
        {"file URL of Latin-1 bytes becomes text", false, std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<fcpxml version="1.11"><resources><format id="r1" frameDuration="1/24s"/>
<asset id="r2" name="c.mov" src="file:///media/caf%E9.mov" hasVideo="1"/></resources>
<library><event name="E"><project name="P"><sequence format="r1"><spine>
<asset-clip ref="r2" offset="0s" duration="1s"/></spine></sequence></project></event></library></fcpxml>)"),
         [](const Project& p, const auto&) {
             // The URL's %E9 decodes to a single byte that is not valid UTF-8. It is read as
             // Latin-1, where it is an e with an acute accent, and is stored as the two UTF-8
             // bytes C3 A9.
             ASSERT_EQ(p.bin.items.size(), 1u);
             EXPECT_TRUE(Platform::Core::isValidUtf8(p.bin.items.front().originalPath));
             EXPECT_EQ(p.bin.items.front().originalPath, "/media/caf\xC3\xA9.mov");
         }},
    };
}

// The trace puts the case's name on each failure, and an exception is recorded as a failure of its
// case, so one refused document does not hide the results of the others.
TEST(OtherEditorsFiles, EachDefectsFixtureImportsAsTheFileMeansIt) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        try {
            if (c.isEDL) {
                // The edit lists here state no frame rate, so it is handed to the reader; an
                // FCPXML document brings its own in the sequence's format.
                const auto document = EDLImporter(Rational(24, 1)).parse(c.text);
                c.check(document.toProject(), document.diagnosticLines());
            } else {
                const auto imported = FCPXMLImporter().parse(c.text);
                c.check(imported.toProject(), imported.diagnostics);
            }
        } catch (const std::exception& error) {
            ADD_FAILURE() << "refused: " << error.what();
        }
    }
}

// Skipping has a limit: the same black line that is passed over when a good event follows is the
// only event here, and parse throws instead of returning an empty list.
TEST(OtherEditorsFiles, AListWithNoReadableEventIsStillRefused) {
    EXPECT_THROW(EDLImporter(Rational(24, 1))
                     .parse("TITLE: X\n001  BL       V     C        00:00:00:00 00:00:00:00 00:01:00:00 00:00:00:00\n"),
                 EDLImportError);
}

// Unlike the empty edit list above, this is not an error: the document is read, has no tracks, and
// a diagnostic tells the user why nothing appears.
TEST(OtherEditorsFiles, ADocumentWithoutAProjectSaysSo) {
    const auto imported = FCPXMLImporter().parse(
        R"(<?xml version="1.0"?><fcpxml version="1.11"><resources><format id="r1"/></resources></fcpxml>)");
    EXPECT_TRUE(imported.tracks.empty());
    EXPECT_TRUE(mentions(imported.diagnostics, "no project"));
}

}  // namespace
