/*
 * Builds normalised luma histograms and compares them. BGRA pixels are binned one by one, while
 * luma planes are first counted by sample level and the levels then mapped to bins. Both routes
 * share lumaBin and the same weight table, so equal greys land in equal bins, and both finish in
 * normalised, which turns integer counts into shares of the picture. The weight table is the only
 * state kept between calls, and it does not change once built.
 */
#include "AIFeatures/LumaHistogram.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "AIFeatures/Internal/ByteLevelCounts.h"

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

// Built on the first call; the language guarantees that concurrent first calls still initialise it
// once.
const LumaWeights& weights() {
    static const LumaWeights table;
    return table;
}

// Pure blue at 255 gives 0.0722 × 255 = 18.41 and so bin 18. The grouping of the sum is part of
// the result: float addition is not associative, and another order could move a pixel to a
// neighbouring bin.
int lumaBin(const LumaWeights& w, int blue, int green, int red) {
    const float luma = w.blue[blue] + (w.green[green] + w.red[red]);
    return std::min(static_cast<int>(luma), lumaBinCount - 1);
}

LumaHistogram normalised(const std::array<std::uint64_t, lumaBinCount>& counts, int width, int height) {
    LumaHistogram bins{};
    // The product is taken in 64 bits so that large dimensions do not overflow. Negative
    // dimensions count as 0, which makes the bins 0 / 0, that is NaN.
    const float pixelCount = static_cast<float>(std::int64_t{std::max(width, 0)} * std::max(height, 0));
    for (int k = 0; k < lumaBinCount; ++k) bins[k] = static_cast<float>(counts[k]) / pixelCount;
    return bins;
}

// The grey byte that sample `level` of `bits` bits stands for: expanded to 0…255 and rounded down, as the media
// layer's conversion of 8-bit limited-range greys to BGRA does.
int greyOfLevel(int level, int bits, bool fullRange) {
    // Limited-range bounds grow with the depth: at 10 bits the scale is 4, so level 502 gives (502
    // - 64) × 255 / 876 = 127.5 and becomes 127.
    const double scale = static_cast<double>(1 << (bits - 8));
    const double grey = fullRange ? level * 255.0 / ((1 << bits) - 1) : (level - 16 * scale) * 255.0 / (219 * scale);
    // Clamping comes first because levels outside the limited range overshoot: level 0 at 8 bits
    // gives about -18.6 and ends as 0.
    return static_cast<int>(std::floor(std::clamp(grey, 0.0, 255.0)));
}

void countWords(const std::uint8_t* base, int width, int height, std::ptrdiff_t bytesPerRow,
                std::vector<std::uint64_t>& counts) {
    // With 10 bits there are 1024 counters and this is 1023; capping samples to it keeps stray
    // high bits from indexing past the end.
    const std::uint16_t largest = static_cast<std::uint16_t>(counts.size() - 1);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = base + static_cast<std::ptrdiff_t>(y) * bytesPerRow;
        for (int x = 0; x < width; ++x) {
            std::uint16_t sample;
            // Copying the bytes makes no demand on the alignment of the row.
            std::memcpy(&sample, row + 2 * static_cast<std::ptrdiff_t>(x), sizeof sample);
            ++counts[std::min(sample, largest)];
        }
    }
}

}  // namespace

LumaHistogram computeLumaPlaneHistogram(const std::uint8_t* base, int width, int height, std::ptrdiff_t bytesPerRow,
                                        int bitsPerSample, bool fullRange) {
    // Checked before the null test, so a bad depth throws even without pixels. The shifts by the
    // depth further down rely on this range.
    if (bitsPerSample < 8 || bitsPerSample > 16)
        throw std::invalid_argument("A luma plane holds samples of 8 to 16 bits.");
    if (!base) return LumaHistogram{};
    // Counting by level first leaves one table look-up per level, not per pixel.
    std::vector<std::uint64_t> levels;
    if (bitsPerSample == 8) {
        std::array<std::uint64_t, 256> bytes{};
        Internal::addByteLevelCounts(base, width, height, bytesPerRow, bytes);
        levels.assign(bytes.begin(), bytes.end());
    } else {
        levels.resize(std::size_t{1} << bitsPerSample);
        countWords(base, width, height, bytesPerRow, levels);
    }
    const LumaWeights& w = weights();
    std::array<std::uint64_t, lumaBinCount> counts{};
    for (std::size_t level = 0; level < levels.size(); ++level) {
        if (levels[level] == 0) continue;
        const int grey = greyOfLevel(static_cast<int>(level), bitsPerSample, fullRange);
        // The grey passes through lumaBin instead of serving as the bin itself, so the weighted
        // sum rounds just as it does for a grey BGRA pixel.
        counts[static_cast<std::size_t>(lumaBin(w, grey, grey, grey))] += levels[level];
    }
    return normalised(counts, width, height);
}

LumaHistogram computeLumaHistogram(const std::uint8_t* base, int width, int height, std::ptrdiff_t bytesPerRow) {
    if (!base) return LumaHistogram{};
    const LumaWeights& w = weights();
    std::array<std::uint64_t, lumaBinCount> counts{};
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* pixel = base + static_cast<std::ptrdiff_t>(y) * bytesPerRow;
        // The step of four bytes passes over the fourth channel, which does not affect luma.
        for (int x = 0; x < width; ++x, pixel += 4) ++counts[lumaBin(w, pixel[0], pixel[1], pixel[2])];
    }
    return normalised(counts, width, height);
}

// Gathers the dot product and both squared norms in one pass. For {1, 0} and {1, 1} that is 1 /
// sqrt(1 × 2), about 0.707. Scaling either input by a positive factor leaves the result the same
// apart from rounding.
float correlate(std::span<const float> a, std::span<const float> b) {
    if (a.size() != b.size()) return 0;
    float dot = 0, normA = 0, normB = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        dot += a[i] * b[i];
        normA += a[i] * a[i];
        normB += b[i] * b[i];
    }
    const float scale = std::sqrt(normA * normB);
    // The comparison is false for NaN as well as 0, so a histogram of a picture without pixels
    // compares as 0 instead of spreading NaN.
    return scale > 0 ? dot / scale : 0.0f;
}

}  // namespace AIFeatures
