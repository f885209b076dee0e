/*
 * Drives the shuttle controller with J, K and L presses and follows each one through the transport
 * to a fake player that records its calls. The controller keeps its own signed speed, negative for
 * reverse, and passes changes on as shuttle rates or pauses. The tests compare that speed, the
 * transport state and the player's record. Single-frame steps end in a seek, which must be
 * completed before the transport shows the new time.
 */
#include "ViewerKit/JKLShuttleController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TransportTestFixture.h"

using CoreMediaPlus::Rational;
using Platform::Core::MediaTime;
using ViewerKit::JKLShuttleController;
using ViewerKit::TransportState;

namespace {

// The transport belongs to the base class, so it is already constructed when the shuttle member is
// initialised from it.
class JKLShuttleTest : public ViewerKitTestSupport::TransportTest {
protected:
    void SetUp() override {
        transport->setPlayer(player);
        connection = shuttle.changed().connect([this] { ++speedChanges; });
    }
    // Returns void because FAIL, a fatal assertion, leaves the function with a plain return.
    void press(char key) {
        switch (key) {
        case 'J':
            shuttle.pressJ();
            break;
        case 'K':
            shuttle.pressK();
            break;
        case 'L':
            shuttle.pressL();
            break;
        default:
            FAIL() << "no key " << key;
        }
    }
    // Speed 0 is expected as paused, not as shuttling at 0 and not as stopped.
    static TransportState stateForSpeed(double speed) {
        return speed == 0 ? TransportState::paused() : TransportState::shuttling(speed);
    }

    JKLShuttleController shuttle{transport};
    int speedChanges = 0;
    // Declared last and so destroyed first, while the shuttle and the counter that the callback
    // writes to still exist.
    Platform::Core::ScopedConnection connection;
};

}  // namespace

TEST_F(JKLShuttleTest, KeysWalkTheSpeedLadder) {
    struct Case {
        std::string keys;
        std::vector<double> speeds;  // after each key
    };
    // A press in the current direction doubles the speed from 1 up to 32. A press in the other
    // direction starts again at 1 that way, so LLLJJ goes 1, 2, 4, -1, -2 without slowing through
    // 2 and 1. K drops to 0, and the next press starts at 1.
    const std::vector<Case> cases{
        {"LLLJJ", {1, 2, 4, -1, -2}},
        {"JJJJL", {-1, -2, -4, -8, 1}},  // from reverse, L jumps straight to normal speed
        {"LLLLLL", {1, 2, 4, 8, 16, 32}},
        {"JJJJJJ", {-1, -2, -4, -8, -16, -32}},
        {"LLKL", {1, 2, 0, 1}},
        {"JKJ", {-1, 0, -1}},
        {"KK", {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        // Each row gets its own transport, player and controller, so it starts at rest and its
        // recorded rates hold nothing from earlier rows.
        auto transportForCase = std::make_shared<ViewerKit::TransportController>();
        auto playerForCase = std::make_shared<ViewerKitTestSupport::FakePlaybackTarget>();
        transportForCase->setPlayer(playerForCase);
        JKLShuttleController caseShuttle(transportForCase);
        std::vector<float> expectedRates;
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            switch (c.keys[i]) {
            case 'J':
                caseShuttle.pressJ();
                break;
            case 'K':
                caseShuttle.pressK();
                break;
            default:
                caseShuttle.pressL();
                break;
            }
            EXPECT_EQ(caseShuttle.currentSpeed(), c.speeds[i]) << "after key " << i;
            EXPECT_EQ(transportForCase->transportState(), stateForSpeed(c.speeds[i])) << "after key " << i;
            // Holds even at speed 1: shuttling at normal speed is a different state from playing.
            EXPECT_FALSE(transportForCase->isPlaying());
            // K reaches the player as a pause, not as a rate of 0, so zero speeds are left out of
            // the expected rates.
            if (c.speeds[i] != 0) expectedRates.push_back(static_cast<float>(c.speeds[i]));
        }
        EXPECT_EQ(playerForCase->rates, expectedRates);
    }
}

TEST_F(JKLShuttleTest, AtTheTopOfTheLadderAPressChangesNothingAndLeavesTheTransportAlone) {
    for (char key : {'L', 'J'}) {
        SCOPED_TRACE(std::string(1, key));
        // Six presses go through 1, 2, 4, 8, 16 and 32 in size, so the next one is already at the
        // limit.
        for (int i = 0; i < 6; ++i) press(key);
        const auto callsAtTop = player->calls.size();
        const int changesAtTop = speedChanges;
        press(key);
        EXPECT_EQ(shuttle.currentSpeed(), key == 'L' ? 32 : -32);
        EXPECT_EQ(player->calls.size(), callsAtTop);
        EXPECT_EQ(speedChanges, changesAtTop);
        press('K');
    }
}

TEST_F(JKLShuttleTest, SpeedChangesAreAnnouncedOnlyWhenTheSpeedChanges) {
    for (char key : std::string("LLKKJ")) press(key);
    // The silent second K still reaches the transport; only the announcement is skipped.
    EXPECT_EQ(speedChanges, 4);  // 1, 2, 0, (0 again: silent), -1
}

TEST_F(JKLShuttleTest, KPausesTheTransportTwiceAndKeepsTheTime) {
    setTimeWithoutPlayer(*transport, Rational(5, 2));
    press('L');
    press('L');
    // Drops the calls made by attaching and by the L presses, leaving only what K causes.
    player->calls.clear();
    press('K');
    EXPECT_EQ(shuttle.currentSpeed(), 0);
    EXPECT_EQ(transport->transportState(), TransportState::paused());
    EXPECT_EQ(transport->currentTime(), Rational(5, 2));
    EXPECT_EQ(player->calls, (std::vector<std::string>{"pause", "pause"}));

    player->calls.clear();
    press('K');  // at rest, K pauses again
    EXPECT_EQ(player->calls, (std::vector<std::string>{"pause", "pause"}));
}

TEST_F(JKLShuttleTest, KWithJOrLStopsAndStepsOneFrame) {
    struct Case {
        bool withL;
        Rational from;
        Rational rate;
        Rational target;
    };
    // The K+J row from 1/48 would land at 1/48 - 1/24 = -1/48 and is clamped to 0. From 1 at 25
    // frames a second the step back gives 24/25.
    const std::vector<Case> cases{
        {false, Rational(1, 48), Rational(24, 1), Rational(0, 1)},
        {true, Rational(0, 1), Rational(24, 1), Rational(1, 24)},
        {true, Rational(0, 1), Rational(30000, 1001), Rational(1001, 30000)},
        {false, Rational(1, 1), Rational(25, 1), Rational(24, 25)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.withL ? "K+L" : "K+J") + " from " + c.from.description());
        setTimeWithoutPlayer(*transport, c.from);
        // Gives the combination a running speed to stop, so the zero checked below is a real
        // change.
        press('L');
        if (c.withL) {
            shuttle.pressKL(c.rate);
        } else {
            shuttle.pressKJ(c.rate);
        }
        EXPECT_EQ(shuttle.currentSpeed(), 0);
        EXPECT_EQ(transport->transportState(), TransportState::paused());
        // Must be a fatal check, because front() on an empty queue is undefined.
        ASSERT_EQ(player->pendingSeeks.size(), 1u);
        EXPECT_EQ(player->pendingSeeks.front().time, c.target.mediaTime());
        // Lets the transport take the target as its time and empties the queue, so the next row
        // again finds exactly one seek.
        completeAllSeeks(*player);
        EXPECT_EQ(transport->currentTime(), c.target);
    }
}

TEST_F(JKLShuttleTest, DirectTransportCallsLeaveTheSpeedAlone) {
    press('L');
    press('L');
    transport->play();
    transport->pause();
    transport->stop();
    // The ladder position is not read back from the transport: after a stop the next L goes from 2
    // to 4, not to 1.
    EXPECT_EQ(shuttle.currentSpeed(), 2);
    press('L');
    EXPECT_EQ(shuttle.currentSpeed(), 4);
}
