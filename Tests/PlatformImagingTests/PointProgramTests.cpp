// The fused point program runs spans in blocks a vector of pixels at a time: a pixel's result must not depend
// on where it falls in a span (whole vector, last partial vector, next block), curves read their tables only
// where those are close to the exact function, and values no table holds (NaN, infinities) read no memory
// outside the tables.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Imaging/Internal/ColorCodec.h"
#include "Platform/Imaging/Internal/PointKernels.h"
#include "Platform/Imaging/Internal/PointOps.h"

namespace {

using namespace Platform::Imaging;
using namespace Platform::Imaging::Internal;

// A warm 9-point cube, premultiplied entries with a dip in alpha at one corner.
DataBlob warmCube() {
    constexpr int n = 9;
    std::vector<float> floats;
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                const float fr = r / float(n - 1), fg = g / float(n - 1), fb = b / float(n - 1);
                const float alpha = (r == 0 && g == 0 && b == 0) ? 0.5f : 1.0f;
                floats.insert(floats.end(),
                              {std::min(1.0f, 0.9f * fr + 0.1f * fg + 0.03f) * alpha, (0.05f * fr + 0.9f * fg) * alpha,
                               (0.85f * fb + 0.1f * fg) * alpha, alpha});
            }
    return DataBlob::fromFloats(floats);
}

// Every kind of step: the wheels' matrix, gamma and spline-like curves (dark values computed below the
// table), vibrance, a clamp and an sRGB cube.
PointProgram everyKindOfStep(const DataBlob& cube) {
    std::vector<PointOp> ops;
    MatrixOp matrix;
    matrix.m = {{{1.1f, 0, 0, 0}, {0, 0.95f, 0.02f, 0}, {0, 0, 0.9f, 0}, {0, 0, 0, 1}}};
    matrix.bias = {0.02f, -0.01f, 0, 0};
    ops.emplace_back(matrix);
    ops.emplace_back(ChannelCurvesOp{{std::make_shared<PowerCurve>(1.1), std::make_shared<PowerCurve>(0.5),
                                      std::make_shared<FunctionCurve>([](double x) { return x * x; })}});
    ops.emplace_back(VibranceOp{0.3f});
    ops.emplace_back(ClampOp{{-0.5f, -0.5f, -0.5f, 0}, {1.5f, 1.5f, 1.5f, 1}});
    CubeOp cubeStep;
    cubeStep.dimension = 9;
    cubeStep.data = cube;
    cubeStep.codec = &ColorCodec::of(ColorSpace::sRGB);
    ops.emplace_back(cubeStep);
    std::vector<const PointOp*> pointers;
    for (const PointOp& op : ops) pointers.push_back(&op);
    return PointProgram(pointers);  // keeps copies of the steps
}

// Premultiplied pixels of every sort: opaque, translucent, transparent, dark, bright, out of range.
std::vector<float> mixedPixels(int width) {
    std::vector<float> pixels;
    for (int i = 0; i < width; ++i) {
        const float t = float(i % 37) / 36.0f;
        const float alpha = i % 11 == 0 ? 0.0f : (i % 5 == 0 ? 0.5f : 1.0f);
        const float r = t * t * 1.2f - 0.05f, g = 0.004f * float(i % 13), b = 1.0f - t;
        pixels.insert(pixels.end(), {r * alpha, g * alpha, b * alpha, alpha});
    }
    return pixels;
}

TEST(PointProgram, APixelsResultDoesNotDependOnWhereItFallsInTheSpan) {
    const DataBlob cube = warmCube();
    // Every kind of step, and a lone colour-only affine step (saturation and brightness), which runs on the
    // premultiplied pixels directly.
    AffineColorOp saturationAndBrightness;
    saturationAndBrightness.m = {{{1.16, -0.14, -0.01}, {-0.04, 1.06, -0.01}, {-0.04, -0.14, 1.19}}};
    saturationAndBrightness.bias = {0.05, 0.05, 0.05};
    const PointOp affineStep = saturationAndBrightness;
    const PointProgram programs[] = {everyKindOfStep(cube), PointProgram({&affineStep})};
    for (const PointProgram& program : programs)
        for (const int width : {1, 3, 8, 16, 17, 31, 255, 256, 257, 600}) {
            std::vector<float> span = mixedPixels(width);
            const std::vector<float> input = span;
            program.run(span.data(), width);
            for (int i = 0; i < width; ++i) {
                float alone[4];
                std::copy_n(input.begin() + i * 4, 4, alone);
                program.run(alone, 1);
                for (int c = 0; c < 4; ++c)
                    ASSERT_EQ(span[std::size_t(i) * 4 + std::size_t(c)], alone[c])
                        << "width " << width << " pixel " << i << " component " << c;
            }
        }
}

TEST(PointProgram, CurvesReadTablesOnlyWhereTheyFollowTheFunction) {
    struct Case {
        const char* name;
        double power;
        bool tabulatedNearZero;
    };
    for (const Case& c : {Case{"gentle", 1.1, true}, Case{"square", 2.0, true}, Case{"square root", 0.5, false}}) {
        const PowerCurve curve(c.power);
        EXPECT_EQ(curve.isLowTabulated(), c.tabulatedNearZero) << c.name;
        double worst = 0;
        for (int i = 0; i <= 20000; ++i) {
            const float x = float(i) / 20000.0f;
            worst = std::max(worst, std::abs(double(curve(x)) - std::pow(double(x), c.power)));
        }
        // The tables hold the function to within 10⁻⁵: a hundredth of an 8-bit step after sRGB encoding.
        EXPECT_LT(worst, 1e-5) << c.name;
    }
}

TEST(PointProgram, ValuesNoTableHoldsGiveNoReadOutsideTheTables) {
    const DataBlob cube = warmCube();
    const PointProgram program = everyKindOfStep(cube);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<float> span;
    for (const float v : {nan, inf, -inf, 1e30f, -1e30f, 3.0f}) span.insert(span.end(), {v, 0.5f, v, 1.0f});
    program.run(span.data(), int(span.size() / 4));
    for (std::size_t i = 0; i < span.size() / 4; ++i) {
        // Whatever NaN gives, the cube's output is one of its entries' blends: within [0, 1].
        for (std::size_t c = 0; c < 3; ++c) {
            const float v = span[i * 4 + c];
            EXPECT_TRUE(std::isnan(v) || (v >= 0.0f && v <= 1.0f)) << i << " " << c << " " << v;
        }
    }
}

// A layer's opacity is a matrix that scales alpha; on opaque pixels with finite values the program takes a shortcut,
// which must give exactly what the whole program gives (bit for bit: −0 turns +0 in the matrix's sums; an infinity
// makes NaN there), with and without a colour step before it, wherever the pixels fall in the span.
TEST(PointProgram, OpacityShortcutGivesTheWholeProgramsBits) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        float r, g, b, a;
    } pixels[] = {
        {"opaque", 0.25f, 0.5f, 0.75f, 1.0f},
        {"opaque, negative zero", -0.0f, 0.5f, -0.0f, 1.0f},
        {"opaque, negative and above white", -0.2f, 1.7f, 0.3f, 1.0f},
        {"opaque, infinity", inf, 0.5f, 0.1f, 1.0f},
        {"opaque, NaN", 0.1f, nan, 0.2f, 1.0f},
        {"opaque, overflowing the colour step", 3e38f, 3e38f, 3e38f, 1.0f},
        {"translucent", 0.06f, 0.03f, 0.21f, 0.3f},
        {"transparent", 0.0f, 0.0f, 0.0f, 0.0f},
        {"alpha above 1", 0.5f, 0.5f, 0.5f, 1.5f},
    };
    AffineColorOp saturationAndBrightness;
    saturationAndBrightness.m = {{{1.16, -0.14, -0.01}, {-0.04, 1.06, -0.01}, {-0.04, -0.14, 1.19}}};
    saturationAndBrightness.bias = {0.05, 0.05, 0.05};
    for (const float opacity : {0.8f, 0.37f, 1e-30f}) {
        MatrixOp alphaScale;
        alphaScale.m = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, opacity}}};
        const std::vector<PointOp> programs[] = {{alphaScale}, {saturationAndBrightness, alphaScale}};
        for (const std::vector<PointOp>& steps : programs) {
            std::vector<const PointOp*> pointers;
            for (const PointOp& step : steps) pointers.push_back(&step);
            const PointProgram program(pointers);
            for (const auto& odd : pixels)
                for (const int width : {1, 7, 8, 9, 64, 300}) {
                    // Opaque pixels with the odd one at a place that moves with the width.
                    std::vector<float> span;
                    for (int i = 0; i < width; ++i) {
                        const float t = float(i % 23) / 22.0f;
                        if (i == width / 3 || i == width - 1) span.insert(span.end(), {odd.r, odd.g, odd.b, odd.a});
                        else span.insert(span.end(), {t, 0.5f * t, 1.0f - t, 1.0f});
                    }
                    std::vector<float> whole = span;
                    runPointOperations(steps.data(), steps.size(), whole.data(), width);
                    program.run(span.data(), width);
                    ASSERT_EQ(std::memcmp(span.data(), whole.data(), span.size() * sizeof(float)), 0)
                        << odd.name << ", opacity " << opacity << ", " << steps.size() << " steps, width " << width;
                }
        }
    }
}

}  // namespace
