#include "AIFeatures/LumaHistogram.h"

#include <algorithm>
#include <cmath>

namespace AIFeatures {

namespace {

// Each channel's weighted value for every byte, rounded to a float once, exactly as a product in the pixel
// loop would be: the sums below then give the same luma as computing the products pixel by pixel.
struct LumaWeights {
    std::array<float, 256> red{};
    std::array<float, 256> green{};
    std::array<float, 256> blue{};
    LumaWeights() {
        for (int v = 0; v < 256; ++v) {
            red[v] = 0.2126f * static_cast<float>(v);
            green[v] = 0.7152f * static_cast<float>(v);
            blue[v] = 0.0722f * static_cast<float>(v);
        }
    }
};

const LumaWeights& weights() {
    static const LumaWeights table;
    return table;
}

}  // namespace

LumaHistogram computeLumaHistogram(const std::uint8_t* base, int width, int height, std::ptrdiff_t bytesPerRow) {
    LumaHistogram bins{};
    if (!base) return bins;
    const LumaWeights& w = weights();
    std::array<std::uint64_t, lumaBinCount> counts{};
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* pixel = base + static_cast<std::ptrdiff_t>(y) * bytesPerRow;
        for (int x = 0; x < width; ++x, pixel += 4) {
            const float luma = w.blue[pixel[0]] + (w.green[pixel[1]] + w.red[pixel[2]]);
            ++counts[std::min(static_cast<int>(luma), lumaBinCount - 1)];
        }
    }
    const float pixelCount = static_cast<float>(std::int64_t{std::max(width, 0)} * std::max(height, 0));
    for (int k = 0; k < lumaBinCount; ++k) bins[k] = static_cast<float>(counts[k]) / pixelCount;
    return bins;
}

float correlate(std::span<const float> a, std::span<const float> b) {
    if (a.size() != b.size()) return 0;
    float dot = 0, normA = 0, normB = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        dot += a[i] * b[i];
        normA += a[i] * a[i];
        normB += b[i] * b[i];
    }
    const float scale = std::sqrt(normA * normB);
    return scale > 0 ? dot / scale : 0.0f;
}

}  // namespace AIFeatures
