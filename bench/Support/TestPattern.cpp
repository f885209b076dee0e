/*
 * Computes each pixel from its position and the phase alone, so equal arguments give equal
 * pictures.
 */
#include "TestPattern.h"

#include <cmath>

namespace Bench {

void fillTestPattern(std::uint8_t* pixels, int width, int height, std::ptrdiff_t bytesPerRow, double phase) {
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = pixels + std::ptrdiff_t(y) * bytesPerRow;
        for (int x = 0; x < width; ++x) {
            // The product lies in -1 to 1, so `wave` stays within 0 to 1 and fits a byte once
            // scaled.
            const double wave = 0.5 + 0.5 * std::sin(x * 0.05 + phase) * std::cos(y * 0.03 - phase);
            row[4 * x + 0] = std::uint8_t(255 * (double(x) / width));
            row[4 * x + 1] = std::uint8_t(255 * wave);
            row[4 * x + 2] = std::uint8_t(255 * (double(y) / height));
            row[4 * x + 3] = 255;
        }
    }
}

}  // namespace Bench
