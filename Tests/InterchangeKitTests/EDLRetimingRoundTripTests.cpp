// Retimed clips written to an EDL and read back: reverse clips at the common rates (runs that end at the
// source start, in the middle, near zero) show the same source frames again, and a speed the motion
// line can only round comes back exactly from the source range.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "InterchangeKit/EDLExporter.h"
#include "InterchangeKit/EDLImporter.h"
#include "InterchangeKit/RetimedClip.h"

namespace {

using namespace InterchangeKit;
using CoreMediaPlus::Rational;
using CoreMediaPlus::TrackType;
using Platform::Core::Uuid;
using ProjectModel::ClipData;

// Ties the clips built here to the bin item in writeAndRead: both carry this id, so the exporter
// can find the clip's asset in the bin.
const Uuid retimedAsset = Uuid::random();

/// One clip on V1, written at `rate` and read back at `rate`; the list's text and what it gave.
struct ListRoundTrip {
    std::string text;
    EDLDocument document;
    // Clips of the first track of the first sequence. Stays empty when that sequence has no
    // tracks, so callers assert the size before they index.
    std::vector<ClipData> clips;
};

// Puts the clip alone on V1 beside a bin holding its asset, exports it with drop frame off, and
// parses the text at the same rate. A different rate on either side would turn the same timecodes
// into other times. The text and the parsed document are returned too, so a failing expectation
// can print the list that caused it.
ListRoundTrip writeAndRead(const ClipData& clip, const Rational& rate) {
    ProjectModel::Sequence sequence(
        Uuid::random(), "Retimed",
        {ProjectModel::TrackData(Uuid::random(), "V1", TrackType::video, {clip}, false, false)}, {});
    const ProjectModel::MediaBinModel bin(
        "Media",
        {ProjectModel::BinItemData(retimedAsset, "take.mov", "", "/media/take.mov", std::chrono::system_clock::now())},
        {});
    ListRoundTrip trip;
    trip.text = EDLExporter(rate, false).exportSequence(sequence, "Retimed", bin);
    trip.document = EDLImporter(rate).parse(trip.text);
    const auto project = trip.document.toProject();
    if (!project.sequences.front().tracks.empty()) trip.clips = project.sequences.front().tracks.front().clips;
    return trip;
}

TEST(EDLRetimingRoundTrip, ReverseClipsShowTheSameSourceFramesAtEveryCommonRate) {
    struct Run {
        const char* name;
        std::int64_t lastFrame;     ///< the source frame the run ends at (its source in)
        std::int64_t recordFrames;  ///< its length on the timeline
        // Negative for reverse; the size is source frames per record frame.
        Rational speed;
    };
    const Run runs[] = {
        {"ending at the source start", 0, 48, Rational(-1, 1)},
        {"in the middle", 1000, 30, Rational(-2, 1)},
        {"near zero, a speed the motion line rounds", 1, 25, Rational(-26, 25)},
        {"at half speed", 5, 40, Rational(-1, 2)},
    };
    for (const Rational rate :
         {Rational(24000, 1001), Rational(24, 1), Rational(25, 1), Rational(30000, 1001), Rational(50, 1)}) {
        for (const auto& run : runs) {
            SCOPED_TRACE(rate.description() + " fps, " + run.name);
            const Rational frame = Rational(1, 1) / rate;
            const Rational length = Rational(run.recordFrames, 1) * frame;
            // A reverse run starts at its latest source time and descends, so the first time shown
            // is the end frame plus the source length covered. "In the middle" covers 30 · 2 = 60
            // frames and starts at 1060; "near zero" covers 25 · 26/25 = 26 and starts at 27; "at
            // half speed" covers 20 and starts at 25.
            const Rational first = Rational(run.lastFrame, 1) * frame + length * run.speed.abs();
            // Starting 10 frames into the timeline keeps record times apart from source times, so
            // swapping them would show even for the run that ends at zero.
            const auto written = retimedClip(retimedAsset, Rational(10, 1) * frame, length, first, run.speed, true);
            ASSERT_TRUE(written);
            const auto trip = writeAndRead(*written, rate);
            ASSERT_EQ(trip.clips.size(), 1u) << trip.text;
            const auto& read = trip.clips.front();
            EXPECT_EQ(read.startTime, written->startTime);
            EXPECT_EQ(read.duration(), written->duration());
            // Whether −26/25 is rounded depends on the rate: at 25 fps it is exactly −26.0, but at
            // 24 fps it is −24.96, which one decimal can only give as −25.0.
            EXPECT_EQ(read.speed, written->speed) << trip.text;
            EXPECT_EQ(firstSourceTime(read), first) << trip.text;
            EXPECT_EQ(endSourceTime(read), Rational(run.lastFrame, 1) * frame) << trip.text;
            // The streamed front() is evaluated only when the expectation fails, that is when
            // there is at least one diagnostic to take.
            EXPECT_TRUE(trip.document.diagnostics.empty()) << trip.document.diagnosticLines().front();
        }
    }
}

TEST(EDLRetimingRoundTrip, AReverseRunIsWrittenAsTheRangeItShowsFromItsSourceIn) {
    const Rational rate(24, 1);
    // Two seconds from source 2 s back down to 0 at speed −1.
    const auto clip =
        retimedClip(retimedAsset, Rational::zero(), Rational(2, 1), Rational(2, 1), Rational(-1, 1), true);
    ASSERT_TRUE(clip);
    const auto text = writeAndRead(*clip, rate).text;
    // The event gives the source range in ascending order, 0 to 2 s, although the clip plays it
    // backwards. Direction is carried by the sign on the motion line alone: −1 · 24 fps is
    // "-024.0". The timecode closing that line is the source in.
    EXPECT_NE(text.find("001  take     V     C    00:00:00:00 00:00:02:00 00:00:00:00 00:00:02:00\n"
                        "M2   take          -024.0                00:00:00:00\n"),
              std::string::npos)
        << text;
}

TEST(EDLRetimingRoundTrip, ASpeedTheMotionLineRoundsComesBackFromTheSourceRange) {
    // 65 source frames over 71 record frames: "021.97" is written "022.0", which alone reads back as 11/12.
    const Rational rate(24, 1);
    const auto clip =
        retimedClip(retimedAsset, Rational(1, 1), Rational(71, 24), Rational(2, 1), Rational(65, 71), true);
    ASSERT_TRUE(clip);
    const auto trip = writeAndRead(*clip, rate);
    // Confirms that the rounded figure really is in the text, so the exact 65/71 below has to come
    // from the ranges: 65 source frames (48 to 113) over 71 record frames (24 to 95).
    EXPECT_NE(trip.text.find(" 022.0 "), std::string::npos) << trip.text;
    ASSERT_EQ(trip.clips.size(), 1u);
    EXPECT_EQ(trip.clips.front().speed, Rational(65, 71));
    EXPECT_EQ(trip.clips.front().sourceIn, Rational(2, 1));
    EXPECT_EQ(trip.clips.front().duration(), Rational(71, 24));
    EXPECT_TRUE(trip.document.diagnostics.empty()) << trip.document.diagnosticLines().front();
}

TEST(EDLRetimingRoundTrip, AnAssetKeepsTheReelItCameWith) {
    const std::string list =
        "TITLE: Reels\nFCM: NON-DROP FRAME\n\n"
        "001  A027C004_170614_R287 V     C        22:53:16:02 22:53:19:06 00:00:00:00 00:00:03:04\n"
        "* FROM CLIP NAME: 92B-4A\n"
        "002  TAPEA    V     C    01:00:00:00 01:00:01:00 00:00:03:04 00:00:04:04\n"
        "* FROM CLIP NAME: Interview\n"
        "* SOURCE FILE: /elsewhere/Interview.mov\n";
    const auto document = EDLImporter(Rational(24, 1)).parse(list);
    const auto project = document.toProject();
    EDLExporter exporter(Rational(24, 1), false);
    // Hands the reels that were read to the exporter, keyed by asset.
    for (const auto& [asset, reel] : document.reels()) exporter.reelNames.emplace(asset, reel);
    const std::string written = exporter.exportProject(project, "Reels");
    // The reel is longer than the eight-column field and must be written whole. The spacing before
    // the timecodes differs from the input, so this matches the exporter's own layout and not an
    // echo of the list.
    EXPECT_NE(written.find("001  A027C004_170614_R287 V     C    22:53:16:02 22:53:19:06"), std::string::npos)
        << written;
    EXPECT_NE(written.find("002  TAPEA    V     C    01:00:00:00 01:00:01:00 00:00:03:04 00:00:04:04\n"
                           "* FROM CLIP NAME: Interview\n"
                           "* SOURCE FILE: /elsewhere/Interview.mov\n"),
              std::string::npos)
        << written;
    // Read back, every event names the asset it named before.
    const auto again = EDLImporter(Rational(24, 1)).parse(written);
    ASSERT_EQ(again.events.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(EDLDocument::assetID(again.events[i]), EDLDocument::assetID(document.events[i]));
}

}  // namespace
