#include <gtest/gtest.h>

#include <cstring>

#include "EffectsEngine/EffectInstance.h"
#include "EffectsEngine/EffectStack.h"
#include "Platform/Core/Task.h"
#include "Platform/Media/CompositionFrameReader.h"
#include "RenderEngine/BackgroundRenderer.h"
#include "RenderEngine/ComposedFrameKey.h"
#include "RenderEngine/CompositionBuilder.h"
#include "RenderEngine/FrameCache.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"

namespace RenderEngine {
namespace {

using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::Rational;
using Platform::Core::MediaTime;
using Platform::Core::Uuid;
using Platform::Media::VideoFrame;

// One 2-second clip with a blur, built into a player item whose video composition reads a frame cache.
class PrecomposedPlayback : public ::testing::Test {
protected:
    void SetUp() override {
        TestSupport::VideoFixtureOptions options;
        options.width = 160;
        options.height = 90;
        options.frameRate = "25";
        media = std::make_shared<const Platform::Media::MediaAsset>(
            TestSupport::makeIndexedVideo(directory.path() / "clip.mp4", options));
        blur = std::make_shared<EffectsEngine::EffectInstance>(
            Uuid::random(), "builtin.gaussianBlur", "Blur",
            CoreMediaPlus::ParameterValues::Map{{"radius", ParameterValue::ofFloat(4)}});
        stack->append(blur);
        builder.playbackFrameCache = cache;
    }

    std::shared_ptr<Platform::Media::PlayerItem> build() {
        CompositionBuilder::ClipBuildData clip;
        clip.clipID = clipID;
        clip.asset = media;
        clip.sourceOut = Rational(2, 1);
        clip.effectStack = stack;
        CompositionBuilder::TrackBuildData track;
        track.clips = {clip};
        return Platform::Core::syncWait(builder.buildPlayerItem({track}, {}, {160, 90}, Rational(1, 25)));
    }

    std::optional<FrameHash> keyAt(const Platform::Media::PlayerItem& item, Rational time) const {
        return composedFrameKey(*item.composition(), *item.videoComposition(), builder.compositorConfiguration, time);
    }

    TestSupport::TempDir directory;
    std::shared_ptr<const Platform::Media::MediaAsset> media;
    std::shared_ptr<EffectsEngine::EffectInstance> blur;
    std::shared_ptr<EffectsEngine::EffectStack> stack = std::make_shared<EffectsEngine::EffectStack>();
    std::shared_ptr<FrameCache> cache = std::make_shared<FrameCache>(120);
    CompositionBuilder builder;
    Uuid clipID = Uuid::random();
};

TEST_F(PrecomposedPlayback, ThePlayerShowsTheCachedFrameOfItsKeyAndComposesEveryOther) {
    const auto item = build();
    const Rational time(10, 25);
    const auto key = keyAt(*item, time);
    ASSERT_TRUE(key);
    // A marker frame under the key: what the player shows must be this very frame, not a fresh composition.
    const VideoFrame marker = VideoFrame::allocate(Platform::Media::PixelFormat::bgra8, 160, 90);
    cache->store(marker, *key);

    Platform::Media::CompositionFrameReader player(item->composition(), item->videoComposition());
    EXPECT_EQ(player.frameAt(time.mediaTime()).plane(0).data, marker.plane(0).data);
    const VideoFrame next = player.frameAt(MediaTime(11, 25));
    EXPECT_NE(next.plane(0).data, marker.plane(0).data);
    EXPECT_EQ(next.width(), 160);
    EXPECT_EQ(cache->statistics().hits, 1);
}

TEST_F(PrecomposedPlayback, KeysFollowTheEditAndSurviveARebuildOfTheSameEdit) {
    const auto item = build();
    const Rational time(10, 25);
    const auto before = keyAt(*item, time);
    ASSERT_TRUE(before);
    EXPECT_EQ(keyAt(*build(), time), before) << "a rebuild of the same edit reuses the frames";
    EXPECT_NE(keyAt(*item, Rational(11, 25)), before);

    blur->setParameter("radius", ParameterValue::ofFloat(5));
    EXPECT_NE(keyAt(*item, time), before) << "a parameter edit shows on the next frame, never a stale one";
    blur->setParameter("radius", ParameterValue::ofFloat(4));
    // Back at the first value the stack is in a state of its own: a frame kept for the first state might
    // have been composed while the value was elsewhere, so it is not taken for this one.
    EXPECT_NE(keyAt(*item, time), before);
    EXPECT_EQ(keyAt(*item, time), keyAt(*build(), time)) << "the state's own key is the same in every build";

    builder.compositorConfiguration = HDRConfiguration::hdrPQ(4.0);
    EXPECT_NE(keyAt(*build(), time), before) << "another output format is another frame";
}

// The program player keeps each frame it composes for the next player: under the key its time had before
// composing, and only when the effects did not change meanwhile (a slider dragged while the frame was being
// composed). Otherwise the frame of the old value would be shown later for the new one.
TEST_F(PrecomposedPlayback, AFrameComposedWhileItsEffectChangedIsNotKeptForTheNewValue) {
    const auto item = build();
    const auto& video = *item->videoComposition();
    const auto& composition = *item->composition();
    const Rational time(10, 25);
    VideoFrame composedAtFour = VideoFrame::allocate(Platform::Media::PixelFormat::bgra8, 160, 90);

    // As the player does: asks for a kept frame, composes (radius 4), tells what it composed — but the
    // user's drag reaches radius 5 in between.
    ASSERT_FALSE(video.precomposedFrame(composition, video, time.mediaTime()));
    blur->setParameter("radius", ParameterValue::ofFloat(5));
    video.composedFrame(composition, video, time.mediaTime(), composedAtFour);
    const auto shown = video.precomposedFrame(composition, video, time.mediaTime());
    EXPECT_FALSE(shown && shown->plane(0).data == composedAtFour.plane(0).data)
        << "the frame of radius 4 is offered for radius 5";

    // Undisturbed, a composed frame is kept and offered again.
    ASSERT_FALSE(video.precomposedFrame(composition, video, time.mediaTime()));
    VideoFrame composedAtFive = VideoFrame::allocate(Platform::Media::PixelFormat::bgra8, 160, 90);
    video.composedFrame(composition, video, time.mediaTime(), composedAtFive);
    const auto kept = video.precomposedFrame(composition, video, time.mediaTime());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->plane(0).data, composedAtFive.plane(0).data);
}

// A still, a title or a gap composes the same picture frame after frame: the frames the player queues then hold
// their pixels once, each with its own time; a frame that differs keeps its own pixels.
TEST_F(PrecomposedPlayback, EqualFramesComposedOneAfterAnotherHoldTheirPixelsOnce) {
    const auto item = build();
    const auto& video = *item->videoComposition();
    const auto& composition = *item->composition();
    const auto compose = [&](int frameIndex, VideoFrame frame) {  // as the player does: asks, composes, tells
        const MediaTime time = Rational(frameIndex, 25).mediaTime();
        EXPECT_FALSE(video.precomposedFrame(composition, video, time)) << frameIndex;
        frame.time = time;
        video.composedFrame(composition, video, time, frame);
        return frame;
    };
    const auto blank = [] { return VideoFrame::allocate(Platform::Media::PixelFormat::bgra8, 160, 90); };
    const VideoFrame first = compose(3, blank());
    const VideoFrame second = compose(4, blank());
    EXPECT_EQ(second.plane(0).data, first.plane(0).data);
    EXPECT_EQ(second.time, Rational(4, 25).mediaTime());
    VideoFrame other = blank();
    other.mutableData(0)[0] = 1;
    const auto otherPixels = other.plane(0).data;
    EXPECT_EQ(compose(5, std::move(other)).plane(0).data, otherPixels);
}

// A parameter swept 0 → 1 → 0 while the pre-renderer works: the frame it rendered for the value in between is
// never found for the final value, though that value equals the one the render started from.
TEST_F(PrecomposedPlayback, AFrameRenderedAheadDuringASweepIsNeverShownForItsFinalValue) {
    const auto item = build();
    const Rational time(10, 25);
    const VideoFrame renderedMidSweep = VideoFrame::allocate(Platform::Media::PixelFormat::bgra8, 160, 90);
    BackgroundRenderer renderer(cache, Rational(1, 25), 0, 0);
    renderer.setFrameHashForTime([&](const Rational& at) { return keyAt(*item, at); });
    renderer.setRenderFrame([&](const Rational&) -> std::optional<CachedFrame> {
        blur->setParameter("radius", ParameterValue::ofFloat(9));  // the drag moves on while the frame renders
        return CachedFrame(renderedMidSweep);
    });
    renderer.updatePlayheadPosition(time);
    renderer.start();
    renderer.waitUntilIdle();
    renderer.stop();
    blur->setParameter("radius", ParameterValue::ofFloat(4));  // back where the render started

    const auto key = keyAt(*item, time);
    ASSERT_TRUE(key);
    const auto found = cache->hit(*key);
    const auto* frame = found ? std::get_if<VideoFrame>(&*found) : nullptr;
    EXPECT_FALSE(frame && frame->plane(0).data == renderedMidSweep.plane(0).data)
        << "the frame rendered at radius 9 is shown for radius 4";
    EXPECT_EQ(cache->statistics().hits, 0);
}

TEST_F(PrecomposedPlayback, AFrameRenderedAheadEqualsTheFrameComposedInPlace) {
    const auto item = build();
    auto uncached = std::make_shared<Platform::Media::VideoComposition>(*item->videoComposition());
    uncached->precomposedFrame = nullptr;
    Platform::Media::CompositionFrameReader ahead(item->composition(), uncached);
    const VideoFrame rendered = ahead.frameAt(MediaTime(7, 25));
    Platform::Media::CompositionFrameReader inPlace(item->composition(), uncached);
    inPlace.frameAt(MediaTime(3, 25));  // a reader that decoded elsewhere first
    const VideoFrame composed = inPlace.frameAt(MediaTime(7, 25));
    ASSERT_EQ(rendered.format(), composed.format());
    for (int y = 0; y < 90; y += 7)
        ASSERT_EQ(0, std::memcmp(rendered.plane(0).data + y * rendered.plane(0).stride,
                                 composed.plane(0).data + y * composed.plane(0).stride, 160 * 4))
            << "row " << y;
}

}  // namespace
}  // namespace RenderEngine
