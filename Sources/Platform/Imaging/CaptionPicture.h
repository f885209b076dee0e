#pragma once
// A plain picture that says something: opaque black with one line of small white text near its lower
// left corner, for frames that stand in for missing media. The text is drawn with a built-in stroke font
// that knows printable ASCII; any other character shows as '?'.
#include <string_view>

#include "Platform/Imaging/Image.h"

namespace Platform::Imaging {

/// A `width` × `height` picture (sRGB) of black with `caption` written small; an empty caption gives
/// plain black. Sizes below 1 give an empty image.
Image captionPicture(std::string_view caption, int width, int height);

}  // namespace Platform::Imaging
