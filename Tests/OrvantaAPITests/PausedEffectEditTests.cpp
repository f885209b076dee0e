// An effect edited while the program is paused: the picture at the playhead is composed again at once from
// the player on screen (no new player is built), follows every value of a sweep there and back, and a seek
// away and back shows the value the sweep ended on, never a frame made for a value in between.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "EngineFixture.h"
#include "MediaManager/AssetImporter.h"
#include "OrvantaAPI/Facades/EffectsAPI.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "Platform/Core/RunLoopTasks.h"
#include "Platform/Media/Player.h"
#include "Platform/Media/VideoOutput.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"
#include "Support/EngineReady.h"

namespace {

using namespace OrvantaAPITesting;
using namespace std::chrono_literals;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::Rational;
using Platform::Core::Uuid;

// The mean of the green channel of a BGRA frame.
double meanGreen(const Platform::Media::VideoFrame& frame) {
    double sum = 0;
    for (int y = 0; y < frame.height(); ++y) {
        const std::uint8_t* row = frame.plane(0).data + static_cast<std::ptrdiff_t>(y) * frame.plane(0).stride;
        for (int x = 0; x < frame.width(); ++x) sum += row[x * 4 + 1];
    }
    return sum / (double(frame.width()) * frame.height());
}

class PausedEffectEditTest : public EngineTest {
protected:
    void SetUp() override {
        const auto movie = TestSupport::makeIndexedVideo(
            folder.path() / "gray.mp4", {.width = 160, .height = 90, .seconds = 2.0, .drawIndex = false});
        const auto ids = importIntoEngine({movie});
        ASSERT_TRUE(TestSupport::waitForHandlers(loop, *engine));
        auto& timeline = OrvantaAPI::liveTimeline(*engine);
        const auto track = *timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
        clip = *timeline.requestAddClip(ids.at(0), track, Rational(0, 1), Rational(0, 1), Rational(2, 1));
        ASSERT_FALSE(run(engine->effects().addEffect(clip, "builtin.brightness", "Brightness", &effect)).isFailure());
        Platform::Core::runUntilComplete(loop, engine->rebuildPlaybackComposition(), 60s);
        ASSERT_TRUE(loop.runUntil([&] { return !engine->playbackRebuildPending(); }, 60s));
        output = std::make_shared<Platform::Media::VideoOutput>(
            Platform::Media::VideoOutputSettings{.pixelFormat = Platform::Media::PixelFormat::bgra8});
        item()->addOutput(output);
        seek(Rational(1, 2));
    }
    void TearDown() override {
        item()->removeOutput(*output);
        EngineTest::TearDown();
    }

    CommandBus::CommandResult run(Platform::Core::Task<CommandBus::CommandResult> task) {
        return Platform::Core::runUntilComplete(loop, std::move(task), 60s);
    }
    std::shared_ptr<Platform::Media::PlayerItem> item() {
        return engine->transport().currentPlayer()->mediaPlayer()->currentItem();
    }
    void seek(Rational time) { Platform::Core::runUntilComplete(loop, engine->transport().seek(time), 60s); }
    double shownMean() { return meanGreen(*output->latestFrame()); }

    /// Sets the brightness and waits for the picture on screen to show a mean that `expected` accepts.
    bool setAndWaitFor(double value, const std::function<bool(double)>& expected) {
        if (run(engine->effects().setParameter(clip, effect, "brightness", ParameterValue::ofFloat(value))).isFailure())
            return false;
        return loop.runUntil([&] { return output->latestFrame() && expected(shownMean()); }, 60s);
    }

    TestSupport::TempDir folder{"orvanta-paused-effect-edit"};
    Uuid clip, effect;
    std::shared_ptr<Platform::Media::VideoOutput> output;
};

TEST_F(PausedEffectEditTest, ASweepThereAndBackIsFollowedAndSeekingBackShowsItsLastValue) {
    ASSERT_TRUE(loop.runUntil([&] { return output->latestFrame().has_value(); }, 60s));
    const auto players = engine->playbackRebuildCount();
    const std::vector<double> up = {0.0, 0.15, 0.3, 1.0};  // steps the picture shows apart (1.0 saturates)
    std::map<double, double> means;
    means[0.0] = shownMean();
    for (std::size_t i = 1; i < up.size(); ++i) {
        const double previous = means[up[i - 1]];
        ASSERT_TRUE(setAndWaitFor(up[i], [&](double mean) { return mean > previous + 8; })) << "brightness " << up[i];
        means[up[i]] = shownMean();
    }
    // Down again: each value shows the picture it showed on the way up.
    for (auto value = up.rbegin() + 1; value != up.rend(); ++value)
        EXPECT_TRUE(setAndWaitFor(*value, [&](double mean) { return std::abs(mean - means[*value]) < 2; }))
            << "brightness " << *value << ": " << shownMean() << " instead of " << means[*value];
    EXPECT_EQ(engine->playbackRebuildCount(), players) << "the picture was composed again by the player on screen";

    // Away and back: the frame at the playhead is the one of the last value.
    seek(Rational(3, 2));
    seek(Rational(1, 2));
    ASSERT_TRUE(output->latestFrame());
    EXPECT_NEAR(shownMean(), means[0.0], 2.0);
}

TEST_F(PausedEffectEditTest, SwitchingTheEffectOffAndOnIsShownAtOnce) {
    ASSERT_TRUE(setAndWaitFor(0.5, [](double) { return true; }));
    ASSERT_TRUE(loop.runUntil([&] { return output->latestFrame().has_value(); }, 60s));
    ASSERT_TRUE(loop.runUntil([&] { return shownMean() > 150; }, 60s)) << shownMean();
    const double bright = shownMean();
    ASSERT_FALSE(run(engine->effects().toggleEffect(clip, effect, false)).isFailure());
    EXPECT_TRUE(loop.runUntil([&] { return shownMean() < bright - 30; }, 60s)) << shownMean();
    ASSERT_FALSE(run(engine->effects().toggleEffect(clip, effect, true)).isFailure());
    EXPECT_TRUE(loop.runUntil([&] { return std::abs(shownMean() - bright) < 2; }, 60s)) << shownMean();
}

}  // namespace
