#pragma once
// A title's layer and its soft shadow, put on the picture in one pass. Cairo did it in three: clearing the picture,
// painting the shadow's colour through its mask, painting the layer over that. Each pass went over the whole picture,
// which for a turned title is the box around the turned text, several times its pixels. Here every picture pixel is
// written once, with the bytes Cairo's painting gives (pixman's 8-bit arithmetic: each product rounded as x·y/255,
// sums saturated).

#include <cstddef>
#include <cstdint>

namespace Platform::Text::Internal {

/// 8-bit premultiplied BGRA pixels (Cairo's ARGB32), pixel (0, 0) at picture pixel (`left`, `top`).
struct PlacedPixels {
    const std::uint8_t* bytes = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t bytesPerRow = 0;
    int left = 0;
    int top = 0;
};

/// A shadow's coverage (8-bit, rows `bytesPerRow` apart) and where it lies: each of its pixels covers `scale` ×
/// `scale` picture pixels (1 or 2), its first pixel's at picture pixel (`left`, `top`). At scale 2 it is spread as
/// Cairo's bilinear filter spreads it (doubleMaskBilinear), reaching one picture pixel further on every side.
struct PlacedShadowMask {
    const std::uint8_t* mask = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t bytesPerRow = 0;
    int scale = 1;
    int left = 0;
    int top = 0;
};

/// A colour as Cairo paints it on 8-bit pixels: premultiplied B, G, R, A in a little-endian 32-bit word.
std::uint32_t paintedColourWord(double red, double green, double blue, double alpha);

/// The picture pixels a shadow mask can touch, for the rows of the mask that hold coverage: `visit(x0, y0, x1, y1)`
/// for each such mask row gets the picture rectangle [x0, x1) × [y0, y1) holding every pixel it reaches. Stops,
/// returning false, when `visit` returns false.
template <typename Visit>
bool forEachShadowRowReach(const PlacedShadowMask& shadow, Visit&& visit) {
    const int spread = shadow.scale == 2 ? 1 : 0;
    for (int y = 0; y < shadow.height; ++y) {
        const std::uint8_t* row = shadow.mask + y * shadow.bytesPerRow;
        int first = 0;
        while (first < shadow.width && row[first] == 0) ++first;
        if (first == shadow.width) continue;
        int last = shadow.width - 1;
        while (row[last] == 0) --last;
        if (!visit(shadow.left + first * shadow.scale - spread, shadow.top + y * shadow.scale - spread,
                   shadow.left + (last + 1) * shadow.scale + spread, shadow.top + (y + 1) * shadow.scale + spread))
            return false;
    }
    return true;
}

/// Writes the picture pixels under `layer` (those of `picture`, `width` × `height` pixels from picture pixel (0, 0),
/// rows `bytesPerRow` apart, that the layer covers): `colour` (a paintedColourWord) painted through `shadow` over the
/// picture's pixel, or over a transparent one when `overPicture` is false, then the layer's pixel painted over that.
/// Pixels of the picture outside the layer are left as they are.
void paintLayerOverShadow(std::uint8_t* picture, int width, int height, std::ptrdiff_t bytesPerRow, bool overPicture,
                          const PlacedPixels& layer, const PlacedShadowMask& shadow, std::uint32_t colour);

}  // namespace Platform::Text::Internal
