#include "ViewerKit/TransportController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "TransportTestFixture.h"

using CoreMediaPlus::Rational;
using Platform::Core::MediaTime;
using ViewerKit::TransportController;
using ViewerKit::TransportState;
using ViewerKitTestSupport::FakePlaybackTarget;

namespace {

class TransportControllerTest : public ViewerKitTestSupport::TransportTest {
protected:
    void recordChanges() {
        changeConnection =
            transport->changed().connect([this](TransportController::Property p) { changes.push_back(p); });
    }
    int changesOf(TransportController::Property property) const {
        return static_cast<int>(std::count(changes.begin(), changes.end(), property));
    }

    std::vector<TransportController::Property> changes;
    Platform::Core::ScopedConnection changeConnection;
};

using Property = TransportController::Property;

}  // namespace

TEST_F(TransportControllerTest, ANewControllerIsStoppedAtZeroWithoutAPlayer) {
    EXPECT_EQ(transport->currentTime(), Rational(0, 1));
    EXPECT_EQ(transport->transportState(), TransportState::stopped());
    EXPECT_EQ(transport->currentPlayer(), nullptr);
    EXPECT_FALSE(transport->isPlaying());
    recordPublishedTimes();
    EXPECT_EQ(published, std::vector<Rational>{Rational(0, 1)});
}

TEST_F(TransportControllerTest, OperationsSetTheStateAndDriveTheAttachedPlayer) {
    struct Case {
        const char* name;
        std::function<void(TransportController&)> operation;
        TransportState state;
        bool isPlaying;
        std::vector<std::string> playerCalls;
    };
    const std::vector<Case> cases{
        {"play", [](auto& t) { t.play(); }, TransportState::playing(), true, {"play"}},
        // The seek reaches the player before the play: nothing plays from where the playhead was.
        {"play from",
         [](auto& t) { t.playFrom(Rational(3, 2)); },
         TransportState::playing(),
         true,
         {"exact seek", "play"}},
        {"pause", [](auto& t) { t.pause(); }, TransportState::paused(), false, {"pause"}},
        {"stop", [](auto& t) { t.stop(); }, TransportState::stopped(), false, {"pause", "exact seek"}},
        {"shuttle 2", [](auto& t) { t.shuttle(2); }, TransportState::shuttling(2), false, {"rate 2.000000"}},
        {"shuttle 1", [](auto& t) { t.shuttle(1); }, TransportState::shuttling(1), false, {"rate 1.000000"}},
        {"shuttle -0.5", [](auto& t) { t.shuttle(-0.5); }, TransportState::shuttling(-0.5), false, {"rate -0.500000"}},
    };
    for (const auto& c : cases) {
        for (bool withPlayer : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (withPlayer ? " with a player" : " without a player"));
            TransportController controller;
            auto target = std::make_shared<FakePlaybackTarget>();
            if (withPlayer) controller.setPlayer(target);
            c.operation(controller);
            EXPECT_EQ(controller.transportState(), c.state);
            EXPECT_EQ(controller.isPlaying(), c.isPlaying);
            EXPECT_EQ(target->calls, withPlayer ? c.playerCalls : std::vector<std::string>{});
            // A seek left waiting would hold its task for ever.
            while (!target->pendingSeeks.empty()) target->completeNextSeek(loop);
            loop.runUntilIdle();
        }
    }
}

TEST_F(TransportControllerTest, EveryStateAssignmentIsAnnouncedAndStopAlwaysPublishesZero) {
    transport->setPlayer(player);
    recordPublishedTimes();
    recordChanges();
    transport->pause();
    transport->pause();
    transport->stop();
    transport->stop();
    EXPECT_EQ(changesOf(Property::transportState), 4);
    EXPECT_EQ(changesOf(Property::currentTime), 0);
    EXPECT_EQ(published, (std::vector<Rational>{Rational(0, 1), Rational(0, 1), Rational(0, 1)}));
    ASSERT_EQ(player->pendingSeeks.size(), 2u);
    for (const auto& seek : player->pendingSeeks) EXPECT_EQ(seek.time, MediaTime(0, 1));
    completeAllSeeks(*player);
    EXPECT_EQ(published.size(), 3u) << "a stop's seek landing publishes nothing more";
}

TEST_F(TransportControllerTest, ASeekWithoutAPlayerStoresAndPublishesBeforeItReturns) {
    recordPublishedTimes();
    Platform::Core::runUntilComplete(loop, transport->seek(Rational(5, 1)));
    EXPECT_EQ(transport->currentTime(), Rational(5, 1));
    EXPECT_EQ(published.back(), Rational(5, 1));
}

TEST_F(TransportControllerTest, ASeekEndsWhenThePlayerCompletesAndStoresTheRequestedTime) {
    transport->setPlayer(player);
    recordPublishedTimes();
    bool ended = false;
    Platform::Core::spawn(loop, [](TransportController& t, bool& done) -> Platform::Core::Task<> {
        co_await t.seek(Rational(7, 3));
        done = true;
    }(*transport, ended));
    loop.runUntilIdle();

    ASSERT_EQ(player->pendingSeeks.size(), 1u);
    const auto& request = player->pendingSeeks.front();
    EXPECT_EQ(request.time, MediaTime(7, 3));  // the time's own denominator as the timescale
    EXPECT_EQ(request.toleranceBefore, MediaTime(0, 1));
    EXPECT_EQ(request.toleranceAfter, MediaTime(0, 1));
    EXPECT_FALSE(ended);
    EXPECT_EQ(transport->currentTime(), Rational(0, 1));

    // An interrupted seek (finished false) ends the wait all the same.
    completeAllSeeks(*player, false);
    EXPECT_TRUE(ended);
    EXPECT_EQ(transport->currentTime(), Rational(7, 3));
    EXPECT_EQ(published.back(), Rational(7, 3));
}

TEST_F(TransportControllerTest, FrameStepsSeekByExactFrameDurations) {
    struct Case {
        Rational from;
        bool backward;
        std::int64_t frames;
        Rational rate;
        Rational target;
    };
    const std::vector<Case> cases{
        {Rational(1, 4), true, 10, Rational(24, 1), Rational(0, 1)},  // clamped at zero
        {Rational(1, 48), true, 1, Rational(24, 1), Rational(0, 1)},
        {Rational(1, 2), true, 3, Rational(24, 1), Rational(3, 8)},
        {Rational(0, 1), false, 1, Rational(30000, 1001), Rational(1001, 30000)},
        {Rational(1001, 30000), false, 2, Rational(30000, 1001), Rational(1001, 10000)},
        {Rational(0, 1), false, 1, Rational(24000, 1001), Rational(1001, 24000)},
        {Rational(0, 1), false, -2, Rational(24, 1), Rational(-1, 12)},  // no clamp forward
        {Rational(1, 1), false, 1, Rational(0, 1), Rational::invalid()},
    };
    transport->setPlayer(player);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from.description() + (c.backward ? " back " : " forward ") + std::to_string(c.frames) + " at " +
                     c.rate.description());
        setTimeWithoutPlayer(*transport, c.from);
        if (c.backward) {
            transport->stepBackward(c.frames, c.rate);
        } else {
            transport->stepForward(c.frames, c.rate);
        }
        ASSERT_EQ(player->pendingSeeks.size(), 1u);
        EXPECT_EQ(player->pendingSeeks.front().time, c.target.mediaTime());
        completeAllSeeks(*player);
        EXPECT_EQ(transport->currentTime(), c.target);
    }
}

TEST_F(TransportControllerTest, StepsIssuedBeforeTheSeekEndsStartFromItsTarget) {
    // Holding the step key: each step must advance one more frame, not repeat the same target.
    transport->setPlayer(player);
    for (int i = 0; i < 3; ++i) transport->stepForward(1, Rational(24, 1));
    transport->stepBackward(2, Rational(24, 1));
    EXPECT_EQ(player->exactSeekTimes,
              (std::vector<MediaTime>{MediaTime(1, 24), MediaTime(1, 12), MediaTime(1, 8), MediaTime(1, 24)}));
    EXPECT_EQ(transport->stepOrigin(), Rational(1, 24));

    player->completeNextSeek(loop);
    loop.runUntilIdle();
    EXPECT_EQ(transport->currentTime(), Rational(1, 24));
    EXPECT_EQ(transport->stepOrigin(), Rational(1, 24)) << "the newest seek is still pending";

    completeAllSeeks(*player);
    EXPECT_EQ(transport->currentTime(), Rational(1, 24));
    // With no seek pending, steps start from the playhead, wherever ticks have moved it.
    player->tick(MediaTime(30, 60));
    loop.runUntilIdle();
    transport->stepForward(1, Rational(24, 1));
    EXPECT_EQ(player->exactSeekTimes.back(), MediaTime(13, 24));
    completeAllSeeks(*player);
}

TEST_F(TransportControllerTest, ObserverTicksStoreThePlayersTimeAndPublishEveryTick) {
    transport->setPlayer(player);
    ASSERT_EQ(player->observers.size(), 1u);
    const auto& observer = player->observers.begin()->second;
    EXPECT_EQ(observer.interval, MediaTime(1, 60));
    EXPECT_EQ(observer.executor, &loop);

    recordPublishedTimes();
    recordChanges();
    player->tick(MediaTime(30, 60));
    player->tick(MediaTime(30, 60));
    player->tick(MediaTime::indefinite());
    loop.runUntilIdle();
    EXPECT_EQ(published, (std::vector<Rational>{Rational(0, 1), Rational(1, 2), Rational(1, 2), Rational::invalid()}));
    EXPECT_EQ(changesOf(Property::currentTime), 2);
    EXPECT_EQ(transport->currentTime(), Rational::invalid());
}

TEST_F(TransportControllerTest, AttachingASecondPlayerSilencesTheFirst) {
    recordChanges();
    transport->setPlayer(player);
    auto second = std::make_shared<FakePlaybackTarget>();
    player->tick(MediaTime(1, 1));  // already on its way when the player is replaced
    transport->setPlayer(second);
    EXPECT_TRUE(player->observers.empty());
    EXPECT_EQ(second->observers.size(), 1u);
    EXPECT_EQ(transport->currentPlayer(), second);
    EXPECT_EQ(changesOf(Property::currentPlayer), 2);

    player->tick(MediaTime(2, 1));
    loop.runUntilIdle();
    EXPECT_EQ(transport->currentTime(), Rational(0, 1));
    second->tick(MediaTime(3, 1));
    loop.runUntilIdle();
    EXPECT_EQ(transport->currentTime(), Rational(3, 1));

    // The same player again: its observer is installed afresh, nobody is told of a new player.
    transport->setPlayer(second);
    EXPECT_EQ(second->observers.size(), 1u);
    EXPECT_EQ(changesOf(Property::currentPlayer), 2);
}

TEST_F(TransportControllerTest, StopMakesAPendingSeekStale) {
    transport->setPlayer(player);
    transport->stepForward(24, Rational(24, 1));
    transport->stop();
    EXPECT_EQ(transport->stepOrigin(), Rational(0, 1));
    completeAllSeeks(*player, false);
    EXPECT_EQ(transport->currentTime(), Rational(0, 1));
}

// The player cuts a seek short when a later one arrives (a drag along the ruler, a play from a pre-roll after the
// picture's own seek): the one cut short ends first, and the playhead goes to the later target, never back.
TEST_F(TransportControllerTest, ASeekCutShortByALaterOneLeavesThePlayheadAtTheLaterTarget) {
    transport->setPlayer(player);
    recordPublishedTimes();
    Platform::Core::spawn(loop, transport->seek(Rational(3, 1)));
    Platform::Core::spawn(loop, transport->seek(Rational(1, 1)));
    loop.runUntilIdle();
    ASSERT_EQ(player->pendingSeeks.size(), 2u);
    player->completeNextSeek(loop, false);
    loop.runUntilIdle();
    EXPECT_EQ(transport->currentTime(), Rational(1, 1));
    player->tick(MediaTime(3, 1));  // still under way: the player's report of the older place is not shown
    loop.runUntilIdle();
    completeAllSeeks(*player);
    EXPECT_EQ(transport->currentTime(), Rational(1, 1));
    for (const auto& time : published) EXPECT_NE(time, Rational(3, 1));
}

// Playing, then stopped: a tick the player sent before it had the stop must not show the old time again.
TEST_F(TransportControllerTest, ATickSentBeforeAStopLeavesThePlayheadAtZero) {
    transport->setPlayer(player);
    transport->play();
    player->tick(MediaTime(5, 1));
    loop.runUntilIdle();
    recordPublishedTimes();
    transport->stop();
    player->tick(MediaTime(301, 60));
    loop.runUntilIdle();
    EXPECT_EQ(transport->currentTime(), Rational(0, 1));
    completeAllSeeks(*player);
    EXPECT_EQ(transport->currentTime(), Rational(0, 1));
    EXPECT_EQ(published, (std::vector<Rational>{Rational(5, 1), Rational(0, 1)}));
    // Landed: the player's reports move the playhead again.
    player->tick(MediaTime(1, 60));
    loop.runUntilIdle();
    EXPECT_EQ(transport->currentTime(), Rational(1, 60));
}

TEST_F(TransportControllerTest, ASeekWhoseCompletionThePlayerDropsStillEnds) {
    transport->setPlayer(player);
    bool ended = false;
    Platform::Core::spawn(loop, [](TransportController& t, bool& done) -> Platform::Core::Task<> {
        co_await t.seek(Rational(2, 1));
        done = true;
    }(*transport, ended));
    loop.runUntilIdle();
    player->pendingSeeks.clear();  // a player destroyed mid-seek never calls its completions
    loop.runUntilIdle();
    EXPECT_TRUE(ended);
    EXPECT_EQ(transport->currentTime(), Rational(2, 1));
}

// Ticks already on their way when a seek starts carry the time from before it (playing near the end, a click on
// the ruler near the start): the playhead waits for the seek rather than jumping back to where the player was.
TEST_F(TransportControllerTest, TicksArrivingWhileASeekIsUnderWayLeaveThePlayheadToIt) {
    transport->setPlayer(player);
    player->tick(MediaTime(10, 1));
    loop.runUntilIdle();
    recordPublishedTimes();
    Platform::Core::spawn(loop, transport->seek(Rational(2, 1)));
    player->tick(MediaTime(601, 60));  // sent before the player had the seek, delivered after it began
    loop.runUntilIdle();
    ASSERT_EQ(player->pendingSeeks.size(), 1u);
    EXPECT_EQ(transport->currentTime(), Rational(10, 1));
    player->tick(MediaTime(2, 1));  // the player's report as it lands, just before the completion
    completeAllSeeks(*player);
    EXPECT_EQ(transport->currentTime(), Rational(2, 1));
    EXPECT_EQ(published, (std::vector<Rational>{Rational(10, 1), Rational(2, 1)}));
    // Landed: the player's ticks move the playhead again.
    player->tick(MediaTime(121, 60));
    loop.runUntilIdle();
    EXPECT_EQ(transport->currentTime(), Rational(121, 60));
}

// A player replaced mid-seek (a rebuild) ends its seeks only when it is finally destroyed, maybe seconds later.
// By then the new player's time, and seeks made since, hold the playhead: the old target must not pull it back.
TEST_F(TransportControllerTest, ASeekEndingLateOnAReplacedPlayerLeavesThePlayheadWhereItIs) {
    transport->setPlayer(player);
    Platform::Core::spawn(loop, transport->seek(Rational(1, 1)));
    loop.runUntilIdle();
    ASSERT_EQ(player->pendingSeeks.size(), 1u);
    auto second = std::make_shared<FakePlaybackTarget>();
    transport->setPlayer(second);
    EXPECT_EQ(transport->stepOrigin(), Rational(1, 1)) << "steps go on from the target until the new player reports";
    EXPECT_EQ(transport->currentTime(), Rational(1, 1)) << "the seek the user made is not lost with its player";
    second->tick(MediaTime(3, 1));
    loop.runUntilIdle();
    EXPECT_EQ(transport->currentTime(), Rational(3, 1));
    EXPECT_EQ(transport->stepOrigin(), Rational(3, 1));

    recordPublishedTimes();
    Platform::Core::spawn(loop, transport->seek(Rational(4, 1)));
    loop.runUntilIdle();
    completeAllSeeks(*second);
    player->pendingSeeks.clear();  // destroyed at last: its completion is dropped, which ends the old seek
    loop.runUntilIdle();
    EXPECT_EQ(transport->currentTime(), Rational(4, 1));
    EXPECT_EQ(published, (std::vector<Rational>{Rational(3, 1), Rational(4, 1)}));
}

TEST_F(TransportControllerTest, ReleasingTheControllerRemovesItsObserverAndIgnoresLateCallbacks) {
    transport->setPlayer(player);
    transport->stepForward(1, Rational(24, 1));
    player->tick(MediaTime(1, 1));
    transport.reset();
    EXPECT_TRUE(player->observers.empty());
    completeAllSeeks(*player);  // the tick and the completion arrive after the controller is gone
}
