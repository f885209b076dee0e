/*
 * Drives the playback and viewer facades of one engine and checks where the playhead, shuttle and
 * marks end up. Playback calls here are commands passed through the fixture's run(), while viewer
 * calls are made directly and their steps report acceptance as a bool. Both move the same
 * transport, so a test may seek or stop through one facade and step through the other. After a
 * frame step the time is read through settledTime(), which lets the pending seek finish first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "CommandBus/CommandDispatcher.h"
#include "CommandBus/CommandError.h"
#include "FacadeFixture.h"
#include "OrvantaAPI/Facades/PlaybackAPI.h"
#include "OrvantaAPI/Facades/ViewerAPI.h"
#include "ProjectModel/Project.h"
#include "ViewerKit/TransportController.h"

namespace {

using namespace OrvantaAPI;
using CoreMediaPlus::Rational;
using ViewerKit::TransportState;

class PlaybackViewerAPITests : public OrvantaAPITesting::FacadeTest {
protected:
    PlaybackAPI& playback() { return engine->playback(); }
    ViewerAPI& viewer() { return engine->viewer(); }
    // Frame steps start their seek in a task of their own; the loop finishes it.
    Rational settledTime() {
        loop.runUntilIdle();
        return engine->transport().currentTime();
    }
    // Edits a copy of the project and hands it back whole, so call it before the steps that should
    // use the new rate.
    void setProjectFrameRate(Rational rate) {
        auto project = engine->project();
        project.settings.frameRate = rate;
        engine->setProject(std::move(project));
    }
};

TEST_F(PlaybackViewerAPITests, StopAndSeekAreCommandsThatLeaveNoUndoEntry) {
    // Seeking away from zero first makes the zero after the stop a real return to the start.
    EXPECT_EQ(run(playback().seek(Rational(3, 2))).kind(), CommandBus::CommandResult::Kind::success);
    EXPECT_EQ(playback().currentTime(), Rational(3, 2));
    EXPECT_EQ(run(playback().stop()).kind(), CommandBus::CommandResult::Kind::success);
    EXPECT_EQ(playback().currentTime(), Rational::zero());
    EXPECT_EQ(playback().transportState().kind(), TransportState::Kind::stopped);
    EXPECT_FALSE(playback().isPlaying());
    EXPECT_FALSE(engine->dispatcher().canUndo());
}

TEST_F(PlaybackViewerAPITests, CommandFrameStepsUseTheProjectRateAndClampAtZero) {
    setProjectFrameRate(Rational(30000, 1001));
    run(playback().stepForward(3));
    // One frame lasts 1001/30000 s, so three frames are 3003/30000 s.
    EXPECT_EQ(settledTime(), Rational(3003, 30000));
    // Twelve frames back from frame three would land at frame -9; the playhead must stop at zero
    // instead.
    run(playback().stepBackward(12));
    EXPECT_EQ(settledTime(), Rational::zero());
}

TEST_F(PlaybackViewerAPITests, ViewerFrameStepsAreExact) {
    struct Case {
        double framesPerSecond;
        Rational step;
    };
    // The rounded decimal rates must map to their exact fractions: 29.97 means 30000/1001, so a
    // step is 1001/30000, not the 100/2997 a literal reading would give. 12.5 shows that a
    // fractional rate outside that family keeps its own value, 2/25.
    for (const auto& c : std::vector<Case>{{29.97, Rational(1001, 30000)},
                                           {23.976, Rational(1001, 24000)},
                                           {59.94, Rational(1001, 60000)},
                                           {24, Rational(1, 24)},
                                           {25, Rational(1, 25)},
                                           {12.5, Rational(2, 25)}}) {
        SCOPED_TRACE(c.framesPerSecond);
        // Each case starts from zero, or the previous case's two steps would add to its time.
        run(playback().stop());
        ASSERT_TRUE(viewer().stepForward(c.framesPerSecond));
        EXPECT_EQ(settledTime(), c.step);
        ASSERT_TRUE(viewer().stepForward(c.framesPerSecond));
        EXPECT_EQ(settledTime(), c.step + c.step);
    }
}

TEST_F(PlaybackViewerAPITests, ViewerStepsDefaultToTheProjectRate) {
    setProjectFrameRate(Rational(30000, 1001));
    ASSERT_TRUE(viewer().stepForward());
    EXPECT_EQ(settledTime(), Rational(1001, 30000));
    ASSERT_TRUE(viewer().stepBackward());
    // The first step back undoes the step forward; the second starts at zero and must stay there.
    ASSERT_TRUE(viewer().stepBackward());
    EXPECT_EQ(settledTime(), Rational::zero());
}

TEST_F(PlaybackViewerAPITests, UnusableRatesLeaveThePlayheadAlone) {
    // Starting at 1/2 makes a wrong step in either direction visible, as well as a clamp to zero.
    run(playback().seek(Rational(1, 2)));
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // 0.0004 and 1e300 are positive and finite yet still refused, so checking only sign and
    // finiteness is not enough.
    for (double rate : {0.0, -24.0, 0.0004, nan, inf, 1e300}) {
        SCOPED_TRACE(rate);
        EXPECT_FALSE(viewer().stepForward(rate));
        EXPECT_FALSE(viewer().stepBackward(rate));
        EXPECT_EQ(settledTime(), Rational(1, 2));
    }
    EXPECT_FALSE(viewer().stepForward(Rational::invalid()));
    EXPECT_FALSE(viewer().stepForward(Rational(-1, 24)));
    EXPECT_EQ(settledTime(), Rational(1, 2));
}

TEST_F(PlaybackViewerAPITests, TheShuttleLadderStopsAt32) {
    std::vector<double> speeds;
    // Six presses double the speed from 1 to 32; the seventh shows that it holds there.
    for (int press = 0; press < 7; ++press) {
        viewer().pressL();
        speeds.push_back(viewer().shuttleSpeed());
    }
    EXPECT_EQ(speeds, (std::vector<double>{1, 2, 4, 8, 16, 32, 32}));
    EXPECT_TRUE(viewer().isShuttling());
    EXPECT_EQ(engine->transport().transportState().kind(), TransportState::Kind::shuttling);
    // From 32 forward, one press reverses straight to -1 instead of stepping down through 16.
    viewer().pressJ();
    EXPECT_EQ(viewer().shuttleSpeed(), -1);
    viewer().pressK();
    EXPECT_EQ(viewer().shuttleSpeed(), 0);
    EXPECT_FALSE(viewer().isShuttling());
}

TEST_F(PlaybackViewerAPITests, InAndOutPoints) {
    // An out point before the in point is stored as given, but the pair yields no duration and
    // contains none of the times tried before, between or after the marks.
    viewer().setInPoint(Rational(5, 1));
    viewer().setOutPoint(Rational(3, 1));
    EXPECT_EQ(viewer().inPoint(), Rational(5, 1));
    EXPECT_EQ(viewer().outPoint(), Rational(3, 1));
    EXPECT_FALSE(viewer().markedDuration());
    for (int t = 0; t < 8; ++t) EXPECT_FALSE(viewer().isInRange(Rational(t, 1)));

    viewer().setInPoint(Rational(2, 1));
    viewer().setOutPoint(Rational(4, 1));
    EXPECT_EQ(viewer().markedDuration(), Rational(2, 1));
    // The range is half open: with marks at 2 and 4, time 2 is inside, 4 is outside, and the
    // duration is 4 - 2 = 2.
    EXPECT_TRUE(viewer().isInRange(Rational(2, 1)));
    EXPECT_FALSE(viewer().isInRange(Rational(4, 1)));

    // Program and source marks are independent.
    viewer().setSourceInPoint(Rational(1, 1));
    viewer().setSourceOutPoint(Rational(9, 1));
    viewer().clearInOutPoints();
    EXPECT_FALSE(viewer().inPoint());
    EXPECT_FALSE(viewer().outPoint());
    EXPECT_EQ(viewer().sourceInPoint(), Rational(1, 1));
    EXPECT_EQ(viewer().sourceOutPoint(), Rational(9, 1));
}

TEST_F(PlaybackViewerAPITests, LoadingASourceStartsWithoutMarks) {
    const auto assetID = Platform::Core::Uuid::random();
    // Set before the load, so its absence afterwards shows that loading dropped it.
    viewer().setSourceInPoint(Rational(1, 1));
    viewer().loadSource("/media/clip.mov", assetID);
    EXPECT_TRUE(viewer().isSourceVisible());
    EXPECT_EQ(viewer().sourceAssetID(), assetID);
    EXPECT_EQ(viewer().sourceAssetURL(), std::filesystem::path("/media/clip.mov"));
    EXPECT_FALSE(viewer().sourceInPoint());
    // Marks set while a source is loaded must go with it when it is unloaded.
    viewer().setSourceOutPoint(Rational(2, 1));
    viewer().unloadSource();
    EXPECT_FALSE(viewer().isSourceVisible());
    EXPECT_FALSE(viewer().sourceOutPoint());
}

}  // namespace
