// Releasing the engine while its work is in flight — the program player composing and playing its sound, the
// pre-renderer filling the frame cache, a rebuild building, the scopes analysing — stops that work or leaves it
// holding what it uses: nothing runs on into what the engine freed. A teardown race shows only now and then,
// so each moment of release is tried several times (the sanitizer builds catch what a plain build would not).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "EngineFixture.h"
#include "MediaManager/AssetImporter.h"
#include "MediaManager/ImportedAsset.h"
#include "OrvantaAPI/Facades/RenderConfigAPI.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "Platform/Core/RunLoopTasks.h"
#include "Platform/Media/Player.h"
#include "Platform/Media/VideoOutput.h"
#include "ProjectModel/Project.h"
#include "RenderEngine/Scopes/ScopeDataProvider.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"

namespace {

using namespace OrvantaAPITesting;
using namespace std::chrono_literals;
using CoreMediaPlus::Rational;

// The moment the engine is released at.
enum class Moment {
    playStarted,      // play asked for, no picture yet
    picturesShown,    // the player and the pre-renderer composing
    rebuildUnderway,  // an edit's rebuild building while the old player plays
};

class EngineTeardownTest : public EngineTest {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<TestSupport::TempDir>("orvanta-engine-teardown");
        file = TestSupport::makeIndexedVideo(*folder / "clip.mp4", {.width = 160,
                                                                    .height = 90,
                                                                    .seconds = 4.0,
                                                                    .withAudio = true,
                                                                    .extraOutputArguments = {"-preset", "ultrafast"}});
        records = Platform::Core::syncWait(MediaManager::AssetImporter().importAssets({file}));
    }
    static void TearDownTestSuite() { folder.reset(); }

    // An engine playing the clip, on a small picture, released at `moment`.
    void playAndRelease(Moment moment) {
        engine = makeEngine();
        engine->registerImportedAssets(records);
        auto project = engine->project();
        project.settings.videoParams.width = 320;
        project.settings.videoParams.height = 180;
        engine->setProject(project);
        auto& timeline = OrvantaAPI::liveTimeline(*engine);
        const auto video = timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
        const auto sound = timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::audio);
        const auto clip =
            timeline.requestAddClip(records.at(0).id, *video, Rational(0, 1), Rational(0, 1), Rational(4, 1));
        timeline.requestAddClip(records.at(0).id, *sound, Rational(0, 1), Rational(0, 1), Rational(4, 1));
        Platform::Core::runUntilComplete(loop, engine->rebuildPlaybackComposition());
        // The rebuilds the edits above scheduled end first: the output goes on the item that stays.
        ASSERT_TRUE(loop.runUntil([&] { return !engine->playbackRebuildPending(); }, 2min));
        ASSERT_TRUE(engine->transport().currentPlayer());

        // A viewer's output, feeding the scopes as the program viewer does.
        const auto item = engine->transport().currentPlayer()->mediaPlayer()->currentItem();
        auto output = std::make_shared<Platform::Media::VideoOutput>(
            Platform::Media::VideoOutputSettings{.pixelFormat = Platform::Media::PixelFormat::bgra8});
        item->addOutput(output);
        engine->renderConfig().startBackgroundRendering();
        engine->transport().play();

        if (moment != Moment::playStarted) {
            ASSERT_TRUE(loop.runUntil([&] { return output->latestFrame().has_value(); }, 2min));
            engine->scopeDataProvider().submitFrame(*output->latestFrame());
        }
        if (moment == Moment::rebuildUnderway) {
            const auto before = engine->playbackRebuildCount();
            timeline.clip(*clip)->setStartTime(Rational(1, 5));
            ASSERT_TRUE(loop.runUntil([&] { return engine->playbackRebuildPending(); }, 2min));
            EXPECT_EQ(engine->playbackRebuildCount(), before);
        }
        engine.reset();
        loop.runUntilIdle();
    }

    static inline std::unique_ptr<TestSupport::TempDir> folder;
    static inline std::filesystem::path file;
    static inline std::vector<MediaManager::ImportedAsset> records;
};

TEST_F(EngineTeardownTest, ReleasingTheEngineWhileItRendersAndPlaysEndsItsWorkFirst) {
    constexpr int rounds = 3;
    for (const Moment moment : {Moment::playStarted, Moment::picturesShown, Moment::rebuildUnderway}) {
        for (int round = 0; round < rounds; ++round) {
            SCOPED_TRACE(testing::Message() << "moment " << static_cast<int>(moment) << ", round " << round);
            playAndRelease(moment);
            if (HasFatalFailure()) return;
        }
    }
}

}  // namespace
