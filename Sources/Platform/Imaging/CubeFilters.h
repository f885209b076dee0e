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

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Imaging/ColorSpace.h"
#include "Platform/Imaging/FilterValue.h"
#include "Platform/Imaging/Image.h"

namespace Platform::Imaging {

class FilterRegistry;

/// The input range a lookup table covers, per channel (in the lookup's colour space): a value v reads the
/// table at (v − minimum) / (maximum − minimum), clamped to [0, 1].
struct LookupRange {
    std::array<float, 3> minimum{0, 0, 0};
    std::array<float, 3> maximum{1, 1, 1};
};

/// Nothing when the data does not hold dimension³ entries, the dimension is outside 2…128, or a range is
/// empty.
std::optional<Image> colorCube(const Image& image, int dimension, const DataBlob& data,
                               std::optional<ColorSpace> space = std::nullopt, const LookupRange& range = {});

/// Each colour channel through its own one-dimensional table: `rows` holds `size` rows of (r, g, b), read
/// with linear interpolation over `range`, in `space` (absent: the working space). Alpha is untouched.
/// Nothing when size is below 2, the rows are not size · 3 numbers, or a range is empty.
std::optional<Image> channelTable(const Image& image, int size, std::shared_ptr<const std::vector<float>> rows,
                                  std::optional<ColorSpace> space = std::nullopt, const LookupRange& range = {});

void registerCubeFilters(FilterRegistry& registry);

}  // namespace Platform::Imaging
