// Other editors' lists and documents loaded into the live timeline through the engine: no track shows
// two clips at once, every clip is as long as the range the file records for it, and a load is one
// step of the user's undo history.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "FacadeFixture.h"
#include "InterchangeKit/EDLImporter.h"
#include "InterchangeKit/FCPXMLImporter.h"
#include "OrvantaAPI/Facades/EditingAPI.h"
#include "OrvantaAPI/Facades/InterchangeAPI.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "Platform/Core/RegularFile.h"
#include "Support/SharedEDLRates.h"
#include "Support/TempDir.h"
#include "TimelineKit/TimelineModel.h"

namespace {

namespace fs = std::filesystem;
using namespace OrvantaAPI;
using CoreMediaPlus::Rational;

using Placements = std::set<std::pair<Rational, Rational>>;  // (start, length) as the file records them

// Lists what lies in one folder of the shared test data, sorted because directory iteration has no
// fixed order and the tests should run and report alike everywhere. A missing folder gives an
// empty list, which the callers turn into a skipped test instead of a failure.
std::vector<fs::path> sharedFiles(const std::string& folder) {
    std::vector<fs::path> files;
    const fs::path dir = TestSupport::sharedTestDataDir() / folder;
    if (!fs::is_directory(dir)) return files;
    for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Loads files through the engine and compares the live timeline with placements taken from a
// separate parse of the same file. The comparison goes one way: each clip must have a recorded
// placement, but a placement may lack a clip, as black in a list does.
class InterchangeLoadTests : public OrvantaAPITesting::FacadeTest {
protected:
    /// Every clip of the live timeline lies on its track alone and has one of the recorded placements.
    void expectTimelineShows(const Placements& recorded) {
        const auto& timeline = OrvantaAPI::liveTimeline(*engine);
        std::vector<TimelineKit::Uuid> tracks;
        for (const auto& track : timeline.videoTracks()) tracks.push_back(track->id());
        for (const auto& track : timeline.audioTracks()) tracks.push_back(track->id());
        std::size_t clips = 0;
        for (const auto& track : tracks) {
            const auto onTrack = timeline.clipsOnTrack(track);  // by start
            // Counted track by track for the comparison with the whole timeline below.
            clips += onTrack.size();
            for (std::size_t i = 0; i < onTrack.size(); ++i) {
                const auto& clip = *onTrack[i];
                EXPECT_TRUE(recorded.contains({clip.startTime(), clip.duration()}))
                    << "a clip at " << clip.startTime() << " for " << clip.duration();
                // The clips come in order of start, so comparing neighbours is enough to find an
                // overlap. Clips may touch: one ending at 2 s and the next starting at 2 s pass.
                if (i + 1 < onTrack.size()) {
                    EXPECT_LE(clip.endTime(), onTrack[i + 1]->startTime()) << "overlap at " << clip.startTime();
                }
            }
        }
        // Equal counts show that no clip lies outside the tracks visited.
        EXPECT_EQ(clips, timeline.allClips().size());
        // Without clips the loops above would check nothing and pass.
        EXPECT_GT(clips, 0u);
    }
};

TEST_F(InterchangeLoadTests, EverySharedListLoadsWithoutOverlapsAtItsRecordedLengths) {
    const auto files = sharedFiles("edl");
    if (files.empty()) GTEST_SKIP() << "no shared EDL files under " << TestSupport::sharedTestDataDir();
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const Rational rate = TestSupport::sharedEDLRate(file.filename().string());
        // The rational holds frames per second, so seconds() here merely turns it into the double
        // the facade takes.
        const double fps = rate.seconds();
        const auto document = InterchangeKit::EDLImporter(rate).parse(Platform::Core::readRegularFile(file));
        Placements recorded;
        // Being a set, it keeps one entry for events with the same record range, such as picture
        // and sound of one cut.
        for (const auto& event : document.events) recorded.emplace(event.recordIn, event.recordOut - event.recordIn);
        run(engine->interchange().importEDLFileAndLoad(file, fps));
        expectTimelineShows(recorded);
    }
}

TEST_F(InterchangeLoadTests, EverySharedDocumentLoadsWithoutOverlapsAtItsDurations) {
    const auto files = sharedFiles("fcpxml");
    if (files.empty()) GTEST_SKIP() << "no shared FCPXML files under " << TestSupport::sharedTestDataDir();
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const auto imported = InterchangeKit::FCPXMLImporter().parse(Platform::Core::readRegularFile(file));
        Placements recorded;
        for (const auto& track : imported.tracks)
            for (const auto& clip : track.clips) recorded.emplace(clip.offset, clip.duration);
        run(engine->interchange().importFCPXMLFileAndLoad(file));
        // Skipped only after the load, so such a document must still load without an exception; it
        // just has no clips to compare.
        if (imported.tracks.empty()) continue;  // a document of titles or compound clips only
        expectTimelineShows(recorded);
    }
}

// Starts from a timeline with one 3 s clip, loads a list over it, then steps back and forward once
// to show that a single undo step holds the whole load.
TEST_F(InterchangeLoadTests, AnEDLLoadIsOneUndoStepAndSaysWhatItLeftOut) {
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const auto track = timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
    ASSERT_TRUE(track);
    ASSERT_TRUE(
        timeline.requestAddClip(TimelineKit::Uuid::random(), *track, Rational(0, 1), Rational(0, 1), Rational(3, 1)));
    const auto before = timeline.exportToSequence();

    // The first event plays 2 s of source in 1 s, at 48 frames a second on a 24 fps timeline. The
    // last one has its record out before its record in, so it has no valid length and must be
    // skipped.
    const std::string list =
        "TITLE: Cut\n"
        "001  REEL1    V     C        00:00:01:00 00:00:03:00 00:00:00:00 00:00:01:00\n"
        "M2   REEL1          048.0                00:00:01:00\n"
        "002  REEL2    V     C        00:00:00:00 00:00:01:00 00:00:01:00 00:00:02:00\n"
        "003  BL       V     C        00:00:00:00 00:00:00:00 00:01:00:00 00:00:00:00\n";
    const auto loaded = run(engine->interchange().importEDLAndLoad(list, 24));
    ASSERT_EQ(timeline.videoTracks().size(), 1u);
    ASSERT_EQ(timeline.allClips().size(), 2u);
    // Two events of 1 s end at 2 s; the skipped one, placed at one minute, must not lengthen the
    // timeline.
    EXPECT_EQ(timeline.duration(), Rational(2, 1));
    ASSERT_EQ(loaded.diagnostics.size(), 1u);
    EXPECT_NE(loaded.diagnostics.front().find("line 5: event skipped"), std::string::npos)
        << loaded.diagnostics.front();
    EXPECT_EQ(engine->editing().undoDescription(), "Import EDL");

    ASSERT_TRUE(run(engine->editing().undo()));
    EXPECT_EQ(timeline.videoTracks().size(), 1u);
    EXPECT_EQ(timeline.videoTracks().front()->id(), *track);
    ASSERT_EQ(timeline.allClips().size(), 1u);
    // The id matches the snapshot, so undo brings back the clip itself and not a fresh copy with a
    // new id.
    EXPECT_EQ(timeline.exportToSequence().tracks.front().clips.front().id, before.tracks.front().clips.front().id);
    ASSERT_TRUE(run(engine->editing().redo()));
    EXPECT_EQ(timeline.allClips().size(), 2u);
}

}  // namespace
