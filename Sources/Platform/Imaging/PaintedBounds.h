#pragma once
// Where a drawing put anything: the rectangle around the pixels of a buffer that are not all zero.
//
// A picture drawn into a transparent buffer (a title) and cropped to these bounds tells the compositor that it is
// transparent outside them, so a frame under it is blended only there.

#include "Platform/Imaging/Geometry.h"
#include "Platform/Imaging/PixelBuffer.h"

namespace Platform::Imaging {

/// The smallest rectangle outside which every byte of `pixels` is zero, placed as Image::fromPixels places the
/// buffer (image space, y up: the buffer's top row is y = height − 1); empty when every byte is zero.
PixelRect paintedBounds(const ConstPixelBufferView& pixels);

}  // namespace Platform::Imaging
