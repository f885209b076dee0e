/*
 * Builds images as chains of shared nodes. The factories create a source or constant node, and the
 * operations wrap the current node in a new one, or return the same image when nothing would
 * change. Pixels are copied only when an image is made from a view; a null node stands for the
 * empty image, with an empty extent.
 */
#include "Platform/Imaging/Image.h"

#include <cstring>

#include "Platform/Imaging/BlendFilters.h"
#include "Platform/Imaging/Internal/GeometryNodes.h"
#include "Platform/Imaging/Internal/SourceNodes.h"

namespace Platform::Imaging {

using namespace Internal;

Image Image::fromPixels(const ConstPixelBufferView& pixels, ColorSpace space) {
    PixelBuffer copy(pixels.width, pixels.height, pixels.format, pixels.alphaMode);
    const std::size_t rowBytes = std::size_t(copy.bytesPerRow());
    for (int y = 0; y < copy.height(); ++y) {
        // Rows are copied one by one because the two buffers may have different strides.
        // Afterwards the image no longer depends on the caller's memory.
        std::memcpy(copy.data() + std::ptrdiff_t(y) * copy.bytesPerRow(), pixels.row(y), rowBytes);
    }
    return fromPixels(std::move(copy), space);
}

Image Image::fromPixels(PixelBuffer&& pixels, ColorSpace space) {
    if (pixels.width() <= 0 || pixels.height() <= 0) return {};
    auto shared = std::make_shared<const PixelBuffer>(std::move(pixels));
    return Image(std::make_shared<PixelSourceNode>(std::move(shared), space));
}

Image Image::fromR8(const std::uint8_t* bytes, int width, int height, std::ptrdiff_t bytesPerRow) {
    // Passing a view selects the copying overload, so the bytes need to stay valid only for this
    // call.
    return fromPixels(ConstPixelBufferView(bytes, width, height, bytesPerRow, PixelFormat::r8), ColorSpace::unmanaged);
}

Image Image::constantColor(const Color& color) { return constantWorkingColor(toWorkingColor(color)); }

Image Image::constantWorkingColor(const WorkingColor& color) {
    return Image(std::make_shared<ConstantColorNode>(color));
}

Rect Image::extent() const { return node_ ? node_->extent() : Rect::empty(); }

Image Image::transformed(const AffineTransform& transform) const {
    if (isEmpty() || transform.isIdentity()) return *this;
    // A transform such as a scale by 0 flattens the picture to a line or a point, which leaves no
    // area to show.
    if (!transform.isInvertible()) return {};
    // A constant colour looks the same wherever it is moved.
    if (dynamic_cast<const ConstantColorNode*>(node_.get()) != nullptr) return *this;
    if (transform.isIntegerTranslation()) {
        int dx = int(transform.tx), dy = int(transform.ty);
        std::shared_ptr<const ImageNode> input = node_;
        // Successive whole-pixel moves fold into one node over the original input: (3, 0) and then
        // (-3, 5) become a single offset of (0, 5). Moves that cancel out give back the input
        // itself, with no offset node left.
        if (const auto* offset = dynamic_cast<const OffsetNode*>(node_.get())) {
            dx += offset->dx();
            dy += offset->dy();
            input = offset->input();
        }
        if (dx == 0 && dy == 0) return Image(input);
        return Image(std::make_shared<OffsetNode>(std::move(input), dx, dy));
    }
    return Image(std::make_shared<ResampleNode>(node_, transform));
}

Image Image::cropped(const Rect& rect) const {
    if (isEmpty()) return *this;
    if (extent().intersection(rect).isEmpty()) return {};
    const PixelRect pixels = PixelRect::enclosing(extent());
    const Rect whole = pixels.rect();
    // The crop is skipped only if it covers every pixel the extent touches. For an extent from 0.5
    // to 9.5 those pixels span 0 to 10, so a crop to exactly 0.5 to 9.5 still gets its node.
    if (!extent().isInfinite() && rect.minX() <= whole.minX() && rect.minY() <= whole.minY() &&
        rect.maxX() >= whole.maxX() && rect.maxY() >= whole.maxY()) {
        return *this;
    }
    return Image(std::make_shared<CropNode>(node_, rect));
}

Image Image::clampedToExtent() const {
    // An infinite image has no border to extend, and an empty one has no edge pixels to repeat.
    if (isEmpty() || extent().isInfinite()) return *this;
    return Image(std::make_shared<ClampNode>(node_));
}

Image Image::compositedOver(const Image& background) const { return blend(*this, background, BlendMode::normal); }

}  // namespace Platform::Imaging
