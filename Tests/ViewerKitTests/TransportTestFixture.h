#pragma once
// A transport controller on a RunLoop installed as the main executor, with a player double.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CoreMediaPlus/Rational.h"
#include "FakePlaybackTarget.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/RunLoopTasks.h"
#include "ViewerKit/TransportController.h"

namespace ViewerKitTestSupport {

class TransportTest : public ::testing::Test {
protected:
    using Rational = CoreMediaPlus::Rational;

    // A seek the double still holds (a stop's, which nobody awaits) would keep its task for ever.
    ~TransportTest() override { completeAllSeeks(*player); }

    /// Sets the playhead without a player attached (a seek with no player stores at once).
    void setTimeWithoutPlayer(ViewerKit::TransportController& transport, Rational time) {
        auto player = transport.currentPlayer();
        transport.setPlayer(std::shared_ptr<ViewerKit::PlaybackTarget>());
        Platform::Core::runUntilComplete(loop, transport.seek(time));
        transport.setPlayer(player);
    }
    /// Ends every pending seek of the double and runs the loop until its work is done.
    void completeAllSeeks(FakePlaybackTarget& player, bool finished = true) {
        while (!player.pendingSeeks.empty()) player.completeNextSeek(loop, finished);
        loop.runUntilIdle();
    }
    /// Records every time the transport publishes (starting with the one it holds).
    void recordPublishedTimes() {
        subscription = transport->timePublisher().subscribe([this](const Rational& t) { published.push_back(t); });
    }

    Platform::Core::RunLoop loop;
    Platform::Core::MainExecutorScope mainScope{loop};
    std::shared_ptr<ViewerKit::TransportController> transport = std::make_shared<ViewerKit::TransportController>();
    std::shared_ptr<FakePlaybackTarget> player = std::make_shared<FakePlaybackTarget>();
    std::vector<Rational> published;
    Platform::Core::ScopedConnection subscription;
};

}  // namespace ViewerKitTestSupport
