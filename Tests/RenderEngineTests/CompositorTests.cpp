/*
 * Runs VideoCompositor on small frames with known pixels and checks the pixels, formats and
 * counters that come out. Apart from the cancellation test, the tests pair an instruction made of
 * layers with source frames keyed by track id and call compose, which hands the frame back
 * directly. The cancellation test goes through startRequest and its completion callbacks, whose
 * order it controls with promises and a condition variable. Expected colours are computed in
 * linear light and encoded to sRGB again, because that is where layers are blended, and a
 * tolerance of about one code absorbs the rounding.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>

#include "EffectsEngine/EffectInstance.h"
#include "EffectsEngine/EffectStack.h"
#include "FrameHelpers.h"
#include "Instructions.h"
#include "RenderEngine/CompositorInstruction.h"
#include "RenderEngine/VideoCompositor.h"

namespace RenderEngine {
namespace {

using namespace RenderEngineTesting;
using CoreMediaPlus::BlendMode;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::Rational;
using Platform::Core::MediaTime;
using Platform::Core::Uuid;
using Platform::Media::MediaTimeRange;
using Platform::Media::VideoFrame;

// Width and height differ, so a result with the two swapped would fail the size checks.
constexpr int width = 64;
constexpr int height = 36;

// Makes a stack of one effect with a fresh id. The plugin id may be a built-in effect or the name
// of an imaging filter, and the values are keyed by parameter name. The stack is returned mutable
// so that a test can add keyframes to it.
std::shared_ptr<EffectsEngine::EffectStack> stackWith(std::string pluginID,
                                                      CoreMediaPlus::ParameterValues::Map values) {
    auto stack = std::make_shared<EffectsEngine::EffectStack>();
    stack->append(std::make_shared<EffectsEngine::EffectInstance>(Uuid::random(), std::move(pluginID), "effect",
                                                                  std::move(values)));
    return stack;
}

TEST(VideoCompositor, OneLayerWithoutEffectsReproducesItsSource) {
    // Each channel varies differently over the frame, so flipped axes or swapped channels would
    // show up. Every pixel is opaque, which keeps premultiplication out of this comparison.
    const VideoFrame source = makeFrame(width, height, [](int x, int y) {
        return Bgra{(x * 7 + y) % 256, (x * 3 + y * 11) % 256, (255 - x * 4) % 256, 255};
    });
    VideoCompositor compositor;
    const VideoFrame out = compositor.compose(makeRequest(instructionWith({layer(1)}), {{1, source}}, width, height));
    ASSERT_EQ(out.format(), Platform::Media::PixelFormat::bgra8);
    ASSERT_EQ(out.width(), width);
    ASSERT_EQ(out.height(), height);
    EXPECT_NE(out.plane(0).data, source.plane(0).data) << "a new frame, not the source passed through";
    // The largest difference over all channels and pixels. One code is allowed for the way to
    // linear light and back.
    int worst = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Bgra a = pixelAt(source, x, y), b = pixelAt(out, x, y);
            worst =
                std::max({worst, std::abs(a.b - b.b), std::abs(a.g - b.g), std::abs(a.r - b.r), std::abs(a.a - b.a)});
        }
    EXPECT_LE(worst, 1);
}

TEST(VideoCompositor, ScreenWithHalfOpacityOverAnEmptyMiddleLayerFollowsTheFormula) {
    const Bgra bottomColour{40, 200, 100};  // B, G, R
    const Bgra topColour{180, 60, 220};
    // Track 2 (the middle) has no frame: the top blends straight over the bottom.
    const auto instruction =
        instructionWith({layer(1, 1.0, BlendMode::multiply), layer(2), layer(3, 0.5, BlendMode::screen)});
    VideoCompositor compositor;
    const VideoFrame out = compositor.compose(makeRequest(
        instruction, {{1, solidFrame(width, height, bottomColour)}, {3, solidFrame(width, height, topColour)}}, width,
        height));
    // Premultiplied linear: s = 0.5·Cs, αs = 0.5; d = Cd, αd = 1:
    // colour = d·(1 − αs) + αs·αd·(Cd + Cs − Cd·Cs), alpha = 1.
    const auto expected = [](int top, int bottom) {
        // For green, 60 over 200 is about 0.045 and 0.578 in linear light. Screen gives 0.597, and
        // half of that with half of the bottom gives 0.587, which encodes to about 201. The bottom
        // layer's multiply mode leaves no trace, as nothing lies below it.
        const double cs = linearOf(top), cd = linearOf(bottom);
        return linearToSrgb(cd * 0.5 + 0.5 * (cd + cs - cd * cs)) * 255.0;
    };
    const Bgra p = pixelAt(out, width / 2, height / 2);
    EXPECT_NEAR(p.r, expected(topColour.r, bottomColour.r), 1.0);
    EXPECT_NEAR(p.g, expected(topColour.g, bottomColour.g), 1.0);
    EXPECT_NEAR(p.b, expected(topColour.b, bottomColour.b), 1.0);
    EXPECT_EQ(p.a, 255);
}

TEST(VideoCompositor, OpacityScalesAlpha) {
    VideoCompositor compositor;
    const VideoFrame out = compositor.compose(makeRequest(
        instructionWith({layer(1, 0.5)}), {{1, solidFrame(width, height, {255, 255, 255})}}, width, height));
    const Bgra p = pixelAt(out, 3, 3);
    EXPECT_NEAR(p.a, 128, 1);
    // Red equals alpha because the encoded value is what gets premultiplied: 255 × 0.5 is about
    // 128. Scaling the light first and encoding afterwards would give about 188.
    EXPECT_NEAR(p.r, 128, 1) << "premultiplied output";
}

TEST(VideoCompositor, StraightAlphaIsPremultipliedOnceAndAComposedFrameNotAgain) {
    // White at alpha 128 over black, blended in linear light: sRGB(128/255 of white's light), about 188.
    const double expected = linearToSrgb(128 / 255.0) * 255.0;
    const VideoFrame black = solidFrame(width, height, {0, 0, 0});
    const VideoFrame straight = solidFrame(width, height, {255, 255, 255, 128});  // as a decoder gives it
    // The test means something only if the source is marked as straight, so this stops it early
    // otherwise.
    ASSERT_FALSE(straight.premultipliedAlpha);
    VideoCompositor compositor;
    // Track 2 is the upper layer, so the half-transparent frame is blended over black in both
    // two-layer requests.
    const auto twoLayers = instructionWith({layer(1), layer(2)});
    const VideoFrame over = compositor.compose(makeRequest(twoLayers, {{1, black}, {2, straight}}, width, height));
    EXPECT_NEAR(pixelAt(over, 3, 3).g, expected, 1.0) << "straight colour read as premultiplied comes out too bright";
    // Alone, it comes out premultiplied and says so; read again, it shows the same over black.
    const VideoFrame alone =
        compositor.compose(makeRequest(instructionWith({layer(2)}), {{2, straight}}, width, height));
    // The flag travels with the frame and tells the next composition how to read it. Taken as
    // straight, the stored 128 would be a grey to be multiplied by alpha again, and the result
    // would be too dark.
    ASSERT_TRUE(alone.premultipliedAlpha);
    EXPECT_NEAR(pixelAt(alone, 3, 3).a, 128, 1);
    const VideoFrame again = compositor.compose(makeRequest(twoLayers, {{1, black}, {2, alone}}, width, height));
    EXPECT_NEAR(pixelAt(again, 3, 3).g, expected, 1.0) << "a composed frame premultiplied a second time";
}

TEST(VideoCompositor, EffectsOutsideTheCatalogueAreAppliedAsFilterNamesOrPassedThrough) {
    const VideoFrame source = solidFrame(width, height, {50, 100, 150});
    VideoCompositor compositor;
    // A filter name nobody knows: the picture passes unchanged.
    const VideoFrame unknown = compositor.compose(
        makeRequest(instructionWith({layer(1, 1.0, BlendMode::normal,
                                           stackWith("NoSuchFilter", {{"inputAmount", ParameterValue::ofFloat(3)}}))}),
                    {{1, source}}, width, height));
    const Bgra u = pixelAt(unknown, 5, 5);
    EXPECT_NEAR(u.r, 150, 1);
    EXPECT_NEAR(u.g, 100, 1);
    EXPECT_NEAR(u.b, 50, 1);
    // An imaging filter name with its input keys as parameter names is applied directly: +1 EV doubles light.
    const VideoFrame exposed = compositor.compose(
        makeRequest(instructionWith({layer(1, 1.0, BlendMode::normal,
                                           stackWith("CIExposureAdjust", {{"inputEV", ParameterValue::ofFloat(1)}}))}),
                    {{1, source}}, width, height));
    // Green 100 is about 0.127 in linear light; doubled to 0.255 it encodes to about 138.
    EXPECT_NEAR(pixelAt(exposed, 5, 5).g, linearToSrgb(2 * linearOf(100)) * 255, 1.0);
    // Both effects above ran on this one compositor, so the count covers the unknown name as well
    // as the known one.
    EXPECT_EQ(compositor.cachedEffectCount(), 0u) << "filter-name effects are never cached";
}

TEST(VideoCompositor, KeyframesAreEvaluatedInClipTime) {
    // Exposure keyframed from 0 EV at clip time 0 to 2 EV at clip time 2; the clip starts at 10 s.
    auto stack = stackWith("CIExposureAdjust", {{"inputEV", ParameterValue::ofFloat(0)}});
    stack->effects().front()->addKeyframe(
        "inputEV", {Rational(0, 1), ParameterValue::ofFloat(0), EffectsEngine::KeyframeTrack::Keyframe::Linear{}});
    stack->effects().front()->addKeyframe(
        "inputEV", {Rational(2, 1), ParameterValue::ofFloat(2), EffectsEngine::KeyframeTrack::Keyframe::Linear{}});
    LayerInstruction clipLayer = layer(1, 1.0, BlendMode::normal, stack);
    // Keyframe time is request time minus this start: a request at 11 s reads the curve at 1 s,
    // halfway from 0 to 2 EV. Without the subtraction even 10 s would lie past the last keyframe.
    clipLayer.clipStart = Rational(10, 1);
    VideoCompositor compositor;
    const VideoFrame source = solidFrame(width, height, {60, 60, 60});
    // Composes a whole frame for the given second and reads one pixel, which is enough as the
    // source is a solid grey.
    const auto valueAt = [&](std::int64_t seconds) {
        return pixelAt(compositor.compose(makeRequest(instructionWith({clipLayer}), {{1, source}}, width, height,
                                                      MediaTime(seconds, 1))),
                       1, 1)
            .g;
    };
    EXPECT_NEAR(valueAt(10), 60, 1) << "clip time 0: 0 EV";
    // One EV doubles the light of 60, which encodes to about 85.
    EXPECT_NEAR(valueAt(11), linearToSrgb(2 * linearOf(60)) * 255, 1.0) << "clip time 1: 1 EV";
}

TEST(VideoCompositor, BuiltInEffectFilterIsMadeOncePerInstance) {
    // The stack is made once and shared by all five requests, while each request gets a new
    // instruction and time. A cache that depended on either of those would grow beyond one entry.
    auto stack = stackWith("builtin.brightness", {});
    VideoCompositor compositor;
    const VideoFrame source = solidFrame(width, height, {60, 60, 60});
    for (int i = 0; i < 5; ++i)
        compositor.compose(makeRequest(instructionWith({layer(1, 1.0, BlendMode::normal, stack)}), {{1, source}}, width,
                                       height, MediaTime(i, 25)));
    EXPECT_EQ(compositor.cachedEffectCount(), 1u);
}

TEST(VideoCompositor, RequestsOutsideItsInstructionsAreBlackPassedThroughOrFailed) {
    VideoCompositor compositor;
    const VideoFrame source = solidFrame(width, height, {1, 2, 3});
    // No instruction (a gap): a transparent black frame of the render size.
    const VideoFrame gap = compositor.compose(makeRequest(nullptr, {}, width, height));
    // With no instruction and no sources, the size can come only from the request.
    EXPECT_EQ(gap.width(), width);
    EXPECT_EQ(pixelAt(gap, 0, 0).a, 0);
    // A foreign instruction: the first source frame, unchanged.
    auto foreign = std::make_shared<Platform::Media::VideoCompositionInstruction>(
        MediaTimeRange{MediaTime(0, 1), MediaTime(1, 1)}, std::vector<Platform::Media::CompositionTrackID>{4});
    // Equal data pointers mean that the very same pixels are handed on, not an equal copy.
    EXPECT_EQ(compositor.compose(makeRequest(foreign, {{4, source}}, width, height)).plane(0).data,
              source.plane(0).data);
    // Ours, but no frame at all.
    try {
        compositor.compose(makeRequest(instructionWith({layer(1)}), {}, width, height));
        // Reached only when compose does not throw; without it a missing error would pass
        // unnoticed.
        FAIL() << "expected a CompositorError";
    } catch (const CompositorError& error) {
        EXPECT_EQ(error.code(), CompositorError::noSourceFrames);
        EXPECT_STREQ(error.what(), "No source frames available");
    }
}

TEST(VideoCompositor, CancelAllFinishesQueuedRequestsAsCancelledAndComposesLaterOnes) {
    VideoCompositor compositor;
    const auto instruction = instructionWith({layer(1)});
    const VideoFrame source = solidFrame(width, height, {10, 20, 30});

    // Hold the queue inside the first request's completion so the next three stay queued.
    std::mutex mutex;
    // `release` is read and written under the mutex, and the wait checks it as a condition. So a
    // wake-up that comes early or for no reason does no harm.
    std::condition_variable released;
    bool release = false;
    // Fulfilled when the first completion starts, which shows that this request has left the
    // queue. Without that step the cancel could catch the first request too.
    std::promise<void> entered;
    std::promise<CompositionOutcome> first;
    compositor.startRequest(makeRequest(instruction, {{1, source}}, width, height), [&](CompositionOutcome outcome) {
        entered.set_value();
        std::unique_lock lock(mutex);
        // The completion blocks here, and with it the compositor's queue, until the test sets
        // `release`.
        released.wait(lock, [&] { return release; });
        first.set_value(std::move(outcome));
    });
    entered.get_future().wait();
    // Places 0 to 2 are for requests made before the cancel and place 3 for the one after it. The
    // vector has its full size from the start, because callbacks hold a reference to it and moving
    // elements would disturb them.
    std::vector<std::promise<CompositionOutcome>> queued(4);
    for (int i = 0; i < 3; ++i)
        compositor.startRequest(makeRequest(instruction, {{1, source}}, width, height),
                                [&queued, i](CompositionOutcome outcome) { queued[i].set_value(std::move(outcome)); });
    // The first completion is still blocked at this point and is released only further down. A
    // cancel that waited for the running request would therefore hang the test.
    compositor.cancelAllPendingRequests();
    compositor.startRequest(makeRequest(instruction, {{1, source}}, width, height),
                            [&queued](CompositionOutcome outcome) { queued[3].set_value(std::move(outcome)); });
    {
        // The flag changes under the lock, so the waiting completion cannot miss it between
        // checking and going to sleep. The scope ends before the notification so that the woken
        // thread can take the mutex at once.
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();

    EXPECT_TRUE(first.get_future().get().isComposed()) << "the request under way completes normally";
    // Each get waits for its outcome, so a cancelled request still has to call its completion; one
    // that was dropped silently would block here.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(queued[i].get_future().get().isCancelled()) << "queued request " << i;
    EXPECT_TRUE(queued[3].get_future().get().isComposed()) << "a request after the cancel is composed";
}

TEST(VideoCompositor, HdrConfigurationGivesHalfFloatFramesInItsColourSpace) {
    VideoCompositor compositor(HDRConfiguration::hdrPQ(4.0));
    const VideoFrame out = compositor.compose(
        makeRequest(instructionWith({layer(1)}), {{1, solidFrame(width, height, {255, 255, 255})}}, width, height));
    ASSERT_EQ(out.format(), Platform::Media::PixelFormat::rgbaHalf);
    EXPECT_EQ(out.color.primaries, Platform::Media::ColorPrimaries::bt2020);
    EXPECT_EQ(out.color.transfer, Platform::Media::TransferFunction::pq);
    // SDR white is the 203 cd/m² reference white: PQ signal ≈ 0.58.
    std::uint16_t bits = 0;
    // Red is the first half float of a pixel. It is copied out byte by byte because the data
    // pointer is one to bytes, not to 16-bit values.
    std::memcpy(&bits, out.plane(0).data, 2);
    // A half float has five exponent bits with a bias of 15 and ten fraction bits. A value of 0.58
    // is 1.16 × 2^-1, stored with exponent 14. The formula holds for positive normal numbers,
    // which is all that is expected here.
    const int exponent = (bits >> 10) & 0x1f;
    const double red = std::ldexp(1.0 + (bits & 0x3ff) / 1024.0, exponent - 15);
    EXPECT_NEAR(red, 0.58, 0.01);

    // An empty image still gives a buffer of the requested size, in the format that the
    // compositor's configuration calls for: half float here, 8 bits for a default compositor.
    const auto buffer = compositor.renderImage(Platform::Imaging::Image(), 1920, 1080);
    EXPECT_EQ(buffer.format(), Platform::Imaging::PixelFormat::rgbaHalf);
    EXPECT_EQ(buffer.width(), 1920);
    EXPECT_EQ(VideoCompositor().renderImage(Platform::Imaging::Image(), 16, 8).format(),
              Platform::Imaging::PixelFormat::bgra8);
}

TEST(VideoCompositor, TransitionJoinsItsTwoLayersAtItsProgress) {
    // The transition runs from 1 s for 2 s, so progress is (time − 1) / 2. The last two numbers
    // are the tracks of the outgoing and the incoming layer.
    TransitionInfo dissolve{EffectsEngine::TransitionType::crossDissolve(), Rational(1, 1), Rational(2, 1), 1, 2};
    const auto instruction = instructionWith({layer(1), layer(2)}, {dissolve});
    VideoCompositor compositor;
    const auto red = solidFrame(width, height, {0, 0, 255});
    const auto blue = solidFrame(width, height, {255, 0, 0});
    // Composes one pixel at the given time. Leaving out the blue frame imitates an incoming clip
    // that has nothing to show.
    const auto at = [&](MediaTime time, bool withIncoming) {
        std::vector<std::pair<Platform::Media::CompositionTrackID, VideoFrame>> frames{{1, red}};
        if (withIncoming) frames.emplace_back(2, blue);
        return pixelAt(compositor.compose(makeRequest(instruction, frames, width, height, time)), 2, 2);
    };
    const Bgra mid = at(MediaTime(2, 1), true);  // progress 0.5
    // Half of the light of full red encodes to about 188, not 128, so this tells a dissolve in
    // linear light from one on encoded values.
    EXPECT_NEAR(mid.r, linearToSrgb(0.5) * 255, 1.0);
    EXPECT_NEAR(mid.b, linearToSrgb(0.5) * 255, 1.0);
    const Bgra quarter = at(MediaTime(3, 2), true);  // progress 0.25
    // A quarter of the way in, red keeps 0.75 of its light, which encodes to about 225.
    EXPECT_NEAR(quarter.r, linearToSrgb(0.75) * 255, 1.0);
    const Bgra cut = at(MediaTime(2, 1), false);  // the incoming clip has no frame: the outgoing alone
    // Progress is 0.5 here as well, yet red stays full: the lone clip is shown as it is and not
    // faded by the transition.
    EXPECT_EQ(cut.r, 255);
    EXPECT_EQ(cut.b, 0);
}

}  // namespace
}  // namespace RenderEngine
