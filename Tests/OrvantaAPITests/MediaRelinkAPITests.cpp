// Relinking through the engine: a moved file is found again under its asset's id and the program player
// reads it from its new place.
#include <gtest/gtest.h>

#include <chrono>

#include "EngineFixture.h"
#include "MediaManager/AssetImporter.h"
#include "OrvantaAPI/Facades/MediaRelinkAPI.h"
#include "OrvantaAPI/Facades/TrackAPI.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "Platform/Core/RunLoopTasks.h"
#include "Platform/Media/Player.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"

namespace {

using namespace OrvantaAPITesting;
using CoreMediaPlus::Rational;
namespace fs = std::filesystem;

// Renames a clip's file on disk while the engine has it on the timeline, then relinks the asset by
// folder search. The asset record and the composition being played must both take the new path.
// The fixture's helper reads that path from the player, and the test polls it while running the
// main loop.
class MediaRelinkAPITest : public EngineTest {
protected:
    // Gives an empty path while there is no player or no segment with an asset, so a poll simply
    // keeps waiting.
    fs::path firstFileThePlayerReads() {
        const auto player = engine->transport().currentPlayer();
        if (!player) return {};
        for (const auto& track : player->mediaPlayer()->currentItem()->composition()->tracks())
            for (const auto& segment : track.segments)
                if (segment.asset) return segment.asset->path();
        return {};
    }
};

TEST_F(MediaRelinkAPITest, AMovedFileIsFoundAgainUnderItsIdAndPlays) {
    TestSupport::TempDir dir;
    fs::create_directories(dir / "shoot");
    const fs::path before =
        TestSupport::makeIndexedVideo(dir / "shoot/clip.mp4", {.width = 160, .height = 120, .seconds = 1.0});
    const auto id = importIntoEngine({before}).front();
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const auto track = timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
    ASSERT_TRUE(timeline.requestAddClip(id, *track, Rational(0, 1), Rational(0, 1), Rational(1, 1)));
    // Waiting for the old path first makes the last wait prove a switch, not a first build.
    ASSERT_TRUE(loop.runUntil([&] { return firstFileThePlayerReads() == before; }, std::chrono::minutes(1)));

    fs::create_directories(dir / "archive/2026");
    fs::create_directories(dir / "archive/decoy/clip.mp4");  // a folder named like the file
    const fs::path after = dir / "archive/2026/clip.mp4";
    fs::rename(before, after);
    auto& relinking = engine->relinking();
    ASSERT_EQ(relinking.offlineAssets().size(), 1u);

    // The folder "elsewhere" is never created: a failed search gives nullopt and leaves the
    // asset's old path in place.
    EXPECT_EQ(Platform::Core::runUntilComplete(loop, relinking.relinkAsset(id, {dir / "elsewhere"})), std::nullopt);
    EXPECT_EQ(engine->importedAsset(id)->url, before);

    // The file lies one level down, in "2026", so the search has to descend and pass over the
    // decoy folder.
    EXPECT_EQ(Platform::Core::runUntilComplete(loop, relinking.relinkAsset(id, {dir / "archive"})), after);
    EXPECT_EQ(engine->importedAsset(id)->url, after);
    // Still one asset: the clip refers to it by id, so a second record would not reach the
    // timeline.
    EXPECT_EQ(engine->allImportedAssets().size(), 1u);
    EXPECT_TRUE(relinking.offlineAssets().empty());
    EXPECT_TRUE(loop.runUntil([&] { return firstFileThePlayerReads() == after; }, std::chrono::minutes(1)));
}

}  // namespace
