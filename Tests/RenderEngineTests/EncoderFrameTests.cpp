// The compositor's frames for an H.264 encoder: decoded 4:2:0 sources are read in place, frames are composed
// straight into 4:2:0, and a span nothing alters hands its source frame on untouched — each giving the
// pictures of the RGB road (libswscale conversions around a BGRA composition) within codec rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "EffectsEngine/EffectInstance.h"
#include "EffectsEngine/EffectStack.h"
#include "FrameHelpers.h"
#include "Instructions.h"
#include "Platform/Media/FrameConverter.h"
#include "Platform/Media/MovieWriter.h"
#include "Platform/Media/VideoDecoder.h"
#include "RenderEngine/CompositorInstruction.h"
#include "RenderEngine/DisplayFrame.h"
#include "RenderEngine/VideoCompositor.h"
#include "Support/MediaFixtures.h"
#include "Support/Subprocess.h"
#include "Support/TempDir.h"

namespace RenderEngine {
namespace {

using namespace RenderEngineTesting;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::Rational;
using Platform::Core::MediaTime;
using Platform::Core::Uuid;
using Platform::Media::ColorDescription;
using Platform::Media::ColorRange;
using Platform::Media::MediaTimeRange;
using Platform::Media::PixelFormat;
using Platform::Media::VideoFrame;
using Platform::Media::YCbCrMatrix;

// With both sizes even, the 4:2:0 chroma planes are exactly 48 by 27. encoderRequest always asks
// for this size, so a test that needs another output size has to build its own request.
constexpr int encodedWidth = 96;
constexpr int encodedHeight = 54;
// Serves both as the description that decoded() stamps on its sources and as the target of the
// libswscale conversion the composed frames are measured against. The two must agree, or the
// differences would measure a change of matrix or range instead of rounding.
const ColorDescription bt709Limited{YCbCrMatrix::bt709, ColorRange::limited, Platform::Media::ColorPrimaries::bt709,
                                    Platform::Media::TransferFunction::bt709};
// Sources from decoded() last this long by default and encoderRequest asks for the same, so a
// plain source fits its output slot exactly. The 1/25 case below breaks that match on purpose.
const MediaTime encodedFrameDuration(1, 30);

// Smooth colour ramps with a hard edge in the middle: 4:2:0 rounding stays small but a wrong matrix, range or
// row order shows.
VideoFrame rgbPicture(int w = encodedWidth, int h = encodedHeight) {
    // For the default 96 by 54, blue runs from 40 to 248, green from 30 to 206 and red falls from
    // 200 to 82. The channels move in different directions, so swapped channels or flipped rows
    // give large differences.
    return makeFrame(w, h, [w, h](int x, int y) {
        // The step at half width lifts blue from 113 at x = 47 to 175 at x = 48. That is the sharp
        // chroma change which the looser Cb and Cr limits below allow for.
        const int edge = x < w / 2 ? 0 : 60;
        return Bgra{(40 + x * 150 / w + edge) % 256, 30 + y * 180 / h, 200 - x * 120 / w, 255};
    });
}

// The picture as a decoder gives it: BT.709 limited-range 4:2:0.
VideoFrame decoded(const VideoFrame& rgb, ColorRange range = ColorRange::limited,
                   MediaTime duration = encodedFrameDuration) {
    // The size stays the same, so only the colour layout changes on the way and the limits of the
    // tests need not cover any scaling.
    Platform::Media::FrameConverter converter;
    ColorDescription target = bt709Limited;
    target.range = range;
    VideoFrame frame = converter.convert(rgb, PixelFormat::yuv420p, rgb.width(), rgb.height(), target);
    // Colour and duration are written onto the frame explicitly because the cases below turn on
    // them: a full range or a different duration must keep a source from being passed through.
    frame.color = target;
    frame.duration = duration;
    return frame;
}

// Builds a stack holding a single brightness effect. An amount of 0 leaves the picture as it is
// but still counts as an effect, which the tests use to force a composition of an otherwise
// untouched source.
std::shared_ptr<EffectsEngine::EffectStack> brightness(double amount) {
    auto stack = std::make_shared<EffectsEngine::EffectStack>();
    stack->append(std::make_shared<EffectsEngine::EffectInstance>(
        Uuid::random(), "builtin.brightness", "Brightness",
        CoreMediaPlus::ParameterValues::Map{{"brightness", ParameterValue::ofFloat(amount)}}));
    return stack;
}

// Asks for a frame as an H.264 export would: 96 by 54, lasting 1/30 s, in 8-bit 4:2:0. Callers
// alter single fields of the result to make the neighbouring cases, such as a viewer's request.
Platform::Media::VideoCompositionRequest encoderRequest(std::shared_ptr<const CompositorInstruction> instruction,
                                                        std::vector<std::pair<int, VideoFrame>> frames) {
    // A vector of pairs keyed by int does not convert to one keyed by CompositionTrackID, so the
    // range constructor converts the pairs one by one.
    std::vector<std::pair<Platform::Media::CompositionTrackID, VideoFrame>> sources(frames.begin(), frames.end());
    auto request = makeRequest(std::move(instruction), std::move(sources), encodedWidth, encodedHeight);
    request.frameDuration = encodedFrameDuration;
    // A preference for 4:2:0 is what marks the request as an encoder's; without it the compositor
    // answers in BGRA unless a viewer's request is passed through.
    request.preferredOutputFormat = PixelFormat::yuv420p;
    return request;
}

// Largest difference of two same-sized frames, plane by plane.
int largestDifference(const VideoFrame& a, const VideoFrame& b, int plane) {
    // Both frames must share format and size, since the bounds come from `a` alone. A format other
    // than yuv420p is taken as one plane of four bytes a pixel, so only plane 0 makes sense there.
    const bool chroma = plane > 0 && a.format() == PixelFormat::yuv420p;
    // Width counts bytes, not pixels: a 96-pixel row is 96 bytes of luma, 48 of chroma or 384 of
    // BGRA. Odd sizes round up, as 4:2:0 chroma planes do.
    const int w = chroma ? (a.width() + 1) / 2 : a.width() * (a.format() == PixelFormat::yuv420p ? 1 : 4);
    const int h = chroma ? (a.height() + 1) / 2 : a.height();
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Each frame is stepped by its own stride, because two frames of one size may pad
            // their rows differently. Padding is not compared.
            const int p = a.plane(plane).data[std::ptrdiff_t(y) * a.plane(plane).stride + x];
            const int q = b.plane(plane).data[std::ptrdiff_t(y) * b.plane(plane).stride + x];
            worst = std::max(worst, std::abs(p - q));
        }
    return worst;
}

// The same decoded picture goes in twice, once as 4:2:0 read by the compositor itself and once
// converted to BGRA by libswscale beforehand. The effect is the same on both sides, so a
// difference comes from how the source was read.
TEST(EncoderFrames, ADecodedFourTwoZeroSourceComposesLikeItsRgbConversion) {
    const VideoFrame source = decoded(rgbPicture());
    Platform::Media::FrameConverter converter;
    const VideoFrame asRgb = converter.convert(source, PixelFormat::bgra8, encodedWidth, encodedHeight);
    VideoCompositor compositor;
    const auto instruction = instructionWith({layer(1, 1.0, CoreMediaPlus::BlendMode::normal, brightness(0.1))});
    const VideoFrame fromYCbCr =
        compositor.compose(makeRequest(instruction, {{1, source}}, encodedWidth, encodedHeight));
    // Neither request states an output format, so both results come back as BGRA and can be
    // compared in plane 0, alpha bytes included.
    const VideoFrame fromRgb = compositor.compose(makeRequest(instruction, {{1, asRgb}}, encodedWidth, encodedHeight));
    ASSERT_EQ(fromYCbCr.format(), PixelFormat::bgra8) << "no encoder asked: the configuration's layout";
    // libswscale's 8-bit conversion rounds at 15 bits; ours at 16.
    EXPECT_LE(largestDifference(fromYCbCr, fromRgb, 0), 3);
}

// Takes one composition down two roads, straight into 4:2:0 and through BGRA followed by
// libswscale, and compares them plane by plane. The effect rules out a pass-through, which would
// make the direct frame the source itself.
TEST(EncoderFrames, AComposedFrameForTheEncoderMatchesTheConvertedRgbComposition) {
    const VideoFrame source = decoded(rgbPicture());
    VideoCompositor compositor;
    const auto instruction = instructionWith({layer(1, 1.0, CoreMediaPlus::BlendMode::normal, brightness(0.1))});
    const VideoFrame direct = compositor.compose(encoderRequest(instruction, {{1, source}}));
    ASSERT_EQ(direct.format(), PixelFormat::yuv420p);
    ASSERT_EQ(direct.width(), encodedWidth);
    ASSERT_EQ(direct.height(), encodedHeight);
    EXPECT_EQ(direct.color.matrix, YCbCrMatrix::bt709);
    EXPECT_EQ(direct.color.range, ColorRange::limited);
    EXPECT_EQ(compositor.passedThroughFrameCount(), 0u) << "an effect is composed";

    // The same compositor and instruction are used again, now without an encoder's preference, to
    // get the BGRA picture that libswscale then converts to the encoder's layout.
    const VideoFrame rgb = compositor.compose(makeRequest(instruction, {{1, source}}, encodedWidth, encodedHeight));
    Platform::Media::FrameConverter converter;
    const VideoFrame converted =
        converter.convert(rgb, PixelFormat::yuv420p, encodedWidth, encodedHeight, bt709Limited);
    // Luma has one sample per pixel, so no chroma filter enters into it and a difference of one
    // code is enough for rounding.
    EXPECT_LE(largestDifference(direct, converted, 0), 1) << "luma";
    // Box-averaged chroma against libswscale's bicubic filter, across the picture's hard edge.
    EXPECT_LE(largestDifference(direct, converted, 1), 12) << "Cb";
    EXPECT_LE(largestDifference(direct, converted, 2), 12) << "Cr";
}

// Starts from a source that is passed through and varies what the frame, the layers or the request
// look like. Both the counter and the identity of the pixels are checked, so a copy of the right
// picture would not pass.
TEST(EncoderFrames, OnlyASpanNothingAltersHandsItsSourceFrameOn) {
    const VideoFrame source = decoded(rgbPicture());
    // `forEncoder` and `forViewer` say who asks; with both false the request is a plain one and
    // even an unaltered layer is composed. `passesThrough` is the expected outcome. `forViewer`
    // has a default so that the encoder cases can leave it out.
    struct Case {
        std::string name;
        std::shared_ptr<const CompositorInstruction> instruction;
        VideoFrame frame;
        bool forEncoder;
        bool passesThrough;
        bool forViewer = false;
    };
    // The first row is the baseline. The size row uses a 48 by 28 source for a 96 by 54 output,
    // and the frame rate row a source lasting 1/25 s in a 1/30 s slot.
    const std::vector<Case> cases = {
        {"one plain layer", instructionWith({layer(1)}), source, true, true},
        {"an effect", instructionWith({layer(1, 1.0, CoreMediaPlus::BlendMode::normal, brightness(0.1))}), source, true,
         false},
        {"opacity below 1", instructionWith({layer(1, 0.5)}), source, true, false},
        {"another size", instructionWith({layer(1)}), decoded(rgbPicture(48, 28)), true, false},
        {"another frame rate", instructionWith({layer(1)}),
         decoded(rgbPicture(), ColorRange::limited, MediaTime(1, 25)), true, false},
        {"full range", instructionWith({layer(1)}), decoded(rgbPicture(), ColorRange::full), true, false},
        {"two layers", instructionWith({layer(1), layer(2)}), source, true, false},
        {"no encoder asking", instructionWith({layer(1)}), source, false, false},
        {"a viewer asking", instructionWith({layer(1)}), source, false, true, true},
        {"a viewer asking, an effect",
         instructionWith({layer(1, 1.0, CoreMediaPlus::BlendMode::normal, brightness(0.1))}), source, false, false,
         true},
        {"a viewer asking, two layers", instructionWith({layer(1), layer(2)}), source, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new compositor for each case starts its counter at zero, so the count after one frame
        // is 1 or 0.
        VideoCompositor compositor;
        // Both tracks get the frame whatever the instruction uses. A case with one layer therefore
        // also shows that an extra source in the request does not prevent the pass-through.
        auto request = encoderRequest(c.instruction, {{1, c.frame}, {2, c.frame}});
        if (!c.forEncoder) request.preferredOutputFormat.reset();
        request.forViewer = c.forViewer;
        const VideoFrame out = compositor.compose(request);
        EXPECT_EQ(compositor.passedThroughFrameCount(), c.passesThrough ? 1u : 0u);
        // Equal plane pointers mean the source's own pixels were handed on; a composed frame has
        // pixels of its own.
        EXPECT_EQ(out.plane(0).data == c.frame.plane(0).data, c.passesThrough);
        // The output has the requested size in each case, including the one whose source is half
        // as wide and has to be scaled up.
        EXPECT_EQ(out.width(), encodedWidth);
        EXPECT_EQ(out.height(), encodedHeight);
    }
}

// Guards the shortcut itself: skipping the composition must not change the picture. If the two
// drifted apart, a cut between an untouched span and one with an effect would show a jump in
// colour.
TEST(EncoderFrames, APassedThroughFrameEqualsTheComposedOne) {
    const VideoFrame source = decoded(rgbPicture());
    VideoCompositor compositor;
    const VideoFrame passed = compositor.compose(encoderRequest(instructionWith({layer(1)}), {{1, source}}));
    ASSERT_EQ(compositor.passedThroughFrameCount(), 1u);
    // A brightness of zero changes nothing but is an effect, so this one is composed.
    const VideoFrame composed = compositor.compose(encoderRequest(
        instructionWith({layer(1, 1.0, CoreMediaPlus::BlendMode::normal, brightness(0))}), {{1, source}}));
    // The count is still 1, which proves the second frame was really composed. Otherwise the
    // comparison would set the source against itself.
    ASSERT_EQ(compositor.passedThroughFrameCount(), 1u);
    EXPECT_LE(largestDifference(passed, composed, 0), 1) << "luma";
    EXPECT_LE(largestDifference(passed, composed, 1), 2) << "Cb";
    EXPECT_LE(largestDifference(passed, composed, 2), 2) << "Cr";
}

// What plays is what exports: playing, a span nothing alters is given the very frame an H.264 export encodes, and
// the screen shows it like the picture composed through linear light.
TEST(EncoderFrames, AViewerIsGivenTheFrameTheEncoderGetsAndShowsItLikeTheComposedOne) {
    const VideoFrame source = decoded(rgbPicture());
    VideoCompositor compositor;
    // Built with makeRequest rather than encoderRequest, so no output format is preferred and the
    // viewer flag alone allows the 4:2:0 source through.
    auto forViewer = makeRequest(instructionWith({layer(1)}), {{1, source}}, encodedWidth, encodedHeight);
    forViewer.frameDuration = encodedFrameDuration;
    forViewer.forViewer = true;
    const VideoFrame played = compositor.compose(forViewer);
    const VideoFrame exported = compositor.compose(encoderRequest(instructionWith({layer(1)}), {{1, source}}));
    // The counter adds up over the compositor's life: one frame for the viewer and one for the
    // encoder.
    ASSERT_EQ(compositor.passedThroughFrameCount(), 2u);
    ASSERT_EQ(played.format(), exported.format());
    EXPECT_EQ(played.plane(0).data, exported.plane(0).data);
    EXPECT_EQ(played.plane(1).data, exported.plane(1).data);
    EXPECT_EQ(played.plane(2).data, exported.plane(2).data);

    // A brightness of zero changes nothing but is an effect: composed, as every frame was before.
    forViewer.instruction = instructionWith({layer(1, 1.0, CoreMediaPlus::BlendMode::normal, brightness(0))});
    // The zero brightness forces a composition, and without a preferred format it comes back as
    // BGRA. That gives the second picture for the comparison on screen.
    const VideoFrame composed = compositor.compose(forViewer);
    ASSERT_EQ(composed.format(), PixelFormat::bgra8);
    // The screen's picture of each at the frame's own size: the linear-light round trip changes nothing but rounding.
    Platform::Media::FrameConverter converter(displayResampling);
    // Both frames go through displayFrame with the same converter, so the 4:2:0 frame and the BGRA
    // frame are compared as the viewer would draw them, not as stored.
    EXPECT_LE(largestDifference(displayFrame(played, encodedWidth, encodedHeight, converter),
                                displayFrame(composed, encodedWidth, encodedHeight, converter), 0),
              3);
}

// The samples of a planar frame in 8-bit steps (10-bit codes over 4), plane after plane, rows without padding.
std::vector<double> samplesOf(const VideoFrame& frame) {
    // Expects a three-plane 4:2:0 or 4:2:2 frame. A format other than yuv420p is read as 16-bit
    // samples holding 10-bit codes, so a code of 514 becomes 128.5.
    const bool wide = frame.format() != PixelFormat::yuv420p;
    // 4:2:2 halves chroma across but not down. At 192 by 108 a 4:2:0 frame gives 20736 + 2 × 5184
    // = 31104 samples, and a 4:2:2 frame 20736 + 2 × 10368 = 41472.
    const int chromaHeight = frame.format() == PixelFormat::yuv422p10 ? frame.height() : (frame.height() + 1) / 2;
    std::vector<double> samples;
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane == 0 ? frame.width() : (frame.width() + 1) / 2,
                  h = plane == 0 ? frame.height() : chromaHeight;
        for (int y = 0; y < h; ++y) {
            // The stride counts bytes, so the row is found with a byte pointer and only then read
            // as 16-bit samples where the format is wide.
            const std::uint8_t* row = frame.plane(plane).data + std::ptrdiff_t(y) * frame.plane(plane).stride;
            for (int x = 0; x < w; ++x)
                samples.push_back(wide ? reinterpret_cast<const std::uint16_t*>(row)[x] / 4.0 : row[x]);
        }
    }
    return samples;
}

// Peak signal-to-noise ratio of two sample lists in 8-bit steps, in dB.
double psnr(const std::vector<double>& a, const std::vector<double>& b) {
    // Needs a non-empty `a` and a `b` at least as long; callers check the sizes first.
    double squares = 0;
    for (std::size_t i = 0; i < a.size(); ++i) squares += (a[i] - b[i]) * (a[i] - b[i]);
    const double mean = squares / double(a.size());
    // Identical lists have a mean error of 0, which cannot be divided by, so 99 stands for a
    // perfect match. A mean squared error of 4, or two steps off throughout, gives about 42.1 dB,
    // just above the limit used below.
    return mean == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mean);
}

TEST(EncoderFrames, EachEncoderGetsItsOwnLayoutAndItsMovieShowsTheComposition) {
    // A real clip, decoded as 4:2:0 and composed with an effect straight into each encoder's layout (the 8-bit
    // 4:2:0 road matches the RGB road: see above); the movie, decoded back by the ffmpeg command line in its own
    // layout, shows the frame handed over.
    TestSupport::TempDir dir;
    constexpr int w = 192, h = 108;
    const auto clip = TestSupport::makeIndexedVideo(
        dir.path() / "clip.mp4",
        {.width = w, .height = h, .frameRate = "30", .seconds = 0.2, .colorfulBackground = true});
    const VideoFrame source = [&] {
        VideoFrame frame = Platform::Media::VideoDecoder(clip).frameAt(MediaTime(0, 1));
        frame.duration = encodedFrameDuration;
        return frame;
    }();
    ASSERT_EQ(source.format(), PixelFormat::yuv420p);
    const auto instruction = instructionWith({layer(1, 1.0, CoreMediaPlus::BlendMode::normal, brightness(0.1))});
    VideoCompositor compositor;
    // Built by hand because encoderRequest is fixed at 96 by 54 and this clip is 192 by 108.
    auto eightBitRequest = makeRequest(instruction, {{1, source}}, w, h);
    eightBitRequest.frameDuration = encodedFrameDuration;
    eightBitRequest.preferredOutputFormat = PixelFormat::yuv420p;
    // Serves as the luma reference for each layout below.
    const VideoFrame eightBitFrame = compositor.compose(eightBitRequest);

    struct Case {
        const char* name;
        Platform::Media::VideoCodec codec;
        const char* profile;
        Platform::Media::ContainerFormat container;
        PixelFormat layout;
    };
    using Platform::Media::ContainerFormat;
    using Platform::Media::VideoCodec;
    // The profile also goes into the movie's file name, so it has to differ from row to row to
    // keep the movies apart.
    const Case cases[] = {
        {"H.264", VideoCodec::h264, "high", ContainerFormat::mp4, PixelFormat::yuv420p},
        {"HEVC Main", VideoCodec::hevc, "main", ContainerFormat::mp4, PixelFormat::yuv420p},
        {"HEVC Main 10", VideoCodec::hevc, "main10", ContainerFormat::mp4, PixelFormat::yuv420p10},
        {"ProRes 422", VideoCodec::prores, "standard", ContainerFormat::quickTime, PixelFormat::yuv422p10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto request = makeRequest(instruction, {{1, source}}, w, h);
        request.frameDuration = encodedFrameDuration;
        request.preferredOutputFormat = c.layout;
        const VideoFrame composed = compositor.compose(request);
        ASSERT_EQ(composed.format(), c.layout);
        EXPECT_EQ(composed.color.matrix, YCbCrMatrix::bt709);
        EXPECT_EQ(composed.color.range, ColorRange::limited);

        const auto movie =
            dir.path() / (std::string("movie-") + c.profile + (c.codec == VideoCodec::prores ? ".mov" : ".mp4"));
        Platform::Media::WriterSettings settings;
        settings.container = c.container;
        Platform::Media::VideoEncoding video;
        video.codec = c.codec;
        video.width = w;
        video.height = h;
        video.profile = c.profile;
        video.quality = c.codec == VideoCodec::prores ? 0 : 4;
        video.speedPreset = "ultrafast";
        settings.video = video;
        {
            // The inner scope ends the writer's life before the movie is read back; finish() has
            // to come first so that the file is complete.
            Platform::Media::MovieWriter writer(movie, settings);
            // The same frame is written three times, so whichever of them is decoded can be
            // compared with the one frame sent.
            for (int i = 0; i < 3; ++i) writer.appendVideo(composed);
            writer.finish();
        }
        const auto raw = dir.path() / "frame.yuv";
        // The raw format names the same layout as the frame that was sent, so ffmpeg need not
        // convert and the samples line up one to one with samplesOf.
        const char* rawFormat = c.layout == PixelFormat::yuv420p     ? "yuv420p"
                                : c.layout == PixelFormat::yuv420p10 ? "yuv420p10le"
                                                                     : "yuv422p10le";
        const std::vector<int> codes = TestSupport::ffmpegDecodedSamples(movie, rawFormat, raw);
        const std::vector<double> sent = samplesOf(composed);
        // A different count would mean another size, layout or number of frames, and the
        // sample-by-sample comparison below would read past the end or pair the wrong samples.
        ASSERT_EQ(codes.size(), sent.size());
        std::vector<double> received(sent.size());
        for (std::size_t i = 0; i < received.size(); ++i)
            received[i] = c.layout == PixelFormat::yuv420p ? codes[i] : codes[i] / 4.0;
        // The movie shows the frame handed over, but for codec loss (no conversion on the way).
        EXPECT_GT(psnr(received, sent), 42.0);
        // Luma does not depend on the layout: it is the 8-bit road's at the sample depth.
        const std::vector<double> eightBit = samplesOf(eightBitFrame);
        // The first w × h entries are the luma plane; chroma is left out because its sample count
        // depends on the layout. A tolerance of 0.5 is two 10-bit codes, and for the 8-bit layouts
        // it demands equal values.
        for (int i = 0; i < w * h; ++i)
            ASSERT_NEAR(sent[std::size_t(i)], eightBit[std::size_t(i)], 0.5) << "luma sample " << i;
    }
}

}  // namespace
}  // namespace RenderEngine
