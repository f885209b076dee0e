// The engine's render configuration joined to playback: once started, the background renderer fills the frame
// cache around the playhead with the program player's own frames, and the player shows them from the cache;
// an edit that changes the picture around the playhead takes the old picture's frames out of the cache, and
// frames the player composed itself are taken over rather than composed a second time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "EffectsEngine/EffectInstance.h"
#include "EngineFixture.h"
#include "MediaManager/AssetImporter.h"
#include "OrvantaAPI/Facades/RenderConfigAPI.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/Stores/EffectStackStore.h"
#include "Platform/Core/RunLoopTasks.h"
#include "ProgramPicture.h"
#include "ProjectModel/Project.h"
#include "RenderEngine/ComposedFrameKey.h"
#include "RenderEngine/HDRConfiguration.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"
#include "TimelineKit/TimelineModel.h"

namespace {

using namespace OrvantaAPITesting;
using namespace std::chrono_literals;
using CoreMediaPlus::Rational;
using Platform::Core::Uuid;

class PrerenderedPlaybackTest : public EngineTest {
protected:
    void SetUp() override {
        const auto file =
            TestSupport::makeIndexedVideo(folder / "clip.mp4", {.width = 160, .height = 90, .seconds = 2.0});
        const auto ids = importIntoEngine({file});
        auto project = engine->project();
        project.settings.videoParams.width = 320;  // a small picture keeps the blur quick in sanitizer builds
        project.settings.videoParams.height = 180;
        project.settings.frameRate = Rational(25, 1);
        engine->setProject(project);
        auto& timeline = OrvantaAPI::liveTimeline(*engine);
        const auto track = timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
        clip = *timeline.requestAddClip(ids.at(0), *track, Rational(0, 1), Rational(0, 1), Rational(2, 1));
        blur = std::make_shared<EffectsEngine::EffectInstance>(
            Uuid::random(), "builtin.gaussianBlur", "Gaussian Blur",
            CoreMediaPlus::ParameterValues::Map{{"radius", CoreMediaPlus::ParameterValue::ofFloat(8)}});
        engine->effectStacks().stack(clip)->append(blur);
        Platform::Core::runUntilComplete(loop, engine->rebuildPlaybackComposition());
    }

    bool waitForEntries(std::int64_t count) {
        return loop.runUntil([&] { return engine->renderConfig().frameCacheEntryCount() >= count; }, 5min);
    }

    TestSupport::TempDir folder{"orvanta-prerender"};
    Uuid clip;
    std::shared_ptr<EffectsEngine::EffectInstance> blur;
};

TEST_F(PrerenderedPlaybackTest, ThePlayerShowsTheFramesRenderedAroundThePlayhead) {
    auto& config = engine->renderConfig();
    const auto composedLive = programFrameAt(loop, *engine, Rational(10, 25));
    ASSERT_TRUE(composedLive);
    config.startBackgroundRendering();
    // At the playhead 0 the window is the frames 0 … 30 of the project's 25 fps grid.
    ASSERT_TRUE(waitForEntries(31));
    const auto hitsBefore = config.frameCacheStatistics().hits;
    const auto fromCache = programFrameAt(loop, *engine, Rational(10, 25));
    ASSERT_TRUE(fromCache);
    EXPECT_GT(config.frameCacheStatistics().hits, hitsBefore) << "the player took the frame from the cache";
    ASSERT_EQ(fromCache->width(), composedLive->width());
    for (int y = 0; y < fromCache->height(); y += 17)
        ASSERT_EQ(0, std::memcmp(fromCache->plane(0).data + y * fromCache->plane(0).stride,
                                 composedLive->plane(0).data + y * composedLive->plane(0).stride,
                                 static_cast<std::size_t>(fromCache->width()) * 4))
            << "the cached frame is the frame composed in place; row " << y;
}

TEST_F(PrerenderedPlaybackTest, AnEffectEditIsShownAtOnceAndRenderedAgain) {
    auto& config = engine->renderConfig();
    config.startBackgroundRendering();
    ASSERT_TRUE(waitForEntries(31));
    const auto before = programFrameAt(loop, *engine, Rational(5, 25));
    blur->setParameter("radius", CoreMediaPlus::ParameterValue::ofFloat(0));
    const auto misses = config.frameCacheStatistics().misses;
    const auto after = programFrameAt(loop, *engine, Rational(5, 25));
    ASSERT_TRUE(before && after);
    EXPECT_GT(config.frameCacheStatistics().misses, misses) << "the edited frame has a key of its own";
    bool differs = false;
    for (int y = 0; y < after->height() && !differs; ++y)
        differs = std::memcmp(before->plane(0).data + y * before->plane(0).stride,
                              after->plane(0).data + y * after->plane(0).stride,
                              static_cast<std::size_t>(after->width()) * 4) != 0;
    EXPECT_TRUE(differs) << "the blur's new radius shows, not the cached picture";
    config.stopBackgroundRendering();
}

TEST_F(PrerenderedPlaybackTest, AnEditAroundThePlayheadLeavesNoFramesOfTheOldPictureBehind) {
    auto& config = engine->renderConfig();
    config.startBackgroundRendering();
    ASSERT_TRUE(waitForEntries(31));
    const auto& renderer = config.backgroundRenderer();
    const auto rendered = renderer.passCounters().framesRendered;
    // A new radius changes every frame of the window: 31 new frames are rendered.
    blur->setParameter("radius", CoreMediaPlus::ParameterValue::ofFloat(3));
    Platform::Core::runUntilComplete(loop, engine->rebuildPlaybackComposition());
    ASSERT_TRUE(loop.runUntil(
        [&] { return renderer.passCounters().framesRendered >= rendered + 31 && !renderer.isBusy(); }, 5min));
    EXPECT_EQ(config.frameCacheEntryCount(), 31) << "only the new picture's frames are kept, not both pictures'";
    EXPECT_EQ(config.frameCacheStatistics().evictions, 0);
    config.stopBackgroundRendering();
}

TEST_F(PrerenderedPlaybackTest, FramesTheProgramPlayerComposedAreTakenOverNotComposedAgain) {
    auto& config = engine->renderConfig();
    auto& builder = engine->compositionBuilder();
    ASSERT_TRUE(programFrameAt(loop, *engine, Rational(10, 25)));
    const auto item = engine->transport().currentPlayer()->mediaPlayer()->currentItem();
    const auto key = RenderEngine::composedFrameKey(*item->composition(), *item->videoComposition(),
                                                    builder.compositorConfiguration, Rational(10, 25));
    ASSERT_TRUE(key);
    ASSERT_TRUE(builder.recentPlaybackFrames->hit(*key)) << "the player keeps the frame it showed";
    config.startBackgroundRendering();
    // The window around 10/25 is the frames 0 … 40.
    ASSERT_TRUE(loop.runUntil(
        [&] { return config.frameCacheEntryCount() >= 41 && !config.backgroundRenderer().isBusy(); }, 5min));
    const auto prerendered = config.frameCache()->hit(*key);
    ASSERT_TRUE(prerendered);
    // The player may have shown that frame again meanwhile (a rebuild's new item, a repeated seek); whichever copy
    // it holds now is the one the pre-renderer must have taken.
    const auto composedByPlayer = builder.recentPlaybackFrames->hit(*key);
    ASSERT_TRUE(composedByPlayer);
    EXPECT_EQ(std::get<Platform::Media::VideoFrame>(*prerendered).plane(0).data,
              std::get<Platform::Media::VideoFrame>(*composedByPlayer).plane(0).data)
        << "one frame in memory, not the player's and a second composed copy";
    config.stopBackgroundRendering();
}

// With a budget of ten of the picture's frames, the window shrinks to ten frames (six ahead, three behind the
// playhead): a pass keeps every frame it renders instead of evicting its own first frames for its last. With HDR
// output the composed frames are half floats, twice the bytes of 8-bit BGRA, and the window is fitted to those.
class SmallFrameBudgetTest : public PrerenderedPlaybackTest, public ::testing::WithParamInterface<bool> {
protected:
    static bool hdr() { return GetParam(); }
    static std::int64_t frameBytes() { return std::int64_t{320} * 180 * (hdr() ? 8 : 4); }

    void SetUp() override {
        engine.reset();
        engine = OrvantaAPI::OrvantaEngine::make("Untitled",
                                                 {.audioDevice = Platform::Audio::AudioOutputOptions::Device::nullSink,
                                                  .frameCacheBytes = 10 * frameBytes() + frameBytes() / 2});
        if (hdr()) engine->compositionBuilder().compositorConfiguration = RenderEngine::HDRConfiguration::hdrPQ(4.0);
        PrerenderedPlaybackTest::SetUp();
    }
};

TEST_P(SmallFrameBudgetTest, TheWindowHoldsWhatTheBudgetHolds) {
    auto& config = engine->renderConfig();
    // The playhead at 10/25, viewed as the program viewer shows it (an HDR program too, converted to 8-bit BGRA).
    ASSERT_TRUE(programFrameAt(loop, *engine, Rational(10, 25)));
    config.startBackgroundRendering();
    const auto& renderer = config.backgroundRenderer();
    ASSERT_TRUE(loop.runUntil([&] { return renderer.passCounters().finished > 0 && !renderer.isBusy(); }, 5min));
    EXPECT_EQ(renderer.framesAhead(), 6);
    EXPECT_EQ(renderer.framesBehind(), 3);
    EXPECT_EQ(config.frameCacheEntryCount(), 10) << "the frames 7 … 16";
    EXPECT_EQ(config.frameCacheStatistics().evictions, 0) << "no pass evicts the frames it rendered";
    EXPECT_LE(config.frameCache()->memoryUsage(), config.frameCache()->maxBytes());
    EXPECT_GE(config.frameCache()->memoryUsage(), 10 * frameBytes()) << "each kept frame counts its own size";
    config.stopBackgroundRendering();
}

INSTANTIATE_TEST_SUITE_P(OutputFormats, SmallFrameBudgetTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "HalfFloatHDR" : "EightBitBGRA"; });

}  // namespace
