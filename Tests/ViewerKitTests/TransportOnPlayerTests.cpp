// The transport and the shuttle over the real media player, on a clip made for the test.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/RunLoopTasks.h"
#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/Player.h"
#include "Platform/Media/PlayerItem.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"
#include "ViewerKit/JKLShuttleController.h"
#include "ViewerKit/TransportController.h"

using CoreMediaPlus::Rational;
using namespace std::chrono_literals;
using ViewerKit::TransportState;

namespace {

class TransportOnPlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<TestSupport::TempDir>("orvanta-transport");
        clip = TestSupport::makeIndexedVideo(*folder / "clip.mp4",
                                             {.width = 160,
                                              .height = 120,
                                              .frameRate = "25",
                                              .seconds = 6.0,
                                              .extraOutputArguments = {"-preset", "ultrafast", "-g", "25"}});
    }
    static void TearDownTestSuite() { folder.reset(); }

    void SetUp() override {
        auto item = std::make_shared<Platform::Media::PlayerItem>(std::make_shared<Platform::Media::MediaAsset>(clip));
        // One decoding thread inside FFmpeg: its own frame threads are invisible to ThreadSanitizer and
        // report false races, and this suite is about the transport, not decoding speed.
        player = std::make_shared<Platform::Media::Player>(item, Platform::Media::PlayerOptions{.decoderThreads = 1});
        transport->setPlayer(player);
    }
    void TearDown() override {
        transport->setPlayer(std::shared_ptr<ViewerKit::PlaybackTarget>());
        player.reset();
        loop.runUntilIdle();
    }

    static inline std::unique_ptr<TestSupport::TempDir> folder;
    static inline std::filesystem::path clip;

    Platform::Core::RunLoop loop;
    Platform::Core::MainExecutorScope mainScope{loop};
    std::shared_ptr<ViewerKit::TransportController> transport = std::make_shared<ViewerKit::TransportController>();
    std::shared_ptr<Platform::Media::Player> player;
};

}  // namespace

TEST_F(TransportOnPlayerTest, LLLThenJShuttlesAtOneTwoFourThenReverseAndKPausesInPlace) {
    ViewerKit::JKLShuttleController shuttle(transport);
    Platform::Core::runUntilComplete(loop, transport->seek(Rational(2, 1)));

    // After each key, waits for the player's ticks to move the playhead the way the key sends it (forwards a
    // quarter of a second, or back at all): the ticks come at the player's pace, however busy the machine.
    std::vector<double> rates;
    Rational beforeReverse;
    for (char key : std::string("LLLJ")) {
        const Rational before = transport->currentTime();
        if (key == 'L') {
            shuttle.pressL();
        } else {
            beforeReverse = before;
            shuttle.pressJ();
        }
        rates.push_back(player->rate());
        EXPECT_EQ(transport->transportState(), TransportState::shuttling(shuttle.currentSpeed()));
        const bool forwards = key == 'L';
        const Rational forwardsTo = before + Rational(1, 4);
        EXPECT_TRUE(loop.runUntil(
            [&] { return forwards ? transport->currentTime() >= forwardsTo : transport->currentTime() < before; }, 20s))
            << "the observer ticks moved the playhead at rate " << player->rate();
    }
    EXPECT_EQ(rates, (std::vector<double>{1, 2, 4, -1}));
    const Rational whileShuttling = transport->currentTime();
    EXPECT_GT(whileShuttling, Rational(2, 1)) << "forwards at 1, 2 and 4 took it further than back at 1";

    shuttle.pressK();
    EXPECT_EQ(player->rate(), 0);
    // The tick the player sends when it stops brings the playhead to where the player paused.
    EXPECT_TRUE(loop.runUntil([&] { return transport->currentTime() == Rational(player->currentTime()); }, 20s));
    EXPECT_EQ(transport->transportState(), TransportState::paused());
    const Rational kept = transport->currentTime();
    EXPECT_GT(kept, Rational(2, 1));
    EXPECT_LT(kept, beforeReverse) << "paused where the reverse shuttle had brought it";
    loop.runFor(100ms);  // a tick that should not come
    EXPECT_EQ(transport->currentTime(), kept) << "paused, the time holds";
}

TEST_F(TransportOnPlayerTest, HeldFrameStepsAdvanceOneFrameEach) {
    // Completions come in request order, so once a seek to the step origin has ended, so have the steps.
    const auto settle = [&] { Platform::Core::runUntilComplete(loop, transport->seek(transport->stepOrigin())); };
    for (int i = 0; i < 3; ++i) transport->stepForward(1, Rational(25, 1));
    EXPECT_EQ(transport->stepOrigin(), Rational(3, 25));
    settle();
    EXPECT_EQ(transport->currentTime(), Rational(3, 25));
    EXPECT_EQ(Rational(player->currentTime()), Rational(3, 25));

    transport->stepBackward(5, Rational(25, 1));
    settle();
    EXPECT_EQ(transport->currentTime(), Rational(0, 1));
}

TEST_F(TransportOnPlayerTest, ReleasingThePlayerMidSeekEndsTheSeek) {
    bool ended = false;
    Platform::Core::spawn(loop, [](ViewerKit::TransportController& t, bool& done) -> Platform::Core::Task<> {
        co_await t.seek(Rational(4, 1));
        done = true;
    }(*transport, ended));
    loop.runUntil([&] { return transport->stepOrigin() == Rational(4, 1); });
    transport->setPlayer(std::shared_ptr<ViewerKit::PlaybackTarget>());
    player.reset();  // its pending completion is dropped or delivered; either way the seek ends
    EXPECT_TRUE(loop.runUntil([&] { return ended; }, 20s));
}
