// Decoding to RGB honours the stream's Y'CbCr matrix and range: checked against the BT.709 and BT.601
// equations applied to the decoder's own Y'CbCr output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Platform/Media/FrameConverter.h"
#include "Platform/Media/VideoDecoder.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"

namespace {

using namespace Platform::Media;
using Platform::Core::MediaTime;
using namespace TestSupport;

// The weights of red and blue in luma. Green has the rest, so it is not stored: for BT.709 it is 1
// - 0.2126 - 0.0722 = 0.7152.
struct Coefficients {
    double kr;
    double kb;
};

// R'G'B' in 0…255 from 8-bit limited-range Y'CbCr, by the textbook equations.
std::array<double, 3> rgbFromLimited(int y, int cb, int cr, Coefficients k) {
    // Limited range puts black at 16 and white at 235, so luma runs from 0 to 1 over 219 steps;
    // chroma spans 16 to 240 around 128, giving -0.5 to 0.5.
    const double luma = (y - 16) / 219.0;
    const double pb = (cb - 128) / 224.0;
    const double pr = (cr - 128) / 224.0;
    const double r = luma + 2 * (1 - k.kr) * pr;
    const double b = luma + 2 * (1 - k.kb) * pb;
    // Green is what remains of luma once the red and blue shares are taken out, so both must be
    // computed first. With BT.709, the input 63, 102, 240 comes out as about 255, 1, 0: red.
    const double g = (luma - k.kr * r - k.kb * b) / (1 - k.kr - k.kb);
    // Not rounded or clamped: some Y'CbCr triples lie outside the RGB cube, and the caller brings
    // them into range.
    return {255 * r, 255 * g, 255 * b};
}

// The largest error of any colour channel in 8-bit steps. Both frames must have the same size,
// with one byte per sample in the first and R, G, B, A byte order in the second.
double worstDifference(const VideoFrame& yuv444, const VideoFrame& rgba, Coefficients k) {
    double worst = 0;
    for (int y = 0; y < yuv444.height(); ++y)
        for (int x = 0; x < yuv444.width(); ++x) {
            // Each plane is addressed with its own stride, and the same x and y serve all three
            // because chroma is not subsampled.
            auto sample = [&](int plane) { return yuv444.plane(plane).data[y * yuv444.plane(plane).stride + x]; };
            const auto expected = rgbFromLimited(sample(0), sample(1), sample(2), k);
            const std::uint8_t* pixel = rgba.plane(0).data + y * rgba.plane(0).stride + 4 * x;
            // Stops before the fourth byte, as alpha has no counterpart in the equations.
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(pixel[c] - std::clamp(std::round(expected[c]), 0.0, 255.0)));
        }
    return worst;
}

TEST(YCbCrToRgb, LimitedRangeDecodesToRgbByTheStreamsMatrix) {
    struct Case {
        const char* name;
        const char* colorspace;
        Coefficients coefficients;
    } cases[] = {
        {"BT.709", "bt709", {0.2126, 0.0722}},
        {"BT.601", "smpte170m", {0.299, 0.114}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 4:4:4 so that every pixel has its own chroma: the equations need no upsampling rule.
        auto movie = makeIndexedVideo(dir / (std::string(c.colorspace) + ".mp4"),
                                      {.width = 160,
                                       .height = 96,
                                       .seconds = 0.2,
                                       .pixelFormat = "yuv444p",
                                       .colorfulBackground = true,
                                       .extraOutputArguments = {"-colorspace", c.colorspace, "-color_range", "tv"}});
        VideoDecoder native(movie);
        VideoDecoder rgb(movie, {.outputFormat = PixelFormat::rgba8});
        const VideoFrame yuv = native.frameAt(MediaTime(0, 1));
        // worstDifference would read the wrong bytes from any other layout, so the test must not
        // go on without this one.
        ASSERT_EQ(yuv.format(), PixelFormat::yuv444p);
        // One step is left for rounding. The wrong matrix would show clearly in saturated colours:
        // at Cr = 240 the red factors 1.5748 and 1.402 differ by 0.5 * 0.1728 * 255, about 22
        // steps.
        EXPECT_LE(worstDifference(yuv, rgb.frameAt(MediaTime(0, 1)), c.coefficients), 1.0);
    }
}

TEST(YCbCrToRgb, RgbRoundTripThroughLimitedRangeYCbCrStaysClose) {
    VideoFrame rgba = VideoFrame::allocate(PixelFormat::rgba8, 64, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            std::uint8_t* pixel = rgba.mutableData(0) + y * rgba.plane(0).stride + 4 * x;
            // The factors keep the ramps inside a byte: 63 * 4 = 252 for red, 31 * 8 = 248 for
            // green, and blue falls from 255 to 3.
            pixel[0] = static_cast<std::uint8_t>(x * 4);
            pixel[1] = static_cast<std::uint8_t>(y * 8);
            pixel[2] = static_cast<std::uint8_t>(255 - x * 4);
            pixel[3] = 255;
        }
    FrameConverter converter;
    const ColorDescription bt709{YCbCrMatrix::bt709, ColorRange::limited};
    // Ten bits give limited-range luma 876 steps instead of 219, fine enough to bring 8-bit RGB
    // back within one step. With 4:4:4 at an unchanged size no neighbouring pixels are mixed.
    const VideoFrame yuv = converter.convert(rgba, PixelFormat::yuv444p10, 64, 32, bt709);
    EXPECT_EQ(yuv.color.matrix, YCbCrMatrix::bt709);
    EXPECT_EQ(yuv.color.range, ColorRange::limited);
    // No colour description is passed here, so the result is close only if the way back uses the
    // same matrix and range as the way out.
    const VideoFrame back = converter.convert(yuv, PixelFormat::rgba8, 64, 32);
    int worst = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64 * 4; ++x)
            worst = std::max(worst, std::abs(rgba.plane(0).data[y * rgba.plane(0).stride + x] -
                                             back.plane(0).data[y * back.plane(0).stride + x]));
    EXPECT_LE(worst, 1);
}

// A half-float frame (what an HDR composition hands out) converts like any other: libswscale has no layout for it,
// and handing it one anyway aborts the process inside libswscale.
TEST(YCbCrToRgb, HalfFloatFramesConvertToEightBitRgb) {
    VideoFrame half = VideoFrame::allocate(PixelFormat::rgbaHalf, 16, 8);
    const std::uint16_t halfValue = 0x3800, one = 0x3c00;  // 0.5 and 1.0
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            // The stride counts bytes, so the row offset is added before the cast; 4 * x then
            // counts 16-bit components.
            auto* pixel = reinterpret_cast<std::uint16_t*>(half.mutableData(0) + y * half.plane(0).stride) + 4 * x;
            pixel[0] = halfValue;
            pixel[1] = 0;
            pixel[2] = one;
            pixel[3] = one;
        }
    FrameConverter converter;
    // Also halves the size. Every source pixel is the same, so scaling has nothing to blend and
    // the expected colour stays exact.
    const VideoFrame bgra = converter.convert(half, PixelFormat::bgra8, 8, 4);
    ASSERT_EQ(bgra.width(), 8);
    // Row 2, column 3 of the 8x4 result, in B, G, R, A byte order, so red is at index 2 and blue
    // at index 0.
    const std::uint8_t* pixel = bgra.plane(0).data + 2 * bgra.plane(0).stride + 4 * 3;
    // 0.5 * 255 is 127.5, which may become 127 or 128 depending on the rounding; the other
    // channels sit at the ends of the range and must match exactly.
    EXPECT_NEAR(pixel[2], 128, 1) << "red";
    EXPECT_EQ(pixel[1], 0) << "green";
    EXPECT_EQ(pixel[0], 255) << "blue";
    EXPECT_EQ(pixel[3], 255) << "alpha";
}

}  // namespace
