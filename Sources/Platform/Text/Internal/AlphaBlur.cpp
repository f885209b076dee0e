#include "Platform/Text/Internal/AlphaBlur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "Platform/Text/Internal/BoxColumns.h"

namespace Platform::Text::Internal {

namespace {

constexpr double minimumSigma = 0.3;
// Boxes of a wider blur would outgrow the column passes' 32-bit sums; no shadow comes near it (TextShadow's widest
// blur is a standard deviation of 100 pixels, taken at half resolution).
constexpr double maximumSigma = 128;
static_assert(maximumSigma <= maxBoxColumnsRadius / 2.0);

// A sum of `count` bytes divided by `count`, rounded, by a multiplication (divisions dominate otherwise).
struct Average {
    explicit Average(int count) : reciprocal((std::uint64_t(1) << 24) / std::uint64_t(count) + 1) {}
    std::uint8_t operator()(int sum) const {
        return std::uint8_t(
            std::min<std::uint64_t>(255, (std::uint64_t(sum) * reciprocal + (std::uint64_t(1) << 23)) >> 24));
    }
    std::uint64_t reciprocal;
};

// One box pass along a row of `count` bytes, from `source` into `target`: the window's sum moves along, taking
// in the byte entering it and giving up the one leaving it (the three stretches avoid a test per byte).
void boxRow(const std::uint8_t* source, std::uint8_t* target, int count, int radius) {
    const Average average(2 * radius + 1);
    int sum = 0;
    for (int i = 0; i < std::min(radius, count); ++i) sum += source[i];
    const int enteringEnd = count - radius;  // below it a byte enters the window
    const int leavingStart = radius + 1;     // from it on a byte leaves the window
    int i = 0;
    for (; i < std::min(leavingStart, count); ++i) {
        if (i < enteringEnd) sum += source[i + radius];
        target[i] = average(sum);
    }
    for (; i < enteringEnd; ++i) {
        sum += source[i + radius] - source[i - radius - 1];
        target[i] = average(sum);
    }
    for (; i < count; ++i) {
        sum -= source[i - radius - 1];
        target[i] = average(sum);
    }
}

}  // namespace

// Ideal box widths rounded to odd numbers, the first few one size up so the variances add up.
std::array<int, 3> blurBoxRadii(double sigma) {
    sigma = std::min(sigma, maximumSigma);
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    const double m = (12.0 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9.0) / (-4.0 * lower - 4.0);
    const int smallBoxes = int(std::lround(m));
    std::array<int, 3> radii{};
    for (int i = 0; i < 3; ++i) radii[std::size_t(i)] = ((i < smallBoxes ? lower : upper) - 1) / 2;
    return radii;
}

int blurReach(double sigma) {
    if (!(sigma >= minimumSigma)) return 0;
    const auto radii = blurBoxRadii(sigma);
    return radii[0] + radii[1] + radii[2];
}

void blurAlpha(std::uint8_t* plane, int width, int height, std::ptrdiff_t bytesPerRow, double sigma) {
    if (!(sigma >= minimumSigma) || width <= 0 || height <= 0) return;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
    std::vector<std::uint8_t> copy(std::size_t(height) * std::size_t(bytesPerRow));
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(width));
    for (const int radius : blurBoxRadii(sigma)) {
        if (radius <= 0) continue;
        for (int y = 0; y < height; ++y) {
            std::uint8_t* line = plane + y * bytesPerRow;
            boxRow(line, row.data(), width, radius);
            std::copy_n(row.data(), width, line);
        }
        std::copy_n(plane, copy.size(), copy.data());
        boxColumns(copy.data(), plane, width, height, bytesPerRow, radius, sums.data());
    }
}

}  // namespace Platform::Text::Internal
