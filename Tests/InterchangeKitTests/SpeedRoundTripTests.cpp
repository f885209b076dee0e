// Our own timeline written and read back: clips at speeds 0.5, 1 and 2 (and a freeze and a reverse
// clip), a disabled clip on V2 and two audio tracks keep their starts, lengths, speeds, enabled flags
// and track order through FCPXML, and the picture track's clips keep theirs through an EDL.
#include <gtest/gtest.h>

#include <chrono>

#include "InterchangeKit/EDLExporter.h"
#include "InterchangeKit/EDLImporter.h"
#include "InterchangeKit/FCPXMLExporter.h"
#include "InterchangeKit/FCPXMLImporter.h"
#include "InterchangeKit/RetimedClip.h"

namespace {

using namespace InterchangeKit;
using CoreMediaPlus::Rational;
using CoreMediaPlus::TrackType;
using Platform::Core::Uuid;
using ProjectModel::ClipData;

// Builds one small timeline in memory, writes it out as FCPXML or EDL text, parses that text and
// compares the resulting project with the timeline it came from. The clips and the media bin are
// tied together by the three ids declared here, which are random on each run, so expected text has
// to be built from them. They must stay above the bin, since globals in one source file are
// initialised from top to bottom. All times are exact rationals, so the comparisons need no
// tolerance.
const Uuid assetA = Uuid::random(), assetB = Uuid::random(), sound = Uuid::random();

// Here `length` is time on the timeline, not in the source: 2 s at speed 1/2 uses 1 s of media,
// and 1 s at speed 2 uses 2 s. The result is dereferenced at once, so pass only values for which
// retimedClip yields a clip.
ClipData clipAt(Uuid asset, Rational start, Rational length, Rational firstSource, Rational speed,
                bool enabled = true) {
    return *retimedClip(asset, start, length, firstSource, speed, enabled);
}

ProjectModel::Sequence ourTimeline(bool withFreezeAndReverse) {
    // The clips sit end to end, at 0-2, 2-5 and 5-6 s, and the optional pair below carries on from
    // there to 9 s. Keep new clips contiguous and on whole seconds, which are whole frames at 24
    // and 25 fps.
    std::vector<ClipData> v1{clipAt(assetA, Rational(0, 1), Rational(2, 1), Rational(10, 1), Rational(1, 2)),
                             clipAt(assetB, Rational(2, 1), Rational(3, 1), Rational(1, 1), Rational(1, 1)),
                             clipAt(assetA, Rational(5, 1), Rational(1, 1), Rational(20, 1), Rational(2, 1))};
    if (withFreezeAndReverse) {
        // Speed zero holds the picture at source second 4 for 1 s.
        v1.push_back(clipAt(assetB, Rational(6, 1), Rational(1, 1), Rational(4, 1), Rational::zero()));
        // A negative speed counts down from the first source time: 2 s at -1 runs from 30 s back
        // to 28 s.
        v1.push_back(clipAt(assetB, Rational(7, 1), Rational(2, 1), Rational(30, 1), Rational(-1, 1)));
    }
    std::vector<ProjectModel::TrackData> tracks;
    // V1 has to be the first track, because the EDL test takes `tracks.front()` as the one it
    // expects back.
    tracks.emplace_back(Uuid::random(), "V1", TrackType::video, v1, false, false);
    // This clip covers 1-2 s, on top of V1's first clip, so the two can't be merged into one track
    // without a collision.
    tracks.emplace_back(
        Uuid::random(), "V2", TrackType::video,
        std::vector<ClipData>{clipAt(assetB, Rational(1, 1), Rational(1, 1), Rational(0, 1), Rational(1, 1), false)},
        false, false);
    tracks.emplace_back(
        Uuid::random(), "A1", TrackType::audio,
        std::vector<ClipData>{clipAt(sound, Rational(0, 1), Rational(4, 1), Rational(0, 1), Rational(1, 1))}, false,
        false);
    tracks.emplace_back(
        Uuid::random(), "A2", TrackType::audio,
        std::vector<ClipData>{clipAt(sound, Rational(4, 1), Rational(1, 1), Rational(0, 1), Rational(1, 1), false)},
        true, false);
    return ProjectModel::Sequence(Uuid::random(), "Ours", std::move(tracks), {});
}

// The id doubles as the file name under /media/, which lets a test predict the `src` URL. Which of
// the two parameter sets is filled in decides the hasVideo and hasAudio values expected in the
// FCPXML.
ProjectModel::BinItemData item(Uuid id, std::string name, bool video, bool audio) {
    ProjectModel::BinItemData data(id, std::move(name), "", "/media/" + id.string(), std::chrono::system_clock::now());
    if (video) data.videoParams = ProjectModel::ProjectSettings::defaultHD().videoParams;
    if (audio) data.audioParams = ProjectModel::ProjectSettings::defaultHD().audioParams;
    return data;
}

const ProjectModel::MediaBinModel bin("Media",
                                      {item(assetA, "a.mov", true, true), item(assetB, "b.mov", true, false),
                                       item(sound, "sound.wav", false, true)},
                                      {});

/// What must survive, per clip: start, length, speed, enabled, first source time.
void expectSameClips(const std::vector<ClipData>& written, const std::vector<ClipData>& read) {
    // A failed ASSERT leaves only this helper, which keeps the loop from indexing past the shorter
    // list; the calling test carries on.
    ASSERT_EQ(written.size(), read.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE("clip " + std::to_string(i));
        EXPECT_EQ(read[i].startTime, written[i].startTime);
        EXPECT_EQ(read[i].duration(), written[i].duration());
        EXPECT_EQ(read[i].speed, written[i].speed);
        EXPECT_EQ(read[i].isEnabled, written[i].isEnabled);
        EXPECT_EQ(firstSourceTime(read[i]), firstSourceTime(written[i]));
    }
}

TEST(SpeedRoundTrip, FCPXMLKeepsSpeedsLengthsEnabledFlagsAndTrackOrder) {
    const auto sequence = ourTimeline(true);
    const auto& hd = ProjectModel::ProjectSettings::defaultHD();
    const std::string text = FCPXMLExporter().exportSequence(
        sequence, ProjectModel::ProjectSettings(hd.videoParams, hd.audioParams, Rational(24, 1)), bin);
    const auto project = FCPXMLImporter().parse(text).toProject();
    // The timeline keeps each kind of track in its own order.
    for (const auto type : {TrackType::video, TrackType::audio}) {
        // Video and audio are compared separately, so a different interleaving of the two kinds
        // passes while a swap within one kind fails. The pointers refer into `sequence` and
        // `project`, which both outlive them.
        const auto ofType = [type](const std::vector<ProjectModel::TrackData>& all) {
            std::vector<const ProjectModel::TrackData*> tracks;
            for (const auto& track : all)
                if (track.trackType == type) tracks.push_back(&track);
            return tracks;
        };
        const auto written = ofType(sequence.tracks), read = ofType(project.sequences.front().tracks);
        ASSERT_EQ(read.size(), written.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            SCOPED_TRACE(written[i]->name);
            EXPECT_EQ(read[i]->name, written[i]->name);
            expectSameClips(written[i]->clips, read[i]->clips);
        }
    }
}

TEST(SpeedRoundTrip, FCPXMLSaysWhatEachAssetHoldsAndKeepsTheStartTimecode) {
    FCPXMLExporter exporter;
    // One hour is not a whole number of frames at 30000/1001 (about 107892.1), so expecting
    // exactly 3600 s back also shows that the start isn't rounded to a frame.
    exporter.timecodeStart = Rational(3600, 1);
    exporter.dropFrameTimecode = true;
    const auto& hd = ProjectModel::ProjectSettings::defaultHD();
    const std::string text = exporter.exportSequence(
        ourTimeline(false), ProjectModel::ProjectSettings(hd.videoParams, hd.audioParams, Rational(30000, 1001)), bin);
    // These searches match literal text, so attribute order and spacing count as well as the
    // values.
    EXPECT_NE(text.find("name=\"b.mov\" src=\"file:///media/" + assetB.string() +
                        "\" start=\"0s\" hasVideo=\"1\" hasAudio=\"0\""),
              std::string::npos);
    EXPECT_NE(text.find("name=\"sound.wav\" src=\"file:///media/" + sound.string() +
                        "\" start=\"0s\" hasVideo=\"0\" hasAudio=\"1\""),
              std::string::npos);
    EXPECT_NE(text.find("tcStart=\"3600s\" tcFormat=\"DF\""), std::string::npos);
    const auto imported = FCPXMLImporter().parse(text);
    EXPECT_EQ(imported.timecodeStart, Rational(3600, 1));
    EXPECT_TRUE(imported.dropFrame);
}

TEST(SpeedRoundTrip, EDLKeepsThePictureTracksSpeedsAndLengths) {
    {
        // Rates whose frames fall on these whole seconds, so the timecodes are exact.
        for (const Rational rate : {Rational(24, 1), Rational(25, 1)}) {
            SCOPED_TRACE(rate.description());
            const bool dropFrame = false;
            const auto sequence = ourTimeline(true);
            const std::string text = EDLExporter(rate, dropFrame).exportSequence(sequence, "Ours", bin);
            // The importer is given the exporter's rate, as timecodes count frames: the 2 s clip
            // at half speed lasts 48 frames at 24 fps but 50 at 25 fps.
            const auto document = EDLImporter(rate).parse(text);
            EXPECT_EQ(document.diagnostics.size(), 0u) << text;
            const auto project = document.toProject();
            const auto& tracks = project.sequences.front().tracks;
            ASSERT_FALSE(tracks.empty());
            EXPECT_EQ(tracks.front().name, "V1");
            // A copy, so that the flags can be changed while `sequence` stays as it was exported.
            auto written = sequence.tracks.front().clips;
            for (auto& clip : written) clip.isEnabled = true;  // a list has no disabled events
            expectSameClips(written, tracks.front().clips);
        }
    }
}

}  // namespace
