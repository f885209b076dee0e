/*
 * Puts a layer and its shadow on the picture in one pass over the rectangle where layer and
 * picture overlap. Each row splits into the columns the shadow's samples cover, which go through
 * paintSpanOverShadow, and the plain stretches on either side. Coverage is read straight from the
 * mask at scale 1, and at scale 2 from a row that doubleMaskRow fills just before it is used.
 */
#include "Platform/Text/Internal/LayerOverShadow.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <cairo.h>

#include "Platform/Text/Internal/HalfResolutionMask.h"
#include "Platform/Text/Internal/LayerOverShadowSpan.h"

namespace Platform::Text::Internal {

// Cairo paints a single pixel whose storage is the local word, so premultiplying and rounding are
// Cairo's own.
std::uint32_t paintedColourWord(double red, double green, double blue, double alpha) {
    std::uint32_t word = 0;
    cairo_surface_t* pixel =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(&word), CAIRO_FORMAT_ARGB32, 1, 1, 4);
    cairo_t* cr = cairo_create(pixel);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, red, green, blue, alpha);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Finishing completes any pending drawing and ends the surface's use of the word before it is
    // returned.
    cairo_surface_finish(pixel);
    cairo_surface_destroy(pixel);
    return word;
}

void paintLayerOverShadow(std::uint8_t* picture, int width, int height, std::ptrdiff_t bytesPerRow, bool overPicture,
                          const PlacedPixels& layer, const PlacedShadowMask& shadow, std::uint32_t colour) {
    const int x0 = std::max(layer.left, 0), x1 = std::min(layer.left + layer.width, width);
    const int y0 = std::max(layer.top, 0), y1 = std::min(layer.top + layer.height, height);
    if (x0 >= x1 || y0 >= y1) return;
    // The shadow's samples at picture pixels, a row at a time: at scale 2 its doubled row, which starts one pixel
    // before the mask.
    const bool doubled = shadow.scale == 2;
    const int sampleLeft = doubled ? shadow.left - 1 : shadow.left;
    const int sampleTop = doubled ? shadow.top - 1 : shadow.top;
    // Without a mask both sizes are 0, so no row counts as shadowed and the layer is still
    // painted.
    const int sampleWidth = shadow.mask ? (doubled ? doubledMaskSide(shadow.width) : shadow.width) : 0;
    const int sampleHeight = shadow.mask ? (doubled ? doubledMaskSide(shadow.height) : shadow.height) : 0;
    std::vector<std::uint8_t> samples(std::size_t(std::max(sampleWidth, 0)));
    // Zero coverage for the plain stretches, long enough for a whole row of the overlap.
    const std::vector<std::uint8_t> noShadow(overPicture ? std::size_t(x1 - x0) : 0, 0);
    std::vector<std::uint16_t> scratch(doubled ? std::size_t(shadow.width) + 2 : 0);
    // The picture columns the samples cover, within the layer.
    const int shadowX0 = std::clamp(sampleLeft, x0, x1), shadowX1 = std::clamp(sampleLeft + sampleWidth, x0, x1);

    for (int y = y0; y < y1; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(picture + y * bytesPerRow);
        // Shifted by the layer's left edge so that in[x], like out[x], is picture column x.
        const auto* in =
            reinterpret_cast<const std::uint32_t*>(layer.bytes + (y - layer.top) * layer.bytesPerRow) - layer.left;
        const int sampleRow = y - sampleTop;
        const bool shadowed = sampleRow >= 0 && sampleRow < sampleHeight && shadowX0 < shadowX1;
        const int plainEnd = shadowed ? shadowX0 : x1;  // columns without shadow: x0 to plainEnd, then shadowX1 to x1
        const auto plain = [&](int from, int to) {
            // With no shadow and nothing beneath, the blend would give the layer's own pixel, so a
            // copy is enough.
            if (overPicture) paintSpanOverShadow(out + from, in + from, noShadow.data(), to - from, colour, true);
            else std::memcpy(out + from, in + from, std::size_t(to - from) * 4);
        };
        // For a layer over columns 0 to 100 and a scale 2 mask 30 wide at left 20, samples cover
        // 19 to 81, leaving 0 to 19 and 81 to 100 plain.
        plain(x0, plainEnd);
        if (!shadowed) continue;
        const std::uint8_t* mask = samples.data() - sampleLeft;
        if (doubled)
            doubleMaskRow(shadow.mask, shadow.width, shadow.height, shadow.bytesPerRow, sampleRow, scratch.data(),
                          samples.data());
        else mask = shadow.mask + sampleRow * shadow.bytesPerRow - sampleLeft;
        paintSpanOverShadow(out + shadowX0, in + shadowX0, mask + shadowX0, shadowX1 - shadowX0, colour, overPicture);
        plain(shadowX1, x1);
    }
}

}  // namespace Platform::Text::Internal
