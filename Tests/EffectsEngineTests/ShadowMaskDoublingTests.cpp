// A title's soft shadow is blurred at half resolution and spread over the picture's pixels. The spreading is done
// before painting (doubleMaskBilinear) instead of by Cairo's bilinear filter while painting; the painted bytes must
// be exactly those of the filter's.

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <random>
#include <vector>

#include "Platform/Text/Internal/HalfResolutionMask.h"

namespace {

using Platform::Text::Internal::doubledMaskSide;
using Platform::Text::Internal::doubleMaskBilinear;

struct CairoSurface {
    explicit CairoSurface(cairo_surface_t* made) : surface(made) {}
    ~CairoSurface() { cairo_surface_destroy(surface); }
    CairoSurface(const CairoSurface&) = delete;
    CairoSurface& operator=(const CairoSurface&) = delete;
    std::uint8_t* data() const { return cairo_image_surface_get_data(surface); }
    int stride() const { return cairo_image_surface_get_stride(surface); }
    cairo_surface_t* surface;
};

// Black at 0.7 painted through `mask` onto a copy of `backdrop`: the mask's pixels at (left, top) of the picture,
// each over `scale` × `scale` pixels, with `filter`.
std::vector<std::uint8_t> paintedThroughMask(const CairoSurface& backdrop, int width, int height, cairo_surface_t* mask,
                                             double scale, double left, double top, cairo_filter_t filter) {
    CairoSurface target(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    cairo_surface_flush(target.surface);
    std::copy(backdrop.data(), backdrop.data() + std::size_t(backdrop.stride()) * height, target.data());
    cairo_surface_mark_dirty(target.surface);
    cairo_t* cr = cairo_create(target.surface);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.7);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(mask);
    cairo_matrix_t toMask;
    cairo_matrix_init_scale(&toMask, 1.0 / scale, 1.0 / scale);
    cairo_matrix_translate(&toMask, -left, -top);
    cairo_pattern_set_matrix(pattern, &toMask);
    cairo_pattern_set_filter(pattern, filter);
    cairo_mask(cr, pattern);
    cairo_pattern_destroy(pattern);
    cairo_destroy(cr);
    cairo_surface_flush(target.surface);
    return {target.data(), target.data() + std::size_t(target.stride()) * height};
}

TEST(ShadowMaskDoubling, PaintsTheBytesOfCairosBilinearFilter) {
    std::mt19937 random(17);
    const struct {
        int width, height;
        bool smooth;  // a blurred-looking ramp rather than noise
    } masks[] = {{1, 1, false}, {2, 3, false}, {17, 9, false}, {40, 33, true}, {63, 5, false}};
    const int pictureWidth = 150, pictureHeight = 90;
    CairoSurface backdrop(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pictureWidth, pictureHeight));
    cairo_surface_flush(backdrop.surface);
    for (int y = 0; y < pictureHeight; ++y)
        for (int x = 0; x < pictureWidth; ++x) {
            // Premultiplied: each colour at most the alpha; some pixels transparent, some opaque.
            const std::uint8_t alpha = std::uint8_t(x % 7 == 0 ? 0 : x % 5 == 0 ? 255 : random() % 256);
            std::uint8_t* p = backdrop.data() + y * backdrop.stride() + 4 * x;
            for (int c = 0; c < 3; ++c) p[c] = std::uint8_t(alpha == 0 ? 0 : random() % (alpha + 1));
            p[3] = alpha;
        }
    cairo_surface_mark_dirty(backdrop.surface);

    for (const auto& shape : masks) {
        CairoSurface mask(cairo_image_surface_create(CAIRO_FORMAT_A8, shape.width, shape.height));
        cairo_surface_flush(mask.surface);
        for (int y = 0; y < shape.height; ++y)
            for (int x = 0; x < shape.width; ++x)
                mask.data()[y * mask.stride() + x] =
                    std::uint8_t(shape.smooth ? (x * 255 / shape.width + y * 3) % 256 : random() % 256);
        cairo_surface_mark_dirty(mask.surface);
        CairoSurface doubled(
            cairo_image_surface_create(CAIRO_FORMAT_A8, doubledMaskSide(shape.width), doubledMaskSide(shape.height)));
        cairo_surface_flush(doubled.surface);
        doubleMaskBilinear(mask.data(), shape.width, shape.height, mask.stride(), doubled.data(), doubled.stride());
        cairo_surface_mark_dirty(doubled.surface);

        // Inside the picture, across its edges and partly outside it.
        for (const auto& [left, top] : {std::pair{10, 7}, std::pair{0, 0}, std::pair{-3, 50}, std::pair{140, -2}}) {
            const auto expected = paintedThroughMask(backdrop, pictureWidth, pictureHeight, mask.surface, 2, left, top,
                                                     CAIRO_FILTER_BILINEAR);
            const auto actual = paintedThroughMask(backdrop, pictureWidth, pictureHeight, doubled.surface, 1, left - 1,
                                                   top - 1, CAIRO_FILTER_NEAREST);
            EXPECT_EQ(actual, expected) << shape.width << " × " << shape.height << " at " << left << ", " << top;
        }
    }
}

}  // namespace
