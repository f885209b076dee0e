// 8-bit 4:2:0 Y'CbCr pictures read in place and rendered into: the code values of the standard equations,
// both ranges, odd sizes, chroma blocks and row order.

#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ImagingTestSupport.h"
#include "Platform/Imaging/ColorFilters.h"
#include "Platform/Imaging/Internal/ImageNode.h"
#include "Platform/Imaging/YCbCr.h"
#include "VectorRoads.h"

namespace {

using namespace Platform::Imaging;
using namespace ImagingTest;

// Planes owned by vectors.
struct Planes {
    int width, height;
    std::vector<std::uint8_t> luma, cb, cr;

    Planes(int w, int h)
        : width(w),
          height(h),
          luma(std::size_t(w) * h),
          cb(std::size_t((w + 1) / 2) * ((h + 1) / 2)),
          cr(std::size_t((w + 1) / 2) * ((h + 1) / 2)) {}
    int chromaWidth() const { return (width + 1) / 2; }
    YCbCr420View view() const {
        return {{luma.data(), cb.data(), cr.data()}, {width, chromaWidth(), chromaWidth()}, width, height};
    }
    MutableYCbCr420View mutableView() {
        return {{luma.data(), cb.data(), cr.data()}, {width, chromaWidth(), chromaWidth()}, width, height};
    }
};

Planes rendered(const Image& image, int w, int h, const YCbCrEncoding& encoding) {
    Planes planes(w, h);
    renderYCbCr420(image, planes.mutableView(), {0, 0, w, h}, ColorSpace::sRGB, encoding);
    return planes;
}

// Y', Cb, Cr of an sRGB-coded colour by the equations, in doubles.
struct Codes {
    double y, cb, cr;
};
Codes expectedCodes(int r, int g, int b, const YCbCrEncoding& e) {
    const double kr = e.redWeight, kb = e.blueWeight, kg = 1 - kr - kb;
    const double luma = (kr * r + kg * g + kb * b) / 255;
    const double cb = (b / 255.0 - luma) / (2 * (1 - kb)), cr = (r / 255.0 - luma) / (2 * (1 - kr));
    if (e.fullRange) return {255 * luma, 128 + 255 * cb, 128 + 255 * cr};
    return {16 + 219 * luma, 128 + 224 * cb, 128 + 224 * cr};
}

TEST(YCbCr, SolidColoursGiveTheCodesOfTheStandardEquationsAndComeBack) {
    struct Case {
        std::string name;
        YCbCrEncoding encoding;
    };
    const std::vector<Case> encodings = {{"BT.709 limited", YCbCrEncoding::bt709()},
                                         {"BT.709 full", YCbCrEncoding::bt709(true)},
                                         {"BT.601 limited", YCbCrEncoding::bt601()},
                                         {"BT.2020 limited", YCbCrEncoding::bt2020()}};
    const std::vector<std::array<int, 3>> colours = {{0, 0, 0},   {255, 255, 255}, {255, 0, 0},  {0, 255, 0},
                                                     {0, 0, 255}, {128, 64, 200},  {16, 235, 90}};
    for (const Case& c : encodings)
        for (const auto& [r, g, b] : colours) {
            SCOPED_TRACE(c.name + " colour " + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b));
            const Image solid = Image::constantColor(Color{r / 255.0, g / 255.0, b / 255.0, 1.0});
            const Planes planes = rendered(solid.cropped({0, 0, 6, 4}), 6, 4, c.encoding);
            const Codes want = expectedCodes(r, g, b, c.encoding);
            EXPECT_NEAR(planes.luma[7], want.y, 0.6);
            EXPECT_NEAR(planes.cb[1], want.cb, 0.6);
            EXPECT_NEAR(planes.cr[1], want.cr, 0.6);

            const Bgra8Frame back =
                renderBgra8(imageFromYCbCr420(planes.view(), c.encoding, ColorSpace::sRGB, nullptr), {0, 0, 6, 4});
            const std::uint8_t* p = back.pixel(2, 1);
            EXPECT_NEAR(p[2], r, 2);
            EXPECT_NEAR(p[1], g, 2);
            EXPECT_NEAR(p[0], b, 2);
            EXPECT_EQ(p[3], 255);
        }
}

TEST(YCbCr, ChromaIsTheMeanOfEachBlockAndRowsRunFromTheTop) {
    // Odd sizes: the last column and row of blocks are half blocks. Rows 0–2 red, 3–4 blue; the left
    // column of pixels white.
    constexpr int w = 7, h = 5;
    Bgra8Frame frame{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = frame.bytes.data() + (std::size_t(row) * w + x) * 4;
            const bool white = x == 0, red = row < 3;
            p[0] = white ? 255 : red ? 0 : 255;
            p[1] = white ? 255 : 0;
            p[2] = white ? 255 : red ? 255 : 0;
            p[3] = 255;
        }
    const YCbCrEncoding bt709 = YCbCrEncoding::bt709();
    const Planes planes = rendered(Image::fromPixels(frame.view(), ColorSpace::sRGB), w, h, bt709);
    const Codes red = expectedCodes(255, 0, 0, bt709), blue = expectedCodes(0, 0, 255, bt709);
    EXPECT_NEAR(planes.luma[0], 235, 0.6) << "top-left pixel is white";
    EXPECT_NEAR(planes.luma[1], red.y, 0.6) << "first row is red";
    EXPECT_NEAR(planes.luma[4 * w + 1], blue.y, 0.6) << "last row is blue";
    EXPECT_NEAR(planes.cr[1], red.cr, 0.6) << "a whole red block";
    EXPECT_NEAR(planes.cr[2 * planes.chromaWidth() + 1], blue.cr, 0.6) << "the half block of the last row";
    EXPECT_NEAR(planes.cr[planes.chromaWidth() + 3], (red.cr + blue.cr) / 2, 1.0) << "a block half red, half blue";
    EXPECT_NEAR(planes.cr[0], (red.cr + 128) / 2, 1.0) << "a block half white, half red";

    // Read back: every pixel takes its block's chroma.
    const Bgra8Frame back =
        renderBgra8(imageFromYCbCr420(planes.view(), bt709, ColorSpace::sRGB, nullptr), {0, 0, w, h});
    EXPECT_GT(back.pixel(6, 0)[2], 240) << "red stays red up to the half block at the right";
    EXPECT_GT(back.pixel(6, 4)[0], 240) << "blue in the half block at the bottom";
    EXPECT_LT(back.pixel(6, 4)[2], 15);
}

TEST(YCbCr, EachPixelReadsItsOwnChromaSampleWhereverTheReadStarts) {
    // A different chroma sample in every column pair, wide enough for whole vectors and a tail; read whole and
    // from odd and even starting columns.
    constexpr int w = 150, h = 2;
    Planes planes(w, h);
    std::fill(planes.luma.begin(), planes.luma.end(), std::uint8_t(120));
    for (int j = 0; j < planes.chromaWidth(); ++j) {
        planes.cb[std::size_t(j)] = std::uint8_t(90 + j);
        planes.cr[std::size_t(j)] = std::uint8_t(160 - j / 2);
    }
    const Image image = imageFromYCbCr420(planes.view(), YCbCrEncoding::bt709(), ColorSpace::sRGB, nullptr);
    const Bgra8Frame whole = renderBgra8(image, {0, 0, w, h});
    for (int x = 0; x + 1 < w; x += 2) {
        EXPECT_EQ(std::memcmp(whole.pixel(x, 0), whole.pixel(x + 1, 0), 4), 0) << "the pair at column " << x;
        if (x + 2 < w) {
            EXPECT_NE(whole.pixel(x, 0)[0], whole.pixel(x + 2, 0)[0]) << "the pairs at column " << x;
        }
    }
    for (int start : {1, 2, 3, 37}) {
        SCOPED_TRACE("from column " + std::to_string(start));
        const Bgra8Frame part = renderBgra8(image, {start, 0, w - start, h});
        for (int x = start; x < w; ++x)
            ASSERT_EQ(std::memcmp(part.pixel(x - start, 0), whole.pixel(x, 0), 4), 0) << "column " << x;
    }
}

// Planes of any layout the renderer writes, samples read back as integers.
struct WidePlanes {
    MutableYCbCrView view;
    std::vector<std::uint16_t> storage[3];

    WidePlanes(int w, int h, bool halfHeightChroma, int bitDepth) {
        const int chromaWidth = (w + 1) / 2, chromaHeight = halfHeightChroma ? (h + 1) / 2 : h;
        const int bytes = bitDepth > 8 ? 2 : 1;
        view.width = w;
        view.height = h;
        view.halfHeightChroma = halfHeightChroma;
        view.bitDepth = bitDepth;
        for (int i = 0; i < 3; ++i) {
            const int planeWidth = i == 0 ? w : chromaWidth, planeHeight = i == 0 ? h : chromaHeight;
            storage[i].assign(std::size_t(planeWidth) * planeHeight, 0);
            view.planes[i] = reinterpret_cast<std::uint8_t*>(storage[i].data());
            view.bytesPerRow[i] = std::ptrdiff_t(planeWidth) * bytes;
        }
    }
    int sample(int plane, int x, int y) const {
        const std::uint8_t* row = view.planes[plane] + std::ptrdiff_t(y) * view.bytesPerRow[plane];
        return view.bitDepth > 8 ? reinterpret_cast<const std::uint16_t*>(row)[x] : row[x];
    }
};

TEST(YCbCr, FourTwoTwoAndTenBitCodesFollowTheEquationsAtTheirScale) {
    // Rows 0–1 red, rows 2–3 blue; 4:2:2 keeps each row's chroma, 4:2:0 averages row pairs.
    constexpr int w = 6, h = 4;
    Bgra8Frame frame{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = frame.bytes.data() + (std::size_t(row) * w + x) * 4;
            const bool red = row < 2;
            p[0] = red ? 0 : 255;
            p[2] = red ? 255 : 0;
            p[3] = 255;
        }
    const Image picture = Image::fromPixels(frame.view(), ColorSpace::sRGB);
    struct Case {
        bool halfHeightChroma;
        int bitDepth;
        bool fullRange;
    };
    for (const Case& c : {Case{true, 8, false}, Case{true, 10, false}, Case{false, 10, false}, Case{false, 8, false},
                          Case{false, 10, true}}) {
        SCOPED_TRACE(std::string(c.halfHeightChroma ? "4:2:0 " : "4:2:2 ") + std::to_string(c.bitDepth) + " bits" +
                     (c.fullRange ? " full" : " limited"));
        const YCbCrEncoding encoding = YCbCrEncoding::bt709(c.fullRange);
        WidePlanes planes(w, h, c.halfHeightChroma, c.bitDepth);
        renderYCbCr(picture, planes.view, {0, 0, w, h}, ColorSpace::sRGB, encoding);
        // 8-bit codes scaled to the depth: × 4 for limited range, to 0–1023 for full range.
        const double scale = c.bitDepth == 8 ? 1 : c.fullRange ? 1023.0 / 255 : 4;
        const Codes red = expectedCodes(255, 0, 0, encoding), blue = expectedCodes(0, 0, 255, encoding);
        const double chromaZero = c.bitDepth == 8 ? 128 : 512;
        const double tolerance = 0.6 * scale;
        EXPECT_NEAR(planes.sample(0, 3, 1), red.y * scale, tolerance);
        EXPECT_NEAR(planes.sample(0, 3, 2), blue.y * scale, tolerance);
        const double redCr = chromaZero + (red.cr - 128) * scale, blueCr = chromaZero + (blue.cr - 128) * scale;
        if (c.halfHeightChroma) {
            EXPECT_NEAR(planes.sample(2, 1, 0), redCr, tolerance) << "the red block";
            EXPECT_NEAR(planes.sample(2, 1, 1), blueCr, tolerance) << "the blue block";
        } else {
            for (int row = 0; row < h; ++row)
                EXPECT_NEAR(planes.sample(2, 1, row), row < 2 ? redCr : blueCr, tolerance) << "row " << row;
        }
    }
    WidePlanes odd(w, h, true, 12);
    EXPECT_THROW(renderYCbCr(picture, odd.view, {0, 0, w, h}, ColorSpace::sRGB, YCbCrEncoding::bt709()),
                 std::invalid_argument);
}

// A layer's opacity over decoded video, or a lone colour step, is taken while the pixels are decoded: the working
// values must be the point program's bit for bit, with and without a colour step before the opacity, for spans
// starting at odd columns, vector tails, and a colour step that overflows (where the whole program takes over before an
// opacity). The reference reads the same picture through its edges repeated and cropped back, which the shortcut does
// not see through. The first rows are black, where a step of negative weights and a bias of −0 sums to −0.
TEST(YCbCr, StepsTakenWhileDecodingGiveTheProgramsBits) {
    onEveryVectorRoad([&] {
        Planes planes(101, 9);
        std::uint32_t state = 12345;
        const auto next = [&] { return std::uint8_t((state = state * 1664525u + 1013904223u) >> 24); };
        for (auto* plane : {&planes.luma, &planes.cb, &planes.cr})
            for (std::uint8_t& code : *plane) code = next();
        std::fill_n(planes.luma.begin(), 2 * planes.width, std::uint8_t(16));
        std::fill_n(planes.cb.begin(), planes.chromaWidth(), std::uint8_t(128));
        std::fill_n(planes.cr.begin(), planes.chromaWidth(), std::uint8_t(128));
        // Rows 2 and 3 start dark for 40 pixels: a step that overflows on bright pixels only stops inside a row there.
        for (int y = 2; y < 4; ++y) std::fill_n(planes.luma.begin() + y * planes.width, 40, std::uint8_t(16));
        std::fill_n(planes.cb.begin() + planes.chromaWidth(), 20, std::uint8_t(128));
        std::fill_n(planes.cr.begin() + planes.chromaWidth(), 20, std::uint8_t(128));
        const Image picture = imageFromYCbCr420(planes.view(), YCbCrEncoding::bt709(), ColorSpace::sRGB, nullptr);
        const Image reference = picture.clampedToExtent().cropped(picture.extent());
        ColorMatrixParameters negativeWeights;
        negativeWeights.red = {-1, -1, -1, 0};
        negativeWeights.bias = {-0.0, 0, 0, 0};
        ColorMatrixParameters overflowsWhenBright;  // red 1e38 r + 3e38: past the float range for r above 0.4
        overflowsWhenBright.red = {1e38, 0, 0, 0};
        overflowsWhenBright.bias = {3e38, 0, 0, 0};
        const struct {
            const char* name;
            double opacity;  // 0: none
            std::optional<ColorControlsParameters> controls;
            std::optional<ColorMatrixParameters> matrix;
        } cases[] = {{"opacity", 0.8, std::nullopt, std::nullopt},
                     {"small opacity", 0.37, std::nullopt, std::nullopt},
                     {"colour controls, then opacity", 0.8, ColorControlsParameters{0.05, 1.1, 1.2}, std::nullopt},
                     {"a colour step that overflows", 0.8, ColorControlsParameters{3e38, 2, 1}, std::nullopt},
                     {"a colour step that overflows on bright pixels", 0.8, std::nullopt, overflowsWhenBright},
                     {"colour controls alone", 0, ColorControlsParameters{0.05, 1.1, 1.2}, std::nullopt},
                     {"a lone colour step that overflows", 0, ColorControlsParameters{3e38, 2, 1}, std::nullopt},
                     {"negative weights and a bias of -0 alone", 0, std::nullopt, negativeWeights}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const auto layer = [&](const Image& image) {
                Image stepped = c.controls ? colorControls(image, *c.controls) : image;
                if (c.matrix) stepped = colorMatrix(stepped, *c.matrix);
                if (c.opacity == 0) return stepped;
                ColorMatrixParameters alpha;
                alpha.alpha = {0, 0, 0, c.opacity};
                return colorMatrix(stepped, alpha);
            };
            const Image fused = layer(picture), plain = layer(reference);
            // Spans from every start column 0 … 8 to the far edge and past it.
            for (int x = 0; x < 9; ++x) {
                const PixelRect region{x, 0, 101 - x + 3, 9};
                const Internal::RenderPlan fusedPlan(*fused.node(), region), plainPlan(*plain.node(), region);
                Internal::SpanScratch& scratch = Internal::SpanScratch::ofThisThread();
                std::vector<float> got(std::size_t(region.width) * 4), expected(got.size());
                for (int y = 0; y < 9; ++y) {
                    fusedPlan.root().renderSpan(region.x, y, region.width, got.data(), scratch);
                    plainPlan.root().renderSpan(region.x, y, region.width, expected.data(), scratch);
                    ASSERT_EQ(std::memcmp(got.data(), expected.data(), got.size() * sizeof(float)), 0)
                        << "start " << x << " row " << y;
                }
            }
        }
    });
}

}  // namespace
