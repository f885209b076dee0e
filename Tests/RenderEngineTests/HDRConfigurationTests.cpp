/*
 * Pins the values that the HDR settings and the tone curves must return, by calling them directly
 * without rendering a frame. The configuration tests go from the presets to the colour space,
 * pixel format and hash derived from them. The tone mapper tests check fixed points of each curve
 * first, then its limits over a spread of inputs. The tests share no state of their own and can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "RenderEngine/HDRConfiguration.h"
#include "RenderEngine/RenderingDevice.h"
#include "RenderEngine/ToneMapper.h"

namespace RenderEngine {
namespace {

using Platform::Imaging::ColorSpace;
using CST = HDRConfiguration::ColorSpaceType;
using TF = HDRConfiguration::TransferFunction;

TEST(HDRConfiguration, PresetsAndTheirColourSpaces) {
    const HDRConfiguration sdr = HDRConfiguration::sdrDefault();
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(sdr, (HDRConfiguration{CST::sRGB, TF::sdr, 80, 1.0}));
    EXPECT_FALSE(sdr.isHDR());
    EXPECT_EQ(sdr.imagingColorSpace(), ColorSpace::sRGB);
    EXPECT_EQ(sdr.outputPixelFormat(), Platform::Imaging::PixelFormat::bgra8);

    const HDRConfiguration pq = HDRConfiguration::hdrPQ(4.0);
    // The argument of hdrPQ ends up in the last field, which is 1.0 for the SDR preset.
    EXPECT_EQ(pq, (HDRConfiguration{CST::rec2020, TF::pq, 115, 4.0}));
    EXPECT_TRUE(pq.isHDR());
    EXPECT_EQ(pq.imagingColorSpace(), ColorSpace::itur2100PQ);
    EXPECT_EQ(pq.outputPixelFormat(), Platform::Imaging::PixelFormat::rgbaHalf);
    EXPECT_EQ(pq.colorDescription().primaries, Platform::Media::ColorPrimaries::bt2020);
    EXPECT_EQ(pq.colorDescription().transfer, Platform::Media::TransferFunction::pq);
    EXPECT_EQ(HDRConfiguration::hdrHLG(2.0).imagingColorSpace(), ColorSpace::itur2100HLG);
}

TEST(HDRConfiguration, ColourSpaceTable) {
    struct Case {
        CST space;
        TF transfer;
        ColorSpace expected;
    };
    // With the SDR transfer a space maps to its plain counterpart; sRGB and Display P3 under an
    // HDR transfer move to their extended linear form. Rec. 2020 differs: the presets above show
    // it going to the BT.2100 space of its transfer.
    for (const Case& c :
         {Case{CST::sRGB, TF::sdr, ColorSpace::sRGB}, Case{CST::sRGB, TF::pq, ColorSpace::extendedLinearSRGB},
          Case{CST::sRGB, TF::hlg, ColorSpace::extendedLinearSRGB},
          Case{CST::displayP3, TF::sdr, ColorSpace::displayP3},
          Case{CST::displayP3, TF::hlg, ColorSpace::extendedLinearDisplayP3},
          Case{CST::rec2020, TF::sdr, ColorSpace::itur2020}}) {
        EXPECT_EQ((HDRConfiguration{c.space, c.transfer, 80, 1.0}.imagingColorSpace()), c.expected)
            << name(c.space) << "/" << name(c.transfer);
    }
    EXPECT_TRUE(isWideGamut(ColorSpace::displayP3));
    EXPECT_FALSE(isWideGamut(ColorSpace::sRGB));
    EXPECT_FALSE(isWideGamut(ColorSpace::unmanaged));
}

TEST(HDRConfiguration, NamesEqualityAndHashing) {
    EXPECT_EQ(colorSpaceTypeNamed("displayP3"), CST::displayP3);
    // Lookup is case-sensitive, and an unknown name gives nullopt instead of a default.
    EXPECT_EQ(colorSpaceTypeNamed("DisplayP3"), std::nullopt);
    EXPECT_EQ(transferFunctionNamed("hlg"), TF::hlg);
    EXPECT_EQ(toneMappingMethodNamed("hable"), ToneMappingMethod::hable);
    EXPECT_EQ(toneMappingMethodNamed("Hable"), std::nullopt);
    const HDRConfiguration a = HDRConfiguration::hdrPQ(2.0), b = HDRConfiguration::hdrPQ(3.0);
    EXPECT_NE(a, b);
    // Hashes of unequal values may collide in general; this pair differs only by the preset's
    // argument, so the check shows that the argument reaches the hash.
    EXPECT_NE(std::hash<HDRConfiguration>{}(a), std::hash<HDRConfiguration>{}(b));
    EXPECT_EQ(std::hash<HDRConfiguration>{}(a), std::hash<HDRConfiguration>{}(HDRConfiguration::hdrPQ(2.0)));
    EXPECT_EQ(RenderTargetDescriptor::forConfiguration(8, 4, HDRConfiguration::sdrDefault()).pixelFormat, 80u);
    EXPECT_EQ(RenderTargetDescriptor::hdr(8, 4).pixelFormat, 115u);
}

TEST(ToneMapper, TransferFunctionsAtTheirAnchors) {
    EXPECT_NEAR(ToneMapper::pqToLinear(1.0), 10000.0, 1e-6);
    EXPECT_EQ(ToneMapper::pqToLinear(0.0), 0.0);
    EXPECT_NEAR(ToneMapper::linearToPQ(10000.0), 1.0, 1e-12);
    // Negative light is treated as zero. The comparison is with the encoded zero, not 0.0, because
    // the PQ formula gives a tiny positive code (about 7e-7) for black.
    EXPECT_EQ(ToneMapper::linearToPQ(-5.0), ToneMapper::linearToPQ(0.0));
    EXPECT_NEAR(ToneMapper::pqToLinear(ToneMapper::linearToPQ(203.0)), 203.0, 1e-6);
    // The two pieces of the HLG curve meet here: sqrt(3 * 1/12) = 0.5.
    EXPECT_NEAR(ToneMapper::hlgToLinear(0.5), 1.0 / 12.0, 1e-12);
    EXPECT_NEAR(ToneMapper::linearToHLG(1.0 / 12.0), 0.5, 1e-12);
    // The tolerance is wider than at the joint because the logarithmic piece uses rounded
    // constants and reaches 1 only approximately.
    EXPECT_NEAR(ToneMapper::linearToHLG(1.0), 1.0, 1e-6);
    EXPECT_EQ(ToneMapper::linearToHLG(-1.0), 0.0);
}

TEST(ToneMapper, CurvesStayWithinZeroAndTheMaximum) {
    // Reinhard is x / (1 + x), so 1 gives 1/2.
    EXPECT_DOUBLE_EQ(ToneMapper::hdrToSDR(1.0, ToneMappingMethod::reinhard, 1.0), 0.5);
    // An input this bright has to land exactly on the maximum, hence the exact comparison.
    EXPECT_EQ(ToneMapper::hdrToSDR(100.0, ToneMappingMethod::aces, 0.8), 0.8);
    // 11.2 is the white point of the Hable curve, which is divided by its own value there and so
    // yields 1.
    EXPECT_NEAR(ToneMapper::hdrToSDR(11.2, ToneMappingMethod::hable, 1.0), 1.0, 1e-12);
    for (ToneMappingMethod method : {ToneMappingMethod::reinhard, ToneMappingMethod::aces, ToneMappingMethod::hable}) {
        EXPECT_EQ(ToneMapper::hdrToSDR(0.0, method, 1.0), 0.0) << name(method);
        // The negative input tests the lower bound and 1e6 the upper one, here with a maximum of
        // 2.
        for (double x : {-3.0, 0.01, 0.5, 2.0, 50.0, 1e6}) {
            const double v = ToneMapper::hdrToSDR(x, method, 2.0);
            EXPECT_GE(v, 0.0) << name(method) << " " << x;
            EXPECT_LE(v, 2.0) << name(method) << " " << x;
        }
    }
    // Each channel goes through the curve by itself: 1/2, 3/4 and 0/1.
    const auto rgb = ToneMapper::hdrToSDR(1.0, 3.0, 0.0, ToneMappingMethod::reinhard, 1.0);
    EXPECT_DOUBLE_EQ(rgb[0], 0.5);
    EXPECT_DOUBLE_EQ(rgb[1], 0.75);
    EXPECT_DOUBLE_EQ(rgb[2], 0.0);
}

TEST(RenderingDevice, IsOneSharedCpuDevice) {
    // Comparing addresses proves that both calls return the same object, not two equal ones.
    EXPECT_EQ(&RenderingDevice::shared(), &RenderingDevice::shared());
    EXPECT_GE(RenderingDevice::shared().threadCount(), 1);
}

}  // namespace
}  // namespace RenderEngine
