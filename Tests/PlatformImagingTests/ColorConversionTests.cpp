// Conversions between buffers and the working space: 8-bit round trips, alpha modes, HDR buffers, R8.

#include <gtest/gtest.h>

#include <cmath>

#include "ImagingTestSupport.h"
#include "Platform/Imaging/ColorSpace.h"
#include "Platform/Imaging/Image.h"
#include "Platform/Imaging/Renderer.h"

namespace {

using namespace Platform::Imaging;
using namespace ImagingTest;

// Every byte value in every channel, next to each other so that spans mix them.
Bgra8Frame allByteValues() {
    Bgra8Frame frame{256, 3, std::vector<std::uint8_t>(256 * 3 * 4)};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 256; ++x) {
            std::uint8_t* p = frame.bytes.data() + (std::size_t(y) * 256 + std::size_t(x)) * 4;
            p[0] = std::uint8_t(x);
            p[1] = std::uint8_t((x + 85 * y) % 256);
            p[2] = std::uint8_t((7 * x + y) % 256);
            p[3] = 255;
        }
    }
    return frame;
}

TEST(ColorConversion, Bgra8RoundTripThroughTheWorkingSpaceIsExactToOne) {
    for (const Bgra8Frame& frame : {allByteValues(), realFrame(320, 240)}) {
        const Image image = Image::fromPixels(frame.view(), ColorSpace::sRGB);
        const Bgra8Frame back = renderBgra8(image, {0, 0, frame.width, frame.height});
        EXPECT_LE(maxDifference(frame.bytes, back.bytes), 1);
        // The decode and encode tables are fine enough to give the bytes back unchanged.
        EXPECT_EQ(frame.bytes, back.bytes);
    }
}

TEST(ColorConversion, TranslucentPremultipliedAndStraightFramesRoundTripToOne) {
    const Bgra8Frame premultiplied = withAlphaRamp(realFrame(160, 120));
    const Image image = Image::fromPixels(premultiplied.view(), ColorSpace::sRGB);
    EXPECT_LE(maxDifference(premultiplied.bytes, renderBgra8(image, {0, 0, 160, 120}).bytes), 1);

    // Straight alpha in and out: colours are kept where alpha is not 0.
    Bgra8Frame straight = realFrame(160, 120);
    for (std::size_t i = 0; i < straight.bytes.size(); i += 4) straight.bytes[i + 3] = std::uint8_t(40 + (i / 4) % 200);
    const Image fromStraight = Image::fromPixels(straight.view(AlphaMode::straight), ColorSpace::sRGB);
    Bgra8Frame back{160, 120, std::vector<std::uint8_t>(straight.bytes.size())};
    renderToBuffer(fromStraight, {back.bytes.data(), 160, 120, 160 * 4, PixelFormat::bgra8, AlphaMode::straight},
                   {0, 0, 160, 120}, ColorSpace::sRGB);
    EXPECT_LE(maxDifference(straight.bytes, back.bytes), 1);
}

class BufferSpaceRoundTrip : public ::testing::TestWithParam<ColorSpace> {
protected:
    static void SetUpTestSuite() { frame_ = new Bgra8Frame(realFrame(160, 120)); }
    static void TearDownTestSuite() { delete frame_; }

    // The frame written to a buffer of `format` in the space under test, read back and rendered to sRGB.
    static int roundTripError(PixelFormat format) {
        const PixelRect bounds{0, 0, 160, 120};
        Renderer renderer;
        PixelBuffer buffer =
            renderer.render(Image::fromPixels(frame_->view(), ColorSpace::sRGB), bounds, format, GetParam());
        const Image reread = Image::fromPixels(std::move(buffer), GetParam());
        return maxDifference(frame_->bytes, renderBgra8(reread, bounds).bytes);
    }

    static Bgra8Frame* frame_;
};

Bgra8Frame* BufferSpaceRoundTrip::frame_ = nullptr;

TEST_P(BufferSpaceRoundTrip, FloatBufferInTheSpaceKeepsAnSdrFrameToOne) {
    EXPECT_LE(roundTripError(PixelFormat::rgbaFloat), 1) << colorSpaceName(GetParam());
}

TEST_P(BufferSpaceRoundTrip, HalfFloatBufferKeepsAnSdrFrameWithinItsPrecision) {
    // Half floats keep 11 significant bits: enough for linear light and the sRGB curve. A PQ or HLG
    // signal squeezes SDR into part of its range, and BT.2020 primaries with the BT.709 curve mix
    // bright channels into dark ones on the way back, so those lose a code or a few.
    const ColorSpace space = GetParam();
    const int tolerance = space == ColorSpace::itur2100PQ || space == ColorSpace::itur2100HLG ? 6
                          : space == ColorSpace::itur2020                                     ? 2
                                                                                              : 1;
    EXPECT_LE(roundTripError(PixelFormat::rgbaHalf), tolerance) << colorSpaceName(space);
}

INSTANTIATE_TEST_SUITE_P(Spaces, BufferSpaceRoundTrip,
                         ::testing::Values(ColorSpace::sRGB, ColorSpace::itur709, ColorSpace::extendedLinearSRGB,
                                           ColorSpace::displayP3, ColorSpace::extendedLinearDisplayP3,
                                           ColorSpace::itur2020, ColorSpace::itur2100PQ, ColorSpace::itur2100HLG),
                         [](const auto& info) { return std::string(colorSpaceName(info.param)); });

TEST(ColorConversion, WorkingValuesFollowTheSrgbCurveAndHdrReferenceWhite) {
    const Bgra8Frame frame = allByteValues();
    const auto working = renderWorking(Image::fromPixels(frame.view(), ColorSpace::sRGB), {0, 0, 256, 3});
    EXPECT_LT(maxDifference(working, workingFromBgra8(frame)), 1e-6f);

    // Working 1.0 is the BT.2408 reference white: 203 cd/m² in PQ, 0.75 in HLG.
    const Image white = Image::constantWorkingColor({1, 1, 1, 1}).cropped({0, 0, 1, 1});
    Renderer renderer;
    for (const auto& [space, signal] :
         {std::pair{ColorSpace::itur2100PQ, Transfer::nitsToPq(203)}, std::pair{ColorSpace::itur2100HLG, 0.75}}) {
        const PixelBuffer out = renderer.render(white, {0, 0, 1, 1}, PixelFormat::rgbaFloat, space);
        const auto* value = reinterpret_cast<const float*>(out.data());
        EXPECT_NEAR(value[0], signal, 1e-5) << colorSpaceName(space);
        EXPECT_NEAR(value[3], 1.0, 1e-7);
    }
}

TEST(ColorConversion, TransferCurvesAtTheirAnchorPoints) {
    EXPECT_NEAR(Transfer::pqToNits(1.0), 10000, 1e-6);
    EXPECT_EQ(Transfer::pqToNits(0.0), 0);
    EXPECT_NEAR(Transfer::nitsToPq(10000), 1.0, 1e-12);
    EXPECT_EQ(Transfer::nitsToPq(-5), Transfer::nitsToPq(0));
    EXPECT_NEAR(Transfer::hlgToScene(0.5), 1.0 / 12, 1e-12);
    EXPECT_NEAR(Transfer::sceneToHlg(1.0 / 12), 0.5, 1e-12);
    EXPECT_NEAR(Transfer::sceneToHlg(1.0), 1.0, 1e-6);
    EXPECT_EQ(Transfer::sceneToHlg(-1), 0);
    for (double v : {-0.5, 0.0, 0.002, 0.04, 0.5, 1.0, 3.0}) {
        EXPECT_NEAR(Transfer::srgbToLinear(Transfer::linearToSrgb(v)), v, 1e-12);
        EXPECT_NEAR(Transfer::bt709ToLinear(Transfer::linearToBt709(v)), v, 1e-12);
    }
    EXPECT_EQ(colorSpaceNamed("sRGB"), ColorSpace::sRGB);
    EXPECT_EQ(colorSpaceNamed("srgb"), std::nullopt);
}

TEST(ColorConversion, R8ImagesReadAsRedWithOpaqueAlphaAndWriteBackUnchanged) {
    std::vector<std::uint8_t> matte(4 * 2);
    for (std::size_t i = 0; i < matte.size(); ++i) matte[i] = std::uint8_t(i * 30);
    const Image image = Image::fromR8(matte.data(), 4, 2, 4);
    const auto working = renderWorking(image, {0, 0, 4, 2});
    // Top row of the buffer is y = 1.
    EXPECT_FLOAT_EQ(working[0], 0.0f);
    EXPECT_FLOAT_EQ(working[4 * 5], 150.0f / 255.0f);
    EXPECT_FLOAT_EQ(working[4 * 5 + 1], 0.0f);
    EXPECT_FLOAT_EQ(working[4 * 5 + 3], 1.0f);

    std::vector<std::uint8_t> back(matte.size());
    renderToBuffer(image, {back.data(), 4, 2, 4, PixelFormat::r8}, {0, 0, 4, 2}, ColorSpace::unmanaged);
    EXPECT_EQ(back, matte);
}

TEST(ColorConversion, PixelsOutsideTheExtentAreTransparentAndSizesMustMatch) {
    const Bgra8Frame frame = realFrame(64, 48);
    const Image image = Image::fromPixels(frame.view(), ColorSpace::sRGB);
    const auto working = renderWorking(image, {-2, -2, 68, 52});
    // Row 0 of the render is y = 49, above the picture; column 0 is x = −2.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(working[std::size_t(k)], 0.0f);
        EXPECT_EQ(working[(std::size_t(51) * 68 + 0) * 4 + std::size_t(k)], 0.0f);
    }
    EXPECT_GT(working[(std::size_t(10) * 68 + 10) * 4 + 3], 0.0f);

    std::vector<std::uint8_t> small(16);
    EXPECT_THROW(renderToBuffer(image, {small.data(), 2, 2, 8, PixelFormat::bgra8}, {0, 0, 3, 2}, ColorSpace::sRGB),
                 std::invalid_argument);
    EXPECT_TRUE(Image().isEmpty());
    EXPECT_EQ(renderWorking(Image(), {0, 0, 2, 1}), std::vector<float>(8, 0.0f));
}

}  // namespace
