// Renders a two-track timeline of generated clips through the builder, the media layer's composition
// source and the compositor, and reads back which clip and which source frame each sampled time shows.

#include <gtest/gtest.h>

#include <map>

#include "FrameHelpers.h"
#include "Support/MediaFixtures.h"
#include "Platform/Media/Internal/PlaybackVideoSource.h"
#include "RenderEngine/CompositionBuilder.h"
#include "Support/TempDir.h"

namespace RenderEngine {
namespace {

using namespace RenderEngineTesting;
using Builder = CompositionBuilder;
using CoreMediaPlus::Rational;
using Platform::Core::MediaTime;
using Platform::Core::Uuid;
using Platform::Media::VideoFrame;

constexpr int projectWidth = 1920;
constexpr int projectHeight = 1080;

struct Region {
    int x, y, width, height;
};
constexpr Region fullFrame{0, 0, 1920, 1080};
constexpr Region pillarboxed{240, 0, 1440, 1080};  // 4:3 scaled by 4.5, centred

// The frame index drawn in the top quarter of `region`.
int frameIndexIn(const VideoFrame& frame, Region region) {
    std::vector<std::uint8_t> luma(static_cast<std::size_t>(region.width) * region.height);
    for (int y = 0; y < region.height; ++y)
        for (int x = 0; x < region.width; ++x) {
            const Bgra p = pixelAt(frame, region.x + x, region.y + y);
            luma[static_cast<std::size_t>(y) * region.width + x] =
                static_cast<std::uint8_t>((p.r * 299 + p.g * 587 + p.b * 114) / 1000);
        }
    return TestSupport::frameIndexFromLuma(luma.data(), region.width, region.width, region.height);
}

enum class Marker { red, green, blue, none };

// The colour of the marker band drawn over the bottom quarter of each source.
Marker markerAt(const VideoFrame& frame, int x, int y) {
    const Bgra p = pixelAt(frame, x, y);
    if (p.a < 250) return Marker::none;
    if (p.r > 200 && p.g < 60 && p.b < 60) return Marker::red;
    if (p.g > 100 && p.r < 60 && p.b < 60) return Marker::green;
    if (p.b > 200 && p.r < 60 && p.g < 60) return Marker::blue;
    return Marker::none;
}

class TimelineRender : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        directory = new TestSupport::TempDir();
        const auto make = [](const char* name, int width, int height, double seconds, const char* colour) {
            TestSupport::VideoFixtureOptions options;
            options.width = width;
            options.height = height;
            options.seconds = seconds;
            options.extraFilter = std::string("drawbox=x=0:y=ih*3/4:w=iw:h=ih/4:color=") + colour + ":t=fill";
            return std::make_shared<const Platform::Media::MediaAsset>(
                TestSupport::makeIndexedVideo(directory->path() / name, options));
        };
        wide = make("wide.mp4", 1280, 720, 4, "red");
        standardB = make("b.mp4", 320, 240, 6, "green");
        standardD = make("d.mp4", 320, 240, 2, "blue");
    }
    static void TearDownTestSuite() { delete directory; }

    static inline TestSupport::TempDir* directory = nullptr;
    static inline std::shared_ptr<const Platform::Media::MediaAsset> wide, standardB, standardD;
};

Builder::ClipBuildData clip(std::shared_ptr<const Platform::Media::MediaAsset> asset, Rational start, Rational sourceIn,
                            Rational length) {
    Builder::ClipBuildData data;
    data.clipID = Uuid::random();
    data.asset = std::move(asset);
    data.startTime = start;
    data.sourceIn = sourceIn;
    data.sourceOut = sourceIn + length;
    return data;
}

TEST_F(TimelineRender, ShowsTheRightClipAndSourceFrameAtSampledTimes) {
    // Track 1: A (1280×720, from 0.4 s) on [0, 2); B (4:3, from 1 s, speed 2) on [2, 4) with a 0.8 s
    // dissolve between them; C on [4, 5) switched off. Track 2: D (4:3) on [4.4, 5).
    auto a = clip(wide, Rational(0, 1), Rational(2, 5), Rational(2, 1));
    auto b = clip(standardB, Rational(2, 1), Rational(1, 1), Rational(2, 1));
    b.speed = 2.0;
    auto c = clip(wide, Rational(4, 1), Rational(0, 1), Rational(1, 1));
    c.isEnabled = false;
    auto d = clip(standardD, Rational(22, 5), Rational(0, 1), Rational(3, 5));
    Builder::TrackBuildData lower;
    lower.clips = {a, b, c};
    lower.transitions.emplace_back(Uuid::random(), EffectsEngine::TransitionType::crossDissolve(), Rational(4, 5),
                                   a.clipID, b.clipID);
    Builder::TrackBuildData upper;
    upper.clips = {d};

    Builder builder;
    auto result = Platform::Core::syncWait(
        builder.buildComposition({lower, upper}, {}, {projectWidth, projectHeight}, Rational(1, 25)));
    auto source =
        Platform::Media::Internal::makeCompositionVideoSource(result.composition, result.videoComposition, {});
    ASSERT_NE(source, nullptr);

    struct Sample {
        int frame;        // composition time in 1/25 s
        Marker clip;      // marker colour at the picture's bottom centre
        Region region;    // where the source picture lies
        int sourceFrame;  // -1: not read (mixed or empty)
    };
    const std::vector<Sample> samples = {
        {0, Marker::red, fullFrame, 10},       {10, Marker::red, fullFrame, 20},
        {20, Marker::red, fullFrame, 30},      {30, Marker::red, fullFrame, 40},
        {38, Marker::red, fullFrame, 48},      {40, Marker::red, fullFrame, 50},  // dissolve at progress 0
        {45, Marker::none, fullFrame, -1},     {50, Marker::none, fullFrame, -1},
        {55, Marker::none, fullFrame, -1},     {60, Marker::green, pillarboxed, 45},  // dissolve over
        {70, Marker::green, pillarboxed, 65},  {80, Marker::green, pillarboxed, 85},
        {90, Marker::green, pillarboxed, 105}, {99, Marker::green, pillarboxed, 123},
        {100, Marker::none, fullFrame, -1},    {105, Marker::none, fullFrame, -1},  // C is off: nothing
        {110, Marker::blue, pillarboxed, 0},   {115, Marker::blue, pillarboxed, 5},
        {120, Marker::blue, pillarboxed, 10},  {124, Marker::blue, pillarboxed, 14},
    };
    ASSERT_EQ(samples.size(), 20u);
    std::map<int, VideoFrame> frames;
    for (const Sample& sample : samples) {
        SCOPED_TRACE("composition frame " + std::to_string(sample.frame));
        const VideoFrame frame = source->frameAt(MediaTime(sample.frame, 25));
        ASSERT_EQ(frame.width(), projectWidth);
        ASSERT_EQ(frame.height(), projectHeight);
        frames[sample.frame] = frame;
        EXPECT_EQ(markerAt(frame, 960, 1000), sample.clip);
        if (sample.sourceFrame >= 0) {
            EXPECT_EQ(frameIndexIn(frame, sample.region), sample.sourceFrame);
        }
        if (sample.region.x > 0 && sample.sourceFrame >= 0) {
            EXPECT_EQ(pixelAt(frame, 100, 540).a, 0) << "pillarbox bar";
            EXPECT_EQ(markerAt(frame, 250, 1075), sample.clip) << "the picture's corner is not cropped";
        }
        if (sample.clip == Marker::red) {
            EXPECT_EQ(markerAt(frame, 5, 1075), Marker::red) << "720p scaled, not cropped";
        }
        if (sample.frame >= 100 && sample.frame < 110) {
            EXPECT_EQ(pixelAt(frame, 960, 540).a, 0) << "gap";
        }
    }

    // Inside the dissolve each pixel mixes A's and B's pictures in linear light by the progress.
    const Bgra red = pixelAt(frames.at(38), 960, 1000), green = pixelAt(frames.at(60), 960, 1000);
    for (const auto& [frameNumber, progress] : {std::pair{45, 0.25}, std::pair{50, 0.5}, std::pair{55, 0.75}}) {
        const Bgra mixed = pixelAt(frames.at(frameNumber), 960, 1000);
        const auto mix = [p = progress](int from, int to) {
            return linearToSrgb(linearOf(from) * (1 - p) + linearOf(to) * p) * 255;
        };
        EXPECT_NEAR(mixed.r, mix(red.r, green.r), 2.0) << "progress " << progress;
        EXPECT_NEAR(mixed.g, mix(red.g, green.g), 2.0) << "progress " << progress;
    }
}

// The composition of `alone` on a track of its own, 640 × 360 at 25 fps.
auto compositionOf(const auto& alone) {
    Builder::TrackBuildData track;
    track.clips = {alone};
    return Platform::Core::syncWait(Builder().buildComposition({track}, {}, {640, 360}, Rational(1, 25)));
}

TEST_F(TimelineRender, SpeedRampMapsClipTimeThroughItsCurve) {
    // Source offset = ramp(clip offset): slow (0.5×) over the first second, then fast (2×).
    auto ramped = clip(standardB, Rational(1, 1), Rational(1, 2), Rational(2, 1));
    ramped.speedRamp = CoreMediaPlus::TimeRemapCurve({{0, 0, {1.0 / 3, 1.0 / 3}, {2.0 / 3, 2.0 / 3}},
                                                      {1, 0.5, {1.0 / 3, 1.0 / 3}, {2.0 / 3, 2.0 / 3}},
                                                      {2, 2.5, {1.0 / 3, 1.0 / 3}, {2.0 / 3, 2.0 / 3}}});
    const auto result = compositionOf(ramped);
    const auto& segments = result.composition->tracks().at(0).segments;
    ASSERT_EQ(segments.size(), 1u);
    for (const auto& [timeline, source] :
         {std::pair{1.0, 0.5}, std::pair{1.5, 0.75}, std::pair{2.0, 1.0}, std::pair{2.5, 2.0}}) {
        const double expected = 0.5 + ramped.speedRamp->sourceTime(timeline - 1.0);
        EXPECT_NEAR(expected, source, 0.01) << "slow, then fast";
        EXPECT_NEAR(Platform::Media::toSeconds(segments[0].sourceTime(MediaTime::fromSeconds(timeline, 600))), expected,
                    1.0 / 600)
            << "at timeline " << timeline;
    }
}

// A ramp that reaches before the media's start builds, holding the first frame there, instead of refusing the
// whole track (and with it every playback and export of the timeline).
TEST_F(TimelineRender, SpeedRampBeforeTheMediasStartHoldsItsFirstFrame) {
    auto ramped = clip(standardB, Rational(0, 1), Rational(0, 1), Rational(2, 1));
    ramped.speedRamp = CoreMediaPlus::TimeRemapCurve(
        {{0, -1, {1.0 / 3, 1.0 / 3}, {2.0 / 3, 2.0 / 3}}, {2, 1, {1.0 / 3, 1.0 / 3}, {2.0 / 3, 2.0 / 3}}});
    const auto result = compositionOf(ramped);
    const auto& segments = result.composition->tracks().at(0).segments;
    ASSERT_EQ(segments.size(), 1u);
    for (const auto& [timeline, source] : {std::pair{0.0, 0.0}, std::pair{0.5, 0.0}, std::pair{2.0, 1.0}})
        EXPECT_NEAR(Platform::Media::toSeconds(segments[0].sourceTime(MediaTime::fromSeconds(timeline, 600))), source,
                    1.0 / 600)
            << "at timeline " << timeline;
}

}  // namespace
}  // namespace RenderEngine
