// Frames for 10-bit encoders: sources deeper than 8 bits are read to the working values without an 8-bit step, a
// composed frame is written into each encoder's layout from those values and rounded once, and a span nothing alters
// skips the composition for every layout — the source itself where the layouts match, one conversion where not. An
// opaque source fills a layout's alpha plane with opaque codes either way; a source with alpha (ProRes 4444 decodes
// to 12 bits with 12-bit alpha) brings its own, at its own depth, and is composed over black for a layout without.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "EffectsEngine/EffectInstance.h"
#include "EffectsEngine/EffectStack.h"
#include "FrameHelpers.h"
#include "Instructions.h"
#include "RenderEngine/CompositorInstruction.h"
#include "RenderEngine/VideoCompositor.h"

namespace RenderEngine {
namespace {

using namespace RenderEngineTesting;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::Rational;
using Platform::Core::MediaTime;
using Platform::Core::Uuid;
using Platform::Media::ColorRange;
using Platform::Media::PixelFormat;
using Platform::Media::VideoFrame;
using Platform::Media::YCbCrMatrix;

constexpr int deepFrameWidth = 96;
constexpr int deepFrameHeight = 6;
const MediaTime frameDuration(1, 24);

int chromaWidth(PixelFormat format, int w) { return Platform::Media::hasHalfWidthChroma(format) ? (w + 1) / 2 : w; }
int chromaHeight(PixelFormat format, int h) { return Platform::Media::hasHalfHeightChroma(format) ? (h + 1) / 2 : h; }

int sampleAt(const VideoFrame& frame, int plane, int x, int y) {
    const std::uint8_t* row = frame.plane(plane).data + std::ptrdiff_t(y) * frame.plane(plane).stride;
    if (Platform::Media::bitsPerComponent(frame.format()) == 8) return row[x];
    std::uint16_t sample;
    std::memcpy(&sample, row + 2 * x, 2);
    return sample;
}

void setSample(VideoFrame& frame, int plane, int x, int y, int value) {
    std::uint8_t* row = frame.mutableData(plane) + std::ptrdiff_t(y) * frame.plane(plane).stride;
    if (Platform::Media::bitsPerComponent(frame.format()) == 8) {
        row[x] = static_cast<std::uint8_t>(value);
        return;
    }
    const auto sample = static_cast<std::uint16_t>(value);
    std::memcpy(row + 2 * x, &sample, 2);
}

int opaqueCode(PixelFormat format) { return (1 << Platform::Media::bitsPerComponent(format)) - 1; }

// The alpha of column x in a frame with an alpha plane: transparent, opaque, then codes between 8-bit steps.
int alphaCode(PixelFormat format, int x) {
    const int opaque = opaqueCode(format);
    return x == 0 ? 0 : x == 1 ? opaque : std::min(opaque, x * (opaque / deepFrameWidth) + 1);
}

// A decoded-looking frame: a luma ramp rising one code of its depth per column (finer than an 8-bit step), on
// chroma a little off neutral, every R'G'B' inside 0–1, and straight alpha (`alphaCode`) where the layout has it;
// BT.709 limited range, untagged curve.
VideoFrame rampFrame(PixelFormat format) {
    VideoFrame frame = VideoFrame::allocate(format, deepFrameWidth, deepFrameHeight);
    const int scale = 1 << (Platform::Media::bitsPerComponent(format) - 8);
    for (int y = 0; y < deepFrameHeight; ++y)
        for (int x = 0; x < deepFrameWidth; ++x) setSample(frame, 0, x, y, 110 * scale + x);
    for (int y = 0; y < chromaHeight(format, deepFrameHeight); ++y)
        for (int x = 0; x < chromaWidth(format, deepFrameWidth); ++x) {
            setSample(frame, 1, x, y, 128 * scale + 6 * scale + (x % 3));
            setSample(frame, 2, x, y, 128 * scale - 5 * scale - (x % 2));
        }
    if (Platform::Media::hasAlphaPlane(format))
        for (int y = 0; y < deepFrameHeight; ++y)
            for (int x = 0; x < deepFrameWidth; ++x) setSample(frame, 3, x, y, alphaCode(format, x));
    frame.color = {YCbCrMatrix::bt709, ColorRange::limited, Platform::Media::ColorPrimaries::bt709,
                   Platform::Media::TransferFunction::bt709};
    frame.duration = frameDuration;
    return frame;
}

// A brightness of zero changes nothing, but it is an effect: the frame is composed.
std::shared_ptr<EffectsEngine::EffectStack> neutralEffect() {
    auto stack = std::make_shared<EffectsEngine::EffectStack>();
    stack->append(std::make_shared<EffectsEngine::EffectInstance>(
        Uuid::random(), "builtin.brightness", "Brightness",
        CoreMediaPlus::ParameterValues::Map{{"brightness", ParameterValue::ofFloat(0.0)}}));
    return stack;
}

VideoFrame composeFor(VideoCompositor& compositor, std::shared_ptr<const CompositorInstruction> instruction,
                      const VideoFrame& source, PixelFormat output) {
    auto request = makeRequest(std::move(instruction), {{1, source}}, deepFrameWidth, deepFrameHeight);
    request.frameDuration = frameDuration;
    request.preferredOutputFormat = output;
    return compositor.compose(request);
}

// Samples of the frame's alpha plane below the opaque code; none for a layout without alpha.
int transparentSamples(const VideoFrame& frame) {
    if (!Platform::Media::hasAlphaPlane(frame.format())) return 0;
    const int opaque = (1 << Platform::Media::bitsPerComponent(frame.format())) - 1;
    int count = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) count += sampleAt(frame, 3, x, y) != opaque;
    return count;
}

std::size_t distinctLumaLevels(const VideoFrame& frame, int row) {
    std::set<int> levels;
    for (int x = 0; x < frame.width(); ++x) levels.insert(sampleAt(frame, 0, x, row));
    return levels.size();
}

TEST(DeepEncoderFrames, AComposedDeepFrameKeepsItsCodesInEveryEncoderLayout) {
    struct Case {
        PixelFormat source;
        PixelFormat output;
    };
    const Case cases[] = {
        {PixelFormat::yuv422p10, PixelFormat::yuv422p10},   // ProRes 422 master to ProRes 422
        {PixelFormat::yuv422p10, PixelFormat::yuv444p10},   // to 10-bit 4:4:4
        {PixelFormat::yuv422p10, PixelFormat::yuva444p10},  // to ProRes 4444
        {PixelFormat::yuv422p10, PixelFormat::yuv420p10},   // to HEVC Main 10
        {PixelFormat::yuv420p10, PixelFormat::yuv420p10},  {PixelFormat::yuv444p10, PixelFormat::yuv444p10},
        {PixelFormat::yuv444p12, PixelFormat::yuv444p10},  // ProRes 4444 as decoded
        {PixelFormat::yuv422p10, PixelFormat::yuv420p},    // to H.264: 8-bit codes, each rounded once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Platform::Media::pixelFormatName(c.source)) + " to " +
                     std::string(Platform::Media::pixelFormatName(c.output)));
        const VideoFrame source = rampFrame(c.source);
        VideoCompositor compositor;
        const VideoFrame composed = composeFor(compositor, oneLayer(neutralEffect()), source, c.output);
        ASSERT_EQ(composed.format(), c.output);
        EXPECT_EQ(compositor.passedThroughFrameCount() + compositor.convertedFrameCount(), 0u) << "composed";
        // Codes of the output's depth from the source's: the same at the same depth.
        const double scale = double(1 << Platform::Media::bitsPerComponent(c.output)) /
                             double(1 << Platform::Media::bitsPerComponent(c.source));
        double lumaError = 0, chromaError = 0;
        int worstLuma = 0;
        for (int y = 0; y < deepFrameHeight; ++y) {
            for (int x = 0; x < deepFrameWidth; ++x) {
                const double want = sampleAt(source, 0, x, y) * scale;
                const double difference = std::abs(sampleAt(composed, 0, x, y) - want);
                lumaError += difference;
                worstLuma = std::max(worstLuma, int(std::ceil(difference - 0.5)));
            }
            if (scale == 1) {
                EXPECT_EQ(distinctLumaLevels(composed, y), distinctLumaLevels(source, y)) << "row " << y;
            }
        }
        // Chroma of a block whose source samples are equal keeps them (rows and columns of equal chroma pairs).
        const int sourceStep = Platform::Media::hasHalfWidthChroma(c.source) ? 2 : 1;
        const int outputStep = Platform::Media::hasHalfWidthChroma(c.output) ? 2 : 1;
        int chromaSamples = 0;
        for (int x = 0; x < deepFrameWidth; x += 6) {
            chromaSamples += 2;
            chromaError +=
                std::abs(sampleAt(composed, 1, x / outputStep, 0) - sampleAt(source, 1, x / sourceStep, 0) * scale);
            chromaError +=
                std::abs(sampleAt(composed, 2, x / outputStep, 0) - sampleAt(source, 2, x / sourceStep, 0) * scale);
        }
        EXPECT_LE(worstLuma, 0) << "every luma code is the source's, rounded once at the output's depth";
        EXPECT_EQ(transparentSamples(composed), 0);
        EXPECT_LT(lumaError / (deepFrameWidth * deepFrameHeight), scale == 1 ? 0.01 : 0.26);
        EXPECT_LT(chromaError / chromaSamples, 1.0);
    }
}

TEST(DeepEncoderFrames, AnUnalteredSpanSkipsCompositionForEveryLayout) {
    const PixelFormat sources[] = {PixelFormat::yuv420p, PixelFormat::yuv420p10, PixelFormat::yuv422p10,
                                   PixelFormat::yuv444p10, PixelFormat::yuv444p12};
    const PixelFormat outputs[] = {PixelFormat::yuv420p, PixelFormat::yuv420p10, PixelFormat::yuv422p10,
                                   PixelFormat::yuv444p10, PixelFormat::yuva444p10};
    for (const PixelFormat from : sources)
        for (const PixelFormat to : outputs) {
            SCOPED_TRACE(std::string(Platform::Media::pixelFormatName(from)) + " to " +
                         std::string(Platform::Media::pixelFormatName(to)));
            const VideoFrame source = rampFrame(from);
            VideoCompositor compositor;
            const VideoFrame out = composeFor(compositor, oneLayer(), source, to);
            ASSERT_EQ(out.format(), to);
            ASSERT_EQ(out.width(), deepFrameWidth);
            ASSERT_EQ(out.height(), deepFrameHeight);
            if (from == to) {
                EXPECT_EQ(compositor.passedThroughFrameCount(), 1u);
                EXPECT_EQ(out.plane(0).data, source.plane(0).data) << "the source frame itself";
                continue;
            }
            EXPECT_EQ(compositor.convertedFrameCount(), 1u);
            EXPECT_EQ(out.color.matrix, YCbCrMatrix::bt709);
            EXPECT_EQ(out.color.range, ColorRange::limited);
            // Luma is only rescaled to the output's depth.
            const double scale = double(1 << Platform::Media::bitsPerComponent(to)) /
                                 double(1 << Platform::Media::bitsPerComponent(from));
            double error = 0;
            for (int y = 0; y < deepFrameHeight; ++y)
                for (int x = 0; x < deepFrameWidth; ++x)
                    error += std::abs(sampleAt(out, 0, x, y) - sampleAt(source, 0, x, y) * scale);
            EXPECT_LT(error / (deepFrameWidth * deepFrameHeight), 1.0);
            EXPECT_EQ(transparentSamples(out), 0);
        }
}

TEST(DeepEncoderFrames, ADeepSourceComposedForTheScreenKeepsItsRamp) {
    // No encoder asking: the configuration's 8-bit RGB, but from the 10-bit values, not from 8-bit Y'CbCr: a ramp
    // rising a quarter of an 8-bit step per column rises by whole steps every four columns, never jumping two.
    VideoCompositor compositor;
    const VideoFrame out = compositor.compose(
        makeRequest(oneLayer(), {{1, rampFrame(PixelFormat::yuv422p10)}}, deepFrameWidth, deepFrameHeight));
    ASSERT_EQ(out.format(), PixelFormat::bgra8);
    for (int x = 1; x < deepFrameWidth; ++x) {
        const int step = pixelAt(out, x, 0).g - pixelAt(out, x - 1, 0).g;
        EXPECT_TRUE(step == 0 || step == 1) << "column " << x;
    }
    EXPECT_GE(pixelAt(out, deepFrameWidth - 1, 0).g - pixelAt(out, 0, 0).g, 20);
}

TEST(DeepEncoderFrames, ASourcesAlphaReachesTheAlphaLayoutAtItsOwnDepth) {
    for (const PixelFormat from : {PixelFormat::yuva444p10, PixelFormat::yuva444p12})
        for (const bool composed : {true, false}) {
            SCOPED_TRACE(std::string(Platform::Media::pixelFormatName(from)) +
                         (composed ? ", composed" : ", left unaltered"));
            const VideoFrame source = rampFrame(from);
            VideoCompositor compositor;
            const VideoFrame out = composeFor(compositor, composed ? oneLayer(neutralEffect()) : oneLayer(), source,
                                              PixelFormat::yuva444p10);
            ASSERT_EQ(out.format(), PixelFormat::yuva444p10);
            EXPECT_EQ(compositor.passedThroughFrameCount() + compositor.convertedFrameCount(), composed ? 0u : 1u);
            const double scale = 1023.0 / opaqueCode(from);  // coverage spans every code of each depth
            const double lumaScale = double(1 << 10) / double(1 << Platform::Media::bitsPerComponent(from));
            for (int x = 0; x < deepFrameWidth; ++x) {
                SCOPED_TRACE("column " + std::to_string(x));
                EXPECT_EQ(sampleAt(out, 3, x, 0), std::lround(alphaCode(from, x) * scale)) << "rounded once";
                // The straight colour beside it, wherever anything covers the pixel.
                if (alphaCode(from, x) > 0) {
                    EXPECT_NEAR(sampleAt(out, 0, x, 0), sampleAt(source, 0, x, 0) * lumaScale, 0.5 + 1e-9);
                }
            }
        }
}

TEST(DeepEncoderFrames, ASourceWithAlphaIsComposedOverBlackForALayoutWithoutAlpha) {
    for (const PixelFormat to : {PixelFormat::yuv444p10, PixelFormat::yuv422p10, PixelFormat::yuv420p}) {
        SCOPED_TRACE(Platform::Media::pixelFormatName(to));
        const VideoFrame source = rampFrame(PixelFormat::yuva444p12);
        VideoCompositor compositor;
        const VideoFrame out = composeFor(compositor, oneLayer(), source, to);
        ASSERT_EQ(out.format(), to);
        EXPECT_EQ(compositor.passedThroughFrameCount() + compositor.convertedFrameCount(), 0u)
            << "its straight colour is not the picture";
        const int black = 16 << (Platform::Media::bitsPerComponent(to) - 8);
        const double scale = double(1 << Platform::Media::bitsPerComponent(to)) / 4096.0;
        EXPECT_EQ(sampleAt(out, 0, 0, 0), black) << "transparent";
        EXPECT_NEAR(sampleAt(out, 0, 1, 0), sampleAt(source, 0, 1, 0) * scale, 0.5 + 1e-9) << "opaque";
        for (int x = 2; x < deepFrameWidth; ++x)
            EXPECT_LT(sampleAt(out, 0, x, 0), sampleAt(source, 0, x, 0) * scale - 1) << "column " << x << " faded";
    }
}

}  // namespace
}  // namespace RenderEngine
