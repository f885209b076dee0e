// A shadow's blur runs its column passes on whole rows of running sums in vectors (boxColumns) and its row passes a
// row at a time; each byte must be the mean of its window summed directly, rounded as the blur rounds it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "Platform/Text/Internal/AlphaBlur.h"
#include "Platform/Text/Internal/BoxColumns.h"

namespace {

using Platform::Text::Internal::boxColumns;
using Platform::Text::Internal::maxBoxColumnsRadius;

// The window of 2·radius + 1 bytes centred on (x, y), down its column (or along its row), outside counting as 0,
// summed byte by byte.
std::uint8_t windowMean(const std::vector<std::uint8_t>& plane, int width, int height, int x, int y, int radius,
                        bool alongRow = false) {
    std::uint64_t sum = 0;
    const int at = alongRow ? x : y, end = alongRow ? width : height;
    for (int k = std::max(0, at - radius); k <= std::min(end - 1, at + radius); ++k)
        sum += plane[std::size_t(alongRow ? y : k) * std::size_t(width) + std::size_t(alongRow ? k : x)];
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

// Each of the blur's boxes runs along the rows and then down the columns, each pass rounded to bytes: a pass turned
// the wrong way, or the rows and columns swapped, gives other bytes.
TEST(AlphaBlur, EachBoxRunsAlongTheRowsThenDownTheColumns) {
    std::mt19937 random(11);
    // Rows padded past their width (as Cairo's masks are), planes narrower and lower than their boxes, and sigmas at
    // half resolution as shadows take them.
    const struct {
        int width, height, bytesPerRow;
        double sigma;
    } planes[] = {{1, 1, 4, 1.5}, {9, 3, 12, 1.5}, {40, 17, 40, 3}, {130, 45, 132, 0.8}, {5, 70, 8, 12}};
    for (const auto& shape : planes) {
        std::vector<std::uint8_t> padded(std::size_t(shape.bytesPerRow) * std::size_t(shape.height), 0xCD);
        std::vector<std::uint8_t> expected(std::size_t(shape.width) * std::size_t(shape.height));
        for (int y = 0; y < shape.height; ++y)
            for (int x = 0; x < shape.width; ++x) {
                const std::uint8_t byte = std::uint8_t(random() % 3 == 0 ? 0 : random() % 256);
                padded[std::size_t(y) * std::size_t(shape.bytesPerRow) + std::size_t(x)] = byte;
                expected[std::size_t(y) * std::size_t(shape.width) + std::size_t(x)] = byte;
            }
        for (const int radius : Platform::Text::Internal::blurBoxRadii(shape.sigma))
            for (const bool alongRows : {true, false}) {
                std::vector<std::uint8_t> pass(expected.size());
                for (int y = 0; y < shape.height; ++y)
                    for (int x = 0; x < shape.width; ++x)
                        pass[std::size_t(y) * std::size_t(shape.width) + std::size_t(x)] =
                            windowMean(expected, shape.width, shape.height, x, y, radius, alongRows);
                expected = pass;
            }
        Platform::Text::Internal::blurAlpha(padded.data(), shape.width, shape.height, shape.bytesPerRow, shape.sigma);
        int wrong = 0, paddingTouched = 0;
        for (int y = 0; y < shape.height; ++y)
            for (int x = 0; x < shape.bytesPerRow; ++x) {
                const std::uint8_t got = padded[std::size_t(y) * std::size_t(shape.bytesPerRow) + std::size_t(x)];
                if (x < shape.width)
                    wrong += got != expected[std::size_t(y) * std::size_t(shape.width) + std::size_t(x)];
                else paddingTouched += got != 0xCD;
            }
        EXPECT_EQ(wrong, 0) << shape.width << " × " << shape.height << ", sigma " << shape.sigma;
        EXPECT_EQ(paddingTouched, 0) << shape.width << " × " << shape.height << ", sigma " << shape.sigma;
    }
}

}  // namespace
