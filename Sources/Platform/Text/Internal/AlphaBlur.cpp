#include "Platform/Text/Internal/AlphaBlur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace Platform::Text::Internal {

namespace {

constexpr double minimumSigma = 0.3;

// The radii of three boxes whose succession has the variance of a Gaussian of `sigma` (ideal box widths
// rounded to odd numbers, the first few one size up so the variances add up).
std::array<int, 3> boxRadii(double sigma) {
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

// One box pass along a row of `count` bytes, from `source` into `target`.
void boxRow(const std::uint8_t* source, std::uint8_t* target, int count, int radius) {
    const int width = 2 * radius + 1;
    const int half = width / 2;
    int sum = 0;
    for (int i = 0; i < std::min(radius, count); ++i) sum += source[i];
    for (int i = 0; i < count; ++i) {
        if (i + radius < count) sum += source[i + radius];
        if (i - radius - 1 >= 0) sum -= source[i - radius - 1];
        target[i] = std::uint8_t((sum + half) / width);
    }
}

// One box pass down the columns, whole rows at a time (running sums per column keep it cache-friendly).
void boxColumns(const std::uint8_t* source, std::uint8_t* target, int width, int height, std::ptrdiff_t bytesPerRow,
                int radius, std::vector<int>& sums) {
    const int boxWidth = 2 * radius + 1;
    const int half = boxWidth / 2;
    std::fill(sums.begin(), sums.begin() + width, 0);
    for (int y = 0; y < std::min(radius, height); ++y)
        for (int x = 0; x < width; ++x) sums[std::size_t(x)] += source[y * bytesPerRow + x];
    for (int y = 0; y < height; ++y) {
        if (y + radius < height) {
            const std::uint8_t* add = source + (y + radius) * bytesPerRow;
            for (int x = 0; x < width; ++x) sums[std::size_t(x)] += add[x];
        }
        if (y - radius - 1 >= 0) {
            const std::uint8_t* remove = source + (y - radius - 1) * bytesPerRow;
            for (int x = 0; x < width; ++x) sums[std::size_t(x)] -= remove[x];
        }
        std::uint8_t* out = target + y * bytesPerRow;
        for (int x = 0; x < width; ++x) out[x] = std::uint8_t((sums[std::size_t(x)] + half) / boxWidth);
    }
}

}  // namespace

int blurReach(double sigma) {
    if (!(sigma >= minimumSigma)) return 0;
    const auto radii = boxRadii(sigma);
    return radii[0] + radii[1] + radii[2];
}

void blurAlpha(std::uint8_t* plane, int width, int height, std::ptrdiff_t bytesPerRow, double sigma) {
    if (!(sigma >= minimumSigma) || width <= 0 || height <= 0) return;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
    std::vector<std::uint8_t> copy(std::size_t(height) * std::size_t(bytesPerRow));
    std::vector<int> sums(static_cast<std::size_t>(width));
    for (const int radius : boxRadii(sigma)) {
        if (radius <= 0) continue;
        for (int y = 0; y < height; ++y) {
            std::uint8_t* line = plane + y * bytesPerRow;
            boxRow(line, row.data(), width, radius);
            std::copy_n(row.data(), width, line);
        }
        std::copy_n(plane, copy.size(), copy.data());
        boxColumns(copy.data(), plane, width, height, bytesPerRow, radius, sums);
    }
}

}  // namespace Platform::Text::Internal
