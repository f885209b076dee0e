// The scope kernels against brute-force counts on a real decoded frame, the pictures they draw at known
// places, the renderer's refusals, and the scope provider's sizes, observation and throttled analysis.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>

#include "FrameHelpers.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Imaging/WorkerGroup.h"
#include "Platform/Media/ImageGenerator.h"
#include "RenderEngine/Scopes/ScopeDataProvider.h"
#include "RenderEngine/Scopes/ScopeKernels.h"
#include "RenderEngine/Scopes/ScopePixelIndices.h"
#include "RenderEngine/Scopes/ScopeRenderer.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"

using namespace RenderEngine;
using Platform::Media::VideoFrame;
using RenderEngineTesting::Bgra;

namespace {

namespace K = ScopeKernels;

// Hands the kernels plane 0 with the frame's own stride instead of a packed copy, so the frame has
// to stay alive while the view is in use. Callers keep it in a named variable for that reason.
K::BgraView viewOf(const VideoFrame& frame) {
    return {frame.plane(0).data, frame.width(), frame.height(), frame.plane(0).stride};
}

// Frame 30 of a generated 640×360 test pattern (colour bars, gradients, moving shapes), as BGRA.
const VideoFrame& realFrame() {
    // Built on the first call and shared by every test after that, so the video is made and
    // decoded once per run.
    static const VideoFrame frame = [] {
        // Static like the frame, so the folder object is not destroyed when the lambda returns but
        // at program exit.
        static TestSupport::TempDir folder("orvanta-scopes");
        TestSupport::VideoFixtureOptions options;
        options.width = 640;
        options.height = 360;
        options.seconds = 2;
        options.colorfulBackground = true;
        options.drawIndex = false;
        const auto path = TestSupport::makeIndexedVideo(folder.path() / "pattern.mp4", options);
        Platform::Media::ImageGenerator generator(path);
        // 30/25 is 1.2 s, inside the two seconds generated above.
        const auto image = generator.imageAt(Platform::Core::MediaTime(30, 25));
        // `Bgra` lists blue first while the decoded image stores red first, so bytes 2, 1 and 0
        // are taken in that order; alpha is set to opaque.
        return RenderEngineTesting::makeFrame(image.width, image.height, [&](int x, int y) {
            const std::uint8_t* p = image.row(y) + x * 4;
            return Bgra{p[2], p[1], p[0], 255};
        });
    }();
    return frame;
}

// Walks the picture row by row through `pixelAt`, apart from the kernels' own reading, so that the
// expected counts do not share their arithmetic. The row is not passed on because no count made
// here depends on it.
template <class Visit>
void forEachPixel(const VideoFrame& frame, Visit&& visit) {
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const auto p = RenderEngineTesting::pixelAt(frame, x, y);
            visit(x, p.r, p.g, p.b);
        }
}

// Pictures are packed without row padding, so the byte offset is (y × width + x) × 4: at (10, 2)
// of a 256 pixel wide picture it is 522 × 4 = 2088. Nothing checks the bounds; x and y must lie
// inside.
Bgra pictureAt(const K::Picture& picture, int x, int y) {
    const auto* p = picture.pixels.data() + (static_cast<std::size_t>(y) * picture.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace

// Pins the placement rules by hand-computed values, since later tests use `lumaBin` and
// `vectorscopePosition` as the reference for the faster counting.
TEST(ScopeKernels, BinsFollowTheEightBitValues) {
    EXPECT_EQ(K::lumaBin(255, 255, 255), 255);
    EXPECT_EQ(K::lumaBin(0, 0, 0), 0);
    // The luma weights 2126, 7152 and 722 add up to 10000, so a grey of k must land in bin k
    // exactly; a drift in rounding would move some greys to a neighbouring bin.
    for (int k = 0; k < 256; ++k) EXPECT_EQ(K::lumaBin(k, k, k), k) << k;
    // Pure red: Cb = −0.1146, Cr = 0.5 → left of the centre on the top row.
    const auto red = K::vectorscopePosition(255, 0, 0, 256);
    // x is (0.5 + Cb) × size cut to a whole number: 0.3854 × 256 = 98.66 gives 98. y runs
    // downwards, (0.5 − Cr) × size, so Cr = 0.5 gives row 0.
    EXPECT_EQ(red.x, 98);
    EXPECT_EQ(red.y, 0);
    const auto grey = K::vectorscopePosition(128, 128, 128, 256);
    // Without any colour difference both axes give 0.5 × 256 = 128.
    EXPECT_EQ(grey.x, 128);
    EXPECT_EQ(grey.y, 128);
    const auto blue = K::vectorscopePosition(0, 0, 255, 256);
    EXPECT_EQ(blue.x, 255);  // Cb = 0.5 clamps to the last column
}

TEST(ScopeKernels, HistogramsEqualABruteForceCount) {
    const auto& frame = realFrame();
    // Splitting the work must not change a count, so one worker and three have to agree with the
    // same expected numbers.
    for (int threads : {1, 3}) {
        const Platform::Imaging::WorkerGroup workers(threads);
        // One column each for waveform and parade and no vectorscope keep the other grids minimal;
        // only the histograms are looked at.
        const auto counts = K::accumulateAll(viewOf(frame), 1, 1, 0, workers).histograms;
        K::Histograms expected;
        forEachPixel(frame, [&](int, int r, int g, int b) {
            ++expected.red[r];
            ++expected.green[g];
            ++expected.blue[b];
            // The largest value is (10000 × 255 + 5) / 10000 = 255, so the index stays inside the
            // 256 bins. The division cuts off: pure red gives 542135 / 10000, bin 54.
            ++expected.luma[(2126 * r + 7152 * g + 722 * b + 5) / 10000];
        });
        EXPECT_EQ(counts.red, expected.red);
        EXPECT_EQ(counts.green, expected.green);
        EXPECT_EQ(counts.blue, expected.blue);
        EXPECT_EQ(counts.luma, expected.luma);
    }
}

TEST(ScopeKernels, WaveformAndParadeColumnsMatchAPerColumnBruteForce) {
    const auto& frame = realFrame();
    const Platform::Imaging::WorkerGroup workers(3);
    // None of these divides the width of 640, so neighbouring columns take unequal numbers of
    // pixels and a column boundary placed one pixel off shows in the counts.
    for (int columns : {512, 256, 300, 7}) {
        const auto counts = K::accumulateAll(viewOf(frame), columns, columns, 0, workers);
        const auto& waveform = counts.waveform;
        const auto& parade = counts.parade;
        // Each column owns 256 consecutive bins, so a cell is found at column × 256 + value; the
        // vector starts out zeroed.
        std::vector<std::uint32_t> expected(static_cast<std::size_t>(columns) * 256);
        std::vector<std::uint32_t> expectedGreen(expected.size());
        forEachPixel(frame, [&](int x, int r, int g, int b) {
            // Multiplying before dividing keeps the fraction: with 300 columns the last pixel
            // gives 639 × 300 / 640 = 299, the last column, whereas dividing first would put every
            // pixel in column 0.
            const std::size_t column = static_cast<std::size_t>(x) * columns / frame.width();
            ++expected[column * 256 + static_cast<std::size_t>((2126 * r + 7152 * g + 722 * b + 5) / 10000)];
            ++expectedGreen[column * 256 + static_cast<std::size_t>(g)];
        });
        EXPECT_EQ(waveform, expected) << columns;
        // Index 1 is the green part. The parade uses the waveform's column rule but counts the
        // channel value instead of luma.
        EXPECT_EQ(parade[1], expectedGreen) << columns;
    }
}

// Counting any choice of scopes gives each the counts it has when all four are counted together, also on a
// view narrower than its rows whose width ends within a SIMD vector.
TEST(ScopeKernels, EachScopeCountedAloneEqualsTheOnePass) {
    const auto& frame = realFrame();
    for (int width : {frame.width(), frame.width() - 3}) {
        auto view = viewOf(frame);
        // Only the width shrinks; the stride still spans the full row. The last three pixels of
        // each row must then be stepped over, and 637 being odd leaves a remainder for any vector
        // of more than one pixel.
        view.width = width;
        for (int threads : {1, 3}) {
            const Platform::Imaging::WorkerGroup workers(threads);
            // The second set gives all three scopes different sizes, none a power of two, so a
            // size handed to the wrong scope cannot go unnoticed.
            for (auto [waveformColumns, paradeColumns, size] : {std::array{512, 256, 256}, std::array{300, 7, 97}}) {
                const auto all = K::accumulateAll(view, waveformColumns, paradeColumns, size, workers);
                const auto histograms = K::accumulateAll(view, 1, 1, 0, workers).histograms;
                EXPECT_EQ(all.histograms.luma, histograms.luma);
                EXPECT_EQ(all.histograms.red, histograms.red);
                EXPECT_EQ(all.histograms.blue, histograms.blue);
                // Zero columns or a zero size leaves that scope out, and its counts come back as
                // empty vectors, not as zeroed grids.
                const auto waveform = K::accumulateAll(view, waveformColumns, 0, 0, workers);
                EXPECT_EQ(all.waveform, waveform.waveform);
                EXPECT_TRUE(waveform.parade[0].empty() && waveform.vectorscope.empty());
                EXPECT_EQ(all.parade, K::accumulateAll(view, 0, paradeColumns, 0, workers).parade);
                EXPECT_EQ(all.vectorscope, K::accumulateAll(view, 0, 0, size, workers).vectorscope) << size;
                // The brute-force luma count of the narrowed view.
                std::array<std::uint32_t, 256> luma{};
                // Visits the whole frame and drops the columns beyond the narrowed width, so it
                // shows whether the kernels read past the view.
                forEachPixel(frame, [&](int x, int r, int g, int b) {
                    if (x < width) ++luma[static_cast<std::size_t>(K::lumaBin(r, g, b))];
                });
                EXPECT_EQ(all.histograms.luma, luma) << width;
            }
        }
    }
    // The brute-force vectorscope placement, pixel by pixel.
    const Platform::Imaging::WorkerGroup workers(2);
    // Cells are stored row by row, y × 97 + x. At this odd size grey falls at 48.5, inside cell 48
    // and not on its edge.
    std::vector<std::uint32_t> expected(97 * 97);
    forEachPixel(frame, [&](int, int r, int g, int b) {
        const auto at = K::vectorscopePosition(r, g, b, 97);
        ++expected[static_cast<std::size_t>(at.y) * 97 + static_cast<std::size_t>(at.x)];
    });
    EXPECT_EQ(K::accumulateAll(viewOf(frame), 0, 0, 97, workers).vectorscope, expected);
    // The renderer's one-pass pictures are the ones it draws scope by scope.
    const ScopeRenderer renderer(2);
    auto configuration = ScopeConfiguration::engineDefault();
    // Turned on so that the comparison also takes in this overlay, in both ways of drawing.
    configuration.showSkinToneLine = true;
    const auto pictures = renderer.renderAll(viewOf(frame), configuration);
    for (auto type : allScopeTypes) {
        const auto single = renderer.render(type, viewOf(frame), configuration);
        // Has to stop the test on failure, as both pictures are dereferenced next. The array from
        // `renderAll` is indexed by the numeric value of the scope type.
        ASSERT_TRUE(single && pictures[static_cast<std::size_t>(type)]);
        EXPECT_EQ(pictures[static_cast<std::size_t>(type)]->pixels, single->pixels) << rawValue(type);
    }
}

TEST(ScopeKernels, VectorscopeOfAPureColourLightsItsTarget) {
    const Platform::Imaging::WorkerGroup workers(2);
    struct Case {
        Bgra colour;
        // The places follow from x = (0.5 + Cb) × 256 and y = (0.5 − Cr) × 256, cut to whole
        // numbers. Blue at 191 of 255 has Cb = 0.3745, so x is 223.9, cut to 223; red at that
        // level has Cr = 0.3745, so y is 32.1, cut to 32.
        int x, y;
    };
    // 75 % red up and left of the centre, blue right, green down and left, grey at the centre.
    const Case cases[] = {
        {{0, 0, 191}, 106, 32}, {{191, 0, 0}, 223, 136}, {{0, 191, 0}, 54, 215}, {{128, 128, 128}, 128, 128}};
    for (const auto& c : cases) {
        const auto frame = RenderEngineTesting::solidFrame(64, 36, c.colour);
        const auto counts = K::accumulateAll(viewOf(frame), 0, 0, 256, workers).vectorscope;
        const auto at = K::vectorscopePosition(c.colour.r, c.colour.g, c.colour.b, 256);
        EXPECT_EQ(at.x, c.x);
        EXPECT_EQ(at.y, c.y);
        // One colour means one cell: all 2304 pixels have to be there, which leaves nothing for
        // any other cell.
        EXPECT_EQ(counts[static_cast<std::size_t>(c.y) * 256 + c.x], 64u * 36u);
        const auto picture = K::drawVectorscope(counts, 256, 256, 256, 1.2f, false, false, workers);
        const auto lit = pictureAt(picture, c.x, c.y);
        // Probes 40 pixels towards the far side, so the point stays inside the picture and clear
        // of the lit cell: 106 goes to 146, 223 to 183.
        const auto elsewhere = pictureAt(picture, c.x < 128 ? c.x + 40 : c.x - 40, 128);
        EXPECT_GT(lit.r + lit.g + lit.b, 200) << c.x;  // full intensity, in the hue of that place
        EXPECT_LT(elsewhere.r + elsewhere.g + elsewhere.b, 20) << c.x;
    }
}

// Cells are found in floating point for speed; they must land exactly where the integer placement puts them,
// on cell edges too (grey lands on a whole-number quotient at even sizes), for colours over the whole cube.
TEST(ScopeKernels, VectorscopeCellsMatchTheIntegerPlacementOverTheColourCube) {
    // 255 / 5 + 1 = 52 levels, which makes a picture of 2704 × 52 pixels holding each of the
    // 140608 colours once.
    constexpr int step = 5, levels = 255 / step + 1;  // 0, 5, …, 255 on each channel
    const auto cube = RenderEngineTesting::makeFrame(levels * levels, levels, [](int x, int y) {
        // The column encodes blue and green, the row red: x = 107 is 2 × 52 + 3, so blue is 10 and
        // green 15.
        return Bgra{static_cast<std::uint8_t>(step * (x / levels)), static_cast<std::uint8_t>(step * (x % levels)),
                    static_cast<std::uint8_t>(step * y), 255};
    });
    const Platform::Imaging::WorkerGroup workers(2);
    // Size 1 forces every colour into the single cell, 2 and 256 put grey on a cell edge, and 97
    // puts it inside a cell.
    for (int size : {1, 2, 97, 256, 1000}) {
        std::vector<std::uint32_t> expected(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
        forEachPixel(cube, [&](int, int r, int g, int b) {
            const auto at = K::vectorscopePosition(r, g, b, size);
            ++expected[static_cast<std::size_t>(at.y) * static_cast<std::size_t>(size) +
                       static_cast<std::size_t>(at.x)];
        });
        EXPECT_EQ(K::accumulateAll(viewOf(cube), 0, 0, size, workers).vectorscope, expected) << size;
        // The same again with waveform and parade columns counted in the same pass, which must not
        // disturb the cells.
        EXPECT_EQ(K::accumulateAll(viewOf(cube), 7, 3, size, workers).vectorscope, expected) << size;
    }
}

// The SIMD index of every pixel equals the integer definitions, over the colour cube and for grids up to the
// largest drawn (where size × numerator overflows 32 bits), in blocks of rows of every length up to three
// vectors (their ends taken pixel by pixel).
TEST(ScopeKernels, PixelIndicesMatchTheIntegerDefinitions) {
    // 86 levels per channel, 636056 colours in all, stored below as packed blue, green, red and
    // 255.
    constexpr int step = 3, levels = 255 / step + 1;
    std::vector<std::uint8_t> cube;
    for (int r = 0; r < levels; ++r)
        for (int g = 0; g < levels; ++g)
            for (int b = 0; b < levels; ++b)
                for (int v : {b * step, g * step, r * step, 255}) cube.push_back(static_cast<std::uint8_t>(v));
    const int pixels = static_cast<int>(cube.size() / 4);
    std::vector<std::uint32_t> lumaColumn(static_cast<std::size_t>(pixels)), channelColumn(lumaColumn.size());
    for (std::size_t i = 0; i < lumaColumn.size(); ++i) {
        // Columns are passed in already multiplied by 256, so the kernel only has to add the bin.
        // Cycles of 7 here and 3 for the channels differ, so swapping the two column arrays shows
        // up.
        lumaColumn[i] = static_cast<std::uint32_t>(i % 7) * 256;
        channelColumn[i] = static_cast<std::uint32_t>(i % 3) * 256;
    }
    // Rows after the first in a block reuse the first row's columns, so the columns that really
    // apply are noted in these copies. The originals stay untouched, as they are the kernel's
    // input.
    auto usedLumaColumn = lumaColumn, usedChannelColumn = channelColumn;
    std::array<std::vector<std::uint32_t>, 5> indices;
    for (auto& index : indices) index.resize(lumaColumn.size());
    // The order luma, red, green, blue, cell is the order of `expected` in the check further down;
    // both have to change together.
    const K::PixelIndexRun run{indices[0].data(), indices[1].data(), indices[2].data(), indices[3].data(),
                               indices[4].data()};
    for (std::uint32_t size : {1u, 97u, 256u, 3001u, 8192u}) {
        // Blocks of 1 to 3 rows of 1, 2, … 48 pixels one after another over the whole cube; every row of a block
        // takes the columns of its first.
        for (int at = 0, length = 1, block = 0; at < pixels; length = length % 48 + 1, ++block) {
            const int count = std::min(length, pixels - at);
            // The block is cut to whole rows that still fit: with 10 pixels left and a length of
            // 20, `count` is 10 and one row remains. `count` is at least 1 while the loop runs, so
            // the division is defined.
            const int rows = std::max(1, std::min(block % 3 + 1, (pixels - at) / count));
            const auto offset = static_cast<std::size_t>(at);
            for (std::size_t k = 0; k < static_cast<std::size_t>(rows * count); ++k) {
                // Pixel k of the block sits in position k % count of its row, and that position
                // picks the column of the first row.
                usedLumaColumn[offset + k] = lumaColumn[offset + k % static_cast<std::size_t>(count)];
                usedChannelColumn[offset + k] = channelColumn[offset + k % static_cast<std::size_t>(count)];
            }
            // Rows lie directly behind each other, so a row takes 4 × count bytes. Every output
            // pointer is moved by the same offset, so the blocks fill the five arrays without gaps
            // and one check can run over all of them at the end.
            K::scopePixelIndices(
                cube.data() + 4 * offset, 4 * count, rows, count, lumaColumn.data() + offset,
                channelColumn.data() + offset, size,
                {run.luma + offset, run.red + offset, run.green + offset, run.blue + offset, run.cell + offset});
            at += rows * count;
        }
        int wrong = 0;
        // Stops early so that a broken kernel does not flood the log. The limit is tested once per
        // pixel and a pixel can add five failures, so at most nine are printed.
        for (std::size_t i = 0; i < lumaColumn.size() && wrong < 5; ++i) {
            const int b = cube[4 * i], g = cube[4 * i + 1], r = cube[4 * i + 2];
            const auto at = K::vectorscopePosition(r, g, b, static_cast<int>(size));
            // Even at size 8192 the last cell is 8191 × 8192 + 8191 = 67108863, which fits 32
            // bits; it is the placement's intermediate product that does not.
            const std::array<std::uint32_t, 5> expected{
                usedLumaColumn[i] + static_cast<std::uint32_t>(K::lumaBin(r, g, b)),
                usedChannelColumn[i] + static_cast<std::uint32_t>(r),
                usedChannelColumn[i] + static_cast<std::uint32_t>(g),
                usedChannelColumn[i] + static_cast<std::uint32_t>(b),
                static_cast<std::uint32_t>(at.y) * size + static_cast<std::uint32_t>(at.x)};
            for (std::size_t k = 0; k < expected.size(); ++k)
                if (indices[k][i] != expected[k]) {
                    ++wrong;
                    ADD_FAILURE() << "size " << size << ", colour " << r << " " << g << " " << b << ", index " << k
                                  << ": " << indices[k][i] << " instead of " << expected[k];
                }
        }
    }
}

TEST(ScopeKernels, PicturesDrawTheirCountsWhereExpected) {
    const Platform::Imaging::WorkerGroup workers(2);
    // A uniform grey of 128: every histogram holds all pixels in bin 128.
    const auto grey = RenderEngineTesting::solidFrame(40, 20, {128, 128, 128});
    const auto histograms = K::accumulateAll(viewOf(grey), 1, 1, 0, workers).histograms;
    EXPECT_EQ(histograms.luma[128], 800u);
    const auto picture = K::drawHistograms(histograms, 512, 256, 1.2f, workers);
    // 512 pixels for 256 bins make two picture columns per bin, hence the factor 2. Row 10 is near
    // the top and is reached only by a nearly full bar.
    const auto full = pictureAt(picture, 128 * 2, 10);    // column of bin 128: all channels at full height
    const auto empty = pictureAt(picture, 100 * 2, 250);  // another bin: the dark ground
    EXPECT_EQ(full.r, 217);
    EXPECT_EQ(full.g, 217);
    EXPECT_EQ(full.b, 217);
    EXPECT_EQ(empty.r, 13);

    const auto wide = RenderEngineTesting::solidFrame(512, 4, {128, 128, 128});  // every parade column gets pixels
    const auto paradePicture =
        K::drawParade(K::accumulateAll(viewOf(wide), 0, 256, 0, workers).parade, 256, 512, 256, 1.2f, workers);
    // Sections of 170 pixels: the separators are at 170 and 340, the blue section runs to the end.
    EXPECT_EQ(pictureAt(paradePicture, 170, 5).r, 38);
    EXPECT_EQ(pictureAt(paradePicture, 340, 5).r, 38);
    // Values grow upwards while rows grow downwards, so value v is drawn in row 255 − v.
    const int row = 255 - 128;  // bin 128 at height 256
    // One probe per section: 10 in red, 200 in green, and 511, the very last column, in blue,
    // which proves that its section leaves no gap at the right.
    EXPECT_GT(pictureAt(paradePicture, 10, row).r, 200);
    EXPECT_GT(pictureAt(paradePicture, 200, row).g, 200);
    EXPECT_GT(pictureAt(paradePicture, 511, row).b, 200);
}

TEST(ScopeRenderer, RefusesSizesItCannotDraw) {
    const ScopeRenderer renderer(1);
    const auto frame = RenderEngineTesting::solidFrame(8, 8, {1, 2, 3});
    ScopeConfiguration c;
    // The untouched configuration must draw first; otherwise the refusals below could have some
    // other cause.
    EXPECT_TRUE(renderer.render(ScopeType::waveform, viewOf(frame), c));
    // Zero, a negative number and one more than the maximum cover both ends of the allowed range.
    for (auto broken : {std::int64_t{0}, std::int64_t{-5}, ScopeRenderer::maximumSize + 1}) {
        auto bad = c;
        bad.outputWidth = broken;
        EXPECT_FALSE(renderer.render(ScopeType::histogram, viewOf(frame), bad));
        // Starts from the good configuration again, so only the vectorscope size is wrong this
        // time.
        bad = c;
        bad.vectorscopeSize = broken;
        EXPECT_FALSE(renderer.render(ScopeType::vectorscope, viewOf(frame), bad));
    }
    auto noVectorscope = c;
    noVectorscope.vectorscopeSize = 0;
    const auto pictures = renderer.renderAll(viewOf(frame), noVectorscope);
    EXPECT_FALSE(pictures[static_cast<std::size_t>(ScopeType::vectorscope)]);
    EXPECT_TRUE(pictures[static_cast<std::size_t>(ScopeType::waveform)]) << "the other scopes are still drawn";
    // 2 / 3 leaves no whole pixel for a section, although the same width is positive and within
    // the limit.
    c.outputWidth = 2;  // a parade needs three sections
    EXPECT_FALSE(renderer.render(ScopeType::rgbParade, viewOf(frame), c));
    EXPECT_FALSE(renderer.renderAll(viewOf(frame), c)[static_cast<std::size_t>(ScopeType::rgbParade)]);
    // A default view carries no picture, so the refusal comes from the view and not from the
    // configuration.
    EXPECT_FALSE(renderer.render(ScopeType::histogram, K::BgraView{}, ScopeConfiguration{}));
}

// `scope` is built from `loop` and therefore declared after it: members are destroyed in reverse
// order, so the loop outlives it. Providers are locals of the tests and are gone before either.
class ScopeProviderTest : public ::testing::Test {
protected:
    Platform::Core::RunLoop loop;
    Platform::Core::MainExecutorScope scope{loop};
};

TEST_F(ScopeProviderTest, StoresFourImagesOfTheConfiguredSizes) {
    ScopeDataProvider provider;
    for (auto type : allScopeTypes) {
        EXPECT_FALSE(provider.pixels(type));
        // With no picture stored yet each scope answers 256 × 256, also the histogram, which
        // reports 512 × 256 once a frame has been processed.
        EXPECT_EQ(provider.outputSize(type), std::make_pair(std::int64_t{256}, std::int64_t{256}));
    }
    int images = 0;
    // Counts only the notifications about images; those for other properties add zero.
    auto connection = provider.changed().connect(
        [&](ScopeDataProvider::Property p) { images += p == ScopeDataProvider::Property::images; });
    // Works at once on the calling thread's side: the results are checked right after it without
    // running the loop, unlike `submitFrame`.
    provider.processFrame(realFrame());
    EXPECT_EQ(images, 1);
    EXPECT_EQ(provider.outputSize(ScopeType::histogram), std::make_pair(std::int64_t{512}, std::int64_t{256}));
    // Four bytes per pixel: 512 × 256 × 4 = 524288, and 256 × 256 × 4 = 262144 for the square
    // vectorscope.
    EXPECT_EQ(provider.pixels(ScopeType::histogram)->size(), 524288u);
    EXPECT_EQ(provider.pixels(ScopeType::vectorscope)->size(), 262144u);
    provider.processFrame(realFrame());
    EXPECT_EQ(images, 1) << "the same pictures again are stored silently";

    auto c = provider.configuration();
    c.vectorscopeSize = 128;
    provider.setConfiguration(c);
    EXPECT_TRUE(provider.needsRerender());
    // The size follows the configuration immediately but the bytes do not. Until the next frame,
    // code that pairs the two would expect 65536 bytes and find 262144.
    EXPECT_EQ(provider.outputSize(ScopeType::vectorscope), std::make_pair(std::int64_t{128}, std::int64_t{128}));
    EXPECT_EQ(provider.pixels(ScopeType::vectorscope)->size(), 262144u) << "the old image stays until the next frame";
    provider.processFrame(realFrame());
    EXPECT_FALSE(provider.needsRerender());
    EXPECT_EQ(provider.pixels(ScopeType::vectorscope)->size(), 128u * 128u * 4u);
    provider.clear();
    EXPECT_FALSE(provider.pixels(ScopeType::waveform));
}

TEST_F(ScopeProviderTest, ThrottledAnalysisEndsOnTheNewestFrame) {
    ScopeDataProvider provider(ScopeConfiguration::engineDefault(), {2, std::chrono::milliseconds(67)});
    const auto black = RenderEngineTesting::solidFrame(320, 180, {0, 0, 0});
    const auto white = RenderEngineTesting::solidFrame(320, 180, {255, 255, 255});
    const auto start = std::chrono::steady_clock::now();
    // Even turns send white, so the burst opens with white and its thirtieth frame is black. The
    // extra white after the loop makes the newest picture differ from the one just before it.
    for (int i = 0; i < 30; ++i) provider.submitFrame(i % 2 ? black : white);
    provider.submitFrame(white);
    // The images are waited for as well as the count, because the comparison at the end
    // dereferences them.
    ASSERT_TRUE(loop.runUntil([&] { return provider.analysisCount() >= 1 && provider.pixels(ScopeType::histogram); }));
    // Over four times the 67 ms interval, so an analysis still held back by the throttle has time
    // to run and be counted.
    loop.runFor(std::chrono::milliseconds(300));
    // The burst costs at most two analyses (the first frame at once, then the newest), never thirty.
    EXPECT_LE(provider.analysisCount(), 2u);
    (void)start;
    // A second provider analyses white directly. Equal histograms show that the burst ended on
    // white and not on a black frame from the middle.
    ScopeDataProvider reference;
    reference.processFrame(white);
    EXPECT_EQ(*provider.pixels(ScopeType::histogram), *reference.pixels(ScopeType::histogram));
}
