/*
 * Hangs a borrowed pixel view and its owner on one source node; null data or a non-positive side
 * makes no node.
 */
#include "Platform/Imaging/InPlacePixels.h"

#include "Platform/Imaging/Internal/SourceNodes.h"

namespace Platform::Imaging {

Image imageOverPixels(const ConstPixelBufferView& pixels, ColorSpace space, std::shared_ptr<const void> owner) {
    if (!pixels.data || pixels.width <= 0 || pixels.height <= 0) return {};
    return Image(std::make_shared<Internal::PixelSourceNode>(pixels, space, std::move(owner)));
}

}  // namespace Platform::Imaging
