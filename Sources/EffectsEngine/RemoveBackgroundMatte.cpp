/*
 * Treats the red channel as subject coverage and changes it with colour matrices. The processor
 * takes a mask through fromMask(), stores it as pixels with materialised(), adjusts its edge with
 * shaped() and turns it grey for blending with blendMask(). The functions keep no state, and each
 * returns a new image.
 */
#include "EffectsEngine/RemoveBackgroundMatte.h"

#include "Platform/Imaging/BlurFilters.h"
#include "Platform/Imaging/ColorFilters.h"
#include "Platform/Imaging/Renderer.h"

#include <cmath>

namespace EffectsEngine::RemoveBackgroundMatte {

namespace Imaging = Platform::Imaging;

namespace {

/// An opaque image whose red is the input's red; with `toGrey`, green and blue carry it too.
Image opaqueFromRed(const Image& image, bool toGrey) {
    const double spread = toGrey ? 1 : 0;
    Imaging::ColorMatrixParameters matrix;
    matrix.red = {1, 0, 0, 0};
    matrix.green = {spread, 0, 0, 0};
    matrix.blue = {spread, 0, 0, 0};
    // Zero weights with a bias of 1 make alpha 1 whatever the input's alpha was.
    matrix.alpha = {0, 0, 0, 0};
    matrix.bias = {0, 0, 0, 1};
    return Imaging::colorMatrix(image, matrix);
}

}  // namespace

std::optional<Image> fromMask(const Platform::Vision::Mask& mask, const Rect& extent) {
    // The bytes are read as rows of exactly `width`, so a shorter buffer would be read past its
    // end. Widening before the product avoids int overflow.
    if (mask.isEmpty() || mask.bytes.size() < std::size_t(mask.width) * std::size_t(mask.height)) return std::nullopt;
    Image image = Image::fromR8(mask.bytes.data(), mask.width, mask.height, mask.width);
    // Scaling comes before the shift, so the extent's origin is not scaled. A 256-wide mask on a
    // 1920-wide extent is stretched 7.5 times.
    const auto placement = Imaging::AffineTransform::scale(extent.width / mask.width, extent.height / mask.height)
                               .concatenating(Imaging::AffineTransform::translation(extent.minX(), extent.minY()));
    image = image.transformed(placement);
    return opaqueFromRed(image, false).cropped(extent);
}

std::optional<Image> materialised(const Image& matte, const Rect& extent) {
    const long width = std::lround(extent.width), height = std::lround(extent.height);
    if (width <= 0 || height <= 0) return std::nullopt;
    const Imaging::PixelRect bounds{int(std::lround(extent.minX())), int(std::lround(extent.minY())), int(width),
                                    int(height)};
    Imaging::PixelBuffer bitmap(bounds.width, bounds.height, Imaging::PixelFormat::r8);
    // Rendering and rereading both use the unmanaged space, so coverage is not altered by a colour
    // conversion.
    Imaging::renderToBuffer(matte, bitmap.view(), bounds, Imaging::ColorSpace::unmanaged);
    return Image::fromPixels(std::move(bitmap), Imaging::ColorSpace::unmanaged)
        .translated(extent.minX(), extent.minY());
}

Image shaped(const Image& matte, double edgeShift, double edgeSoftness, const Rect& extent) {
    // A positive shift raises the threshold and shrinks the subject. At shift 0 the bias is −1.5,
    // so coverage 0.375 becomes 0, 0.5 stays 0.5 and 0.625 becomes 1.
    const double threshold = 0.5 + 0.4 * edgeShift;
    Imaging::ColorMatrixParameters matrix;
    matrix.red = {4, 0, 0, 0};
    matrix.green = {0, 0, 0, 0};
    matrix.blue = {0, 0, 0, 0};
    matrix.alpha = {0, 0, 0, 1};
    matrix.bias = {0.5 - 4 * threshold, 0, 0, 0};
    // Clamped before the blur; otherwise values below 0 or above 1 would spread into neighbouring
    // pixels and move the edge.
    Image result = Imaging::colorClamp(Imaging::colorMatrix(matte, matrix), {0, 0, 0, 0}, {1, 1, 1, 1});
    if (edgeSoftness > 0.01) result = blurred(result, edgeSoftness, extent);
    return result.cropped(extent);
}

Image expandedToGray(const Image& matte) { return opaqueFromRed(matte, true); }

Image blendMask(const Image& matte, const Rect& extent) { return opaqueFromRed(matte, true).cropped(extent); }

Image blurred(const Image& image, double radius, const Rect& extent) {
    // Without the repeated edge pixels the blur would mix in the emptiness outside the image and
    // fade its borders.
    return Imaging::gaussianBlur(image.clampedToExtent(), radius).cropped(extent);
}

}  // namespace EffectsEngine::RemoveBackgroundMatte
