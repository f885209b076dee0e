#pragma once
// Colour-cube (3D lookup table) filters.
//
// colorCube  "CIColorCube"  inputCubeDimension N (default 2; 2…128), inputCubeData (N³ entries of four
//   native 32-bit floats, red index fastest, then green, then blue: entry (r, g, b) starts at float
//   ((b·N + g)·N + r)·4)
//   Each pixel's straight colour, limited to [0, 1], is looked up with trilinear interpolation (the
//   eight surrounding entries). Entries are premultiplied RGBA; the output pixel is the interpolated
//   entry multiplied by the input pixel's alpha. Missing data, data whose size is not N³·16 bytes, or a
//   dimension that is not a whole number from 2 to 128 gives no output.
//
// colorCubeWithColorSpace  "CIColorCubeWithColorSpace"  as above, plus inputColorSpace (text: a colour
//   space name from ColorSpace.h; absent or unknown means the working space)
//   The pixel's straight colour is converted from the working space to that colour space before the
//   lookup, and the interpolated colour converted back (with "sRGB" a cube made for sRGB-encoded
//   pictures, such as .cube files, applies as it would to an 8-bit sRGB frame).

#include <optional>

#include "Platform/Imaging/ColorSpace.h"
#include "Platform/Imaging/FilterValue.h"
#include "Platform/Imaging/Image.h"

namespace Platform::Imaging {

class FilterRegistry;

/// Nothing when the data does not hold dimension³ entries or the dimension is outside 2…128.
std::optional<Image> colorCube(const Image& image, int dimension, const DataBlob& data,
                               std::optional<ColorSpace> space = std::nullopt);

void registerCubeFilters(FilterRegistry& registry);

}  // namespace Platform::Imaging
