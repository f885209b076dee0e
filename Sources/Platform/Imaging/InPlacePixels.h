#pragma once
// Pictures over pixel memory that belongs to someone else (a decoded or composed video frame), read in place
// instead of copied: the image holds `owner`, which keeps the memory alive and unchanged for as long as the
// image or a render of it needs it.

#include <memory>

#include "Platform/Imaging/ColorSpace.h"
#include "Platform/Imaging/Image.h"
#include "Platform/Imaging/PixelBuffer.h"

namespace Platform::Imaging {

/// The picture in `pixels` (numbers in `space`), extent (0, 0, width, height) with the buffer's top row at
/// y = height − 1; the empty image for an empty view.
Image imageOverPixels(const ConstPixelBufferView& pixels, ColorSpace space, std::shared_ptr<const void> owner);

}  // namespace Platform::Imaging
