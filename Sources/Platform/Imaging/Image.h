#pragma once
// Platform::Imaging::Image: an immutable, lazily evaluated recipe for a picture. Not Platform::Media::Image (an
// 8-bit RGBA still held in memory, what thumbnails are); a recipe becomes pixels through a Renderer.
//
// An image is a graph of steps (pixels, generators, filters, transforms, composites) with an extent:
// the rectangle, in image space (origin bottom left, y up), outside which it is fully transparent. The
// extent is finite for pictures made from pixels and infinite for constant colours and gradients.
// Nothing is computed until a `Renderer` draws the image into a buffer; building and copying images is
// cheap (a shared pointer), and one image may be rendered from several threads at once.
//
// Pixels are in the working space: linear light, BT.709 primaries, premultiplied float RGBA.
// The default-constructed image is empty (empty extent, transparent everywhere).

#include <memory>

#include "Platform/Imaging/Color.h"
#include "Platform/Imaging/ColorSpace.h"
#include "Platform/Imaging/Geometry.h"
#include "Platform/Imaging/PixelBuffer.h"

namespace Platform::Imaging {

namespace Internal {
class ImageNode;
}

class Image {
public:
    Image() = default;
    explicit Image(std::shared_ptr<const Internal::ImageNode> node) : node_(std::move(node)) {}

    /// A picture made from pixels copied out of `pixels`, whose numbers are in `space`. Its extent is
    /// (0, 0, width, height): the buffer's top row becomes y = height − 1.
    static Image fromPixels(const ConstPixelBufferView& pixels, ColorSpace space);
    /// The same, taking the buffer without copying it.
    static Image fromPixels(PixelBuffer&& pixels, ColorSpace space);
    /// A single-channel 8-bit picture (an R8 matte): reads as (v / 255, 0, 0, 1), unmanaged.
    static Image fromR8(const std::uint8_t* bytes, int width, int height, std::ptrdiff_t bytesPerRow);
    /// `color` everywhere (infinite extent).
    static Image constantColor(const Color& color);
    /// A colour already in the working space, everywhere.
    static Image constantWorkingColor(const WorkingColor& color);

    Rect extent() const;
    /// True for the default-constructed image and any image whose extent is empty.
    bool isEmpty() const { return extent().isEmpty(); }

    /// Moved by an affine transform; the extent becomes the bounding box of the moved extent. Whole-pixel
    /// translations move pixels exactly; anything else resamples bilinearly (transparent outside).
    Image transformed(const AffineTransform& transform) const;
    Image translated(double dx, double dy) const { return transformed(AffineTransform::translation(dx, dy)); }
    /// Transparent outside `rect`: a pixel is kept when its centre lies inside. The extent is the
    /// intersection of the extent and `rect`.
    Image cropped(const Rect& rect) const;
    /// The edge pixels repeated outwards without end (infinite extent); the image itself when already
    /// infinite or empty.
    Image clampedToExtent() const;
    /// This image composited over `background` (Porter–Duff source-over); extent is the union.
    Image compositedOver(const Image& background) const;

    /// The recipe's root, for the render engine and filters of this layer.
    const std::shared_ptr<const Internal::ImageNode>& node() const { return node_; }
    /// True when both are the same recipe (not a pixel comparison).
    bool isSameRecipe(const Image& other) const { return node_ == other.node_; }

private:
    std::shared_ptr<const Internal::ImageNode> node_;
};

}  // namespace Platform::Imaging
