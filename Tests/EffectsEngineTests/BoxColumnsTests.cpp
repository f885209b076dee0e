// A shadow's blur runs its column passes on whole rows of running sums in vectors (boxColumns); each byte must be the
// mean of its column's window summed directly, rounded as the blur rounds it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "Platform/Text/Internal/BoxColumns.h"

namespace {

using Platform::Text::Internal::boxColumns;
using Platform::Text::Internal::maxBoxColumnsRadius;

// The window of 2·radius + 1 bytes of column x centred on row y, outside counting as 0, summed byte by byte.
std::uint8_t windowMean(const std::vector<std::uint8_t>& plane, int width, int height, int x, int y, int radius) {
    std::uint64_t sum = 0;
    for (int row = std::max(0, y - radius); row <= std::min(height - 1, y + radius); ++row)
        sum += plane[std::size_t(row) * std::size_t(width) + std::size_t(x)];
    const std::uint64_t count = 2 * std::uint64_t(radius) + 1;
    return std::uint8_t(std::min<std::uint64_t>(255, (sum * ((std::uint64_t(1) << 24) / count + 1) + (1 << 23)) >> 24));
}

TEST(BoxColumns, EachByteIsTheRoundedMeanOfItsColumnsWindow) {
    std::mt19937 random(5);
    // Widths around the vectors' lengths (and their remainders), planes shorter and taller than the box, the widest
    // box over opaque coverage (the largest sums).
    const struct {
        int width, height, radius;
        bool opaque;
    } planes[] = {{1, 1, 1, false},     {7, 5, 2, false},   {17, 40, 3, false},
                  {33, 9, 20, false},   {70, 30, 1, false}, {64, 600, maxBoxColumnsRadius, true},
                  {23, 300, 128, false}};
    for (const auto& shape : planes) {
        std::vector<std::uint8_t> plane(std::size_t(shape.width) * std::size_t(shape.height));
        for (auto& byte : plane) byte = shape.opaque ? 255 : std::uint8_t(random() % 4 == 0 ? 0 : random() % 256);
        std::vector<std::uint8_t> blurred(plane.size(), 0xAB);
        std::vector<std::uint32_t> sums(std::size_t(shape.width));
        boxColumns(plane.data(), blurred.data(), shape.width, shape.height, shape.width, shape.radius, sums.data());
        int wrong = 0;
        for (int y = 0; y < shape.height; ++y)
            for (int x = 0; x < shape.width; ++x)
                wrong += blurred[std::size_t(y) * std::size_t(shape.width) + std::size_t(x)] !=
                         windowMean(plane, shape.width, shape.height, x, y, shape.radius);
        EXPECT_EQ(wrong, 0) << shape.width << " × " << shape.height << ", radius " << shape.radius;
    }
}

}  // namespace
