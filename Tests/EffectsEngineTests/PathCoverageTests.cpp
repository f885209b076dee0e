// A title's glyphs are filled and their outline stroked by FreeType into coverage masks rather than by Cairo: the
// coverage must be Cairo's fill or stroke of the same path up to anti-aliasing — the same places, the same width,
// every contour (curved, straight, turned, a hole, several glyphs apart), the mask's own offset honoured.

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <numbers>

#include "Platform/Text/Internal/PathCoverage.h"

namespace {

using Platform::Text::Internal::addStrokeCoverage;
using Platform::Text::Internal::addStrokedCoverage;
using Platform::Text::Internal::strokeOutlines;

constexpr int kMaskWidth = 300;
constexpr int kMaskHeight = 120;

struct A8Surface {
    A8Surface() : surface(cairo_image_surface_create(CAIRO_FORMAT_A8, kMaskWidth, kMaskHeight)) {}
    ~A8Surface() { cairo_surface_destroy(surface); }
    A8Surface(const A8Surface&) = delete;
    A8Surface& operator=(const A8Surface&) = delete;
    std::uint8_t at(int x, int y) const {
        return cairo_image_surface_get_data(surface)[y * cairo_image_surface_get_stride(surface) + x];
    }
    cairo_surface_t* surface;
};

// Closed contours like a glyph's: an ellipse of curves, a square with a square hole wound the other way, a turned
// triangle, and a ring far to the right (beyond the width FreeType rasterises in one piece).
void shapes(cairo_t* cr) {
    cairo_save(cr);
    cairo_translate(cr, 40, 60);
    cairo_scale(cr, 28, 40);
    cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
    cairo_restore(cr);
    cairo_close_path(cr);
    cairo_rectangle(cr, 90.3, 20.6, 60, 60);
    cairo_move_to(cr, 105, 35);
    cairo_rel_line_to(cr, 0, 30);
    cairo_rel_line_to(cr, 30, 0);
    cairo_rel_line_to(cr, 0, -30);
    cairo_close_path(cr);
    cairo_move_to(cr, 170, 95);
    cairo_line_to(cr, 215.5, 18.25);
    cairo_line_to(cr, 230, 100);
    cairo_close_path(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 270, 60, 18, 0, 2 * std::numbers::pi);
    cairo_close_path(cr);
}

// Line width 0: the path filled.
TEST(PathCoverage, IsCairosFillOrStrokeUpToAntiAliasing) {
    for (const double lineWidth : {0.0, 1.0, 2.88, 7.5}) {
        SCOPED_TRACE(lineWidth);
        A8Surface byCairo;
        cairo_t* cr = cairo_create(byCairo.surface);
        shapes(cr);
        cairo_path_t* path = cairo_copy_path(cr);
        if (lineWidth > 0) {
            cairo_set_line_width(cr, lineWidth);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_stroke(cr);
        } else {
            cairo_fill(cr);
        }
        cairo_destroy(cr);
        cairo_surface_flush(byCairo.surface);

        // The mask covers the picture from (−7, 5) on: its pixel (x, y) is the picture's (x − 7, y + 5).
        constexpr int left = -7, top = 5;
        A8Surface byCoverage;
        cairo_surface_flush(byCoverage.surface);
        std::uint8_t* bytes = cairo_image_surface_get_data(byCoverage.surface);
        const int stride = cairo_image_surface_get_stride(byCoverage.surface);
        ASSERT_TRUE(
            lineWidth > 0
                ? addStrokeCoverage(*path, lineWidth, bytes, kMaskWidth, kMaskHeight, stride, left, top)
                : Platform::Text::Internal::addFillCoverage(*path, bytes, kMaskWidth, kMaskHeight, stride, left, top));
        cairo_path_destroy(path);

        int largest = 0;
        double cairoSum = 0, coverageSum = 0, difference = 0;
        for (int y = 0; y < kMaskHeight; ++y)
            for (int x = 0; x < kMaskWidth; ++x) {
                const int px = x + left, py = y + top;
                const int expected = px >= 0 && px < kMaskWidth && py >= 0 && py < kMaskHeight ? byCairo.at(px, py) : 0;
                const int got = byCoverage.at(x, y);
                largest = std::max(largest, std::abs(got - expected));
                difference += std::abs(got - expected);
                cairoSum += expected;
                coverageSum += got;
            }
        EXPECT_LE(largest, 64) << "no pixel differs by more than a quarter";
        EXPECT_NEAR(coverageSum, cairoSum, 0.02 * cairoSum) << "the same width";
        EXPECT_LT(difference, 0.1 * cairoSum) << "the same places";
    }
}

// What the mask holds already stays under the new coverage, as under a painted layer; a path FreeType cannot take
// (a coordinate far out of range) leaves it unchanged.
TEST(PathCoverage, LaysCoverageOverTheMaskAndRefusesWhatItCannotStroke) {
    A8Surface mask;
    cairo_surface_flush(mask.surface);
    std::uint8_t* bytes = cairo_image_surface_get_data(mask.surface);
    const int stride = cairo_image_surface_get_stride(mask.surface);
    for (int y = 0; y < kMaskHeight; ++y)
        for (int x = 0; x < kMaskWidth; ++x) bytes[y * stride + x] = 128;

    cairo_t* cr = cairo_create(mask.surface);
    cairo_rectangle(cr, 100, 30, 80, 40);
    cairo_path_t* path = cairo_copy_path(cr);
    ASSERT_TRUE(addStrokeCoverage(*path, 6, bytes, kMaskWidth, kMaskHeight, stride, 0, 0));
    cairo_path_destroy(path);
    EXPECT_EQ(mask.at(100, 50), 255);  // on the line: covered
    EXPECT_EQ(mask.at(140, 50), 128);  // inside, away from the line: as it was
    EXPECT_EQ(mask.at(20, 20), 128);

    cairo_new_path(cr);
    cairo_rectangle(cr, 1e7, 30, 80, 40);
    path = cairo_copy_path(cr);
    EXPECT_FALSE(addStrokeCoverage(*path, 6, bytes, kMaskWidth, kMaskHeight, stride, 0, 0));
    cairo_path_destroy(path);
    EXPECT_EQ(mask.at(100, 50), 255);
    EXPECT_EQ(mask.at(140, 50), 128);
    cairo_destroy(cr);
}

// A growing or turning title strokes its outlines once at a reference size and scales and turns the stroke: the
// coverage must be that of the outlines scaled and turned, then stroked by the line of the title's size, up to a
// little anti-aliasing (the stroker's curves and rounding land at other sub-pixel places).
TEST(PathCoverage, AStrokeKeptAtAReferenceSizeIsTheStrokeAtAnySizeAndTurn) {
    struct Case {
        double scale;
        double turn;  // radians
        double lineWidth;
    };
    for (const Case& test : {Case{1, 0, 2.88}, Case{0.5, 0, 2.88}, Case{0.8, 0.5, 4}, Case{0.56, 2.2, 1.5}}) {
        SCOPED_TRACE(testing::Message() << "scale " << test.scale << ", turn " << test.turn);
        cairo_matrix_t toDevice;
        cairo_matrix_init_translate(&toDevice, 150, 60);
        cairo_matrix_rotate(&toDevice, test.turn);
        cairo_matrix_translate(&toDevice, -150, -60);

        A8Surface direct, kept;
        cairo_t* cr = cairo_create(direct.surface);
        cairo_set_matrix(cr, &toDevice);
        shapes(cr);
        cairo_identity_matrix(cr);  // paths are copied in the coordinates in force
        cairo_path_t* path = cairo_copy_path(cr);
        cairo_new_path(cr);
        cairo_scale(cr, 1 / test.scale, 1 / test.scale);  // the reference size: the shapes larger by 1 / scale
        shapes(cr);
        cairo_identity_matrix(cr);
        cairo_path_t* reference = cairo_copy_path(cr);
        cairo_destroy(cr);

        const auto stroked = strokeOutlines(*reference, test.lineWidth / test.scale);
        ASSERT_NE(stroked, nullptr);
        cairo_matrix_scale(&toDevice, test.scale, test.scale);
        const int stride = cairo_image_surface_get_stride(direct.surface);
        cairo_surface_flush(direct.surface);
        cairo_surface_flush(kept.surface);
        ASSERT_TRUE(addStrokeCoverage(*path, test.lineWidth, cairo_image_surface_get_data(direct.surface), kMaskWidth,
                                      kMaskHeight, stride, 0, 0));
        ASSERT_TRUE(addStrokedCoverage(*stroked, toDevice, cairo_image_surface_get_data(kept.surface), kMaskWidth,
                                       kMaskHeight, stride, 0, 0));
        cairo_path_destroy(path);
        cairo_path_destroy(reference);

        int largest = 0;
        double sum = 0, keptSum = 0, difference = 0;
        for (int y = 0; y < kMaskHeight; ++y)
            for (int x = 0; x < kMaskWidth; ++x) {
                const int expected = direct.at(x, y), got = kept.at(x, y);
                largest = std::max(largest, std::abs(got - expected));
                difference += std::abs(got - expected);
                sum += expected;
                keptSum += got;
            }
        ASSERT_GT(sum, 0);
        // Turned, a corner's round join lands up to a seventh of a pixel elsewhere.
        EXPECT_LE(largest, 48) << "no pixel more than a fifth off";
        EXPECT_NEAR(keptSum, sum, 0.005 * sum) << "the same width";
        EXPECT_LT(difference, 0.01 * sum) << "the same places";
    }
}

// A kept stroke taken far beyond what the rasteriser's arithmetic holds (or to no number at all) is refused, the mask
// unchanged, whatever the scale; one taken just inside is drawn.
TEST(PathCoverage, AKeptStrokePlacedOutOfRangeIsRefused) {
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    cairo_rectangle(cr, 10, 10, 20, 20);
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
    const auto stroked = strokeOutlines(*path, 2);
    cairo_path_destroy(path);
    ASSERT_NE(stroked, nullptr);

    const struct {
        double scale, moveX;
        bool drawn;
    } placements[] = {{1, 0, true},         {1, -1.0e6 + 40, true},   {1, 2.0e6, false}, {1.0e30, 0, false},
                      {-1.0e300, 0, false}, {std::nan(""), 0, false}, {1, 1.0e19, false}};
    for (const auto& at : placements) {
        SCOPED_TRACE(testing::Message() << "scale " << at.scale << ", moved " << at.moveX);
        A8Surface mask;
        cairo_surface_flush(mask.surface);
        std::uint8_t* bytes = cairo_image_surface_get_data(mask.surface);
        const int stride = cairo_image_surface_get_stride(mask.surface);
        cairo_matrix_t toDevice;
        cairo_matrix_init(&toDevice, at.scale, 0, 0, at.scale, at.moveX, 0);
        EXPECT_EQ(addStrokedCoverage(*stroked, toDevice, bytes, kMaskWidth, kMaskHeight, stride, 0, 0), at.drawn);
        int covered = 0;
        for (int y = 0; y < kMaskHeight; ++y)
            for (int x = 0; x < kMaskWidth; ++x) covered += mask.at(x, y) != 0;
        EXPECT_EQ(covered > 0, at.drawn && at.moveX == 0);
    }
}

}  // namespace
