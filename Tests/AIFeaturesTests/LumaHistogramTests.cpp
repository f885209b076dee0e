/*
 * Checks the luma histogram and its similarity measure on pictures of a single colour, whose whole
 * weight must land in one bin. One helper paints such a picture and returns its histogram, another
 * finds the bin that was filled, and the tests compare that bin with worked values. The rest
 * covers null and empty pictures and short vectors whose similarity can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AIFeatures/LumaHistogram.h"

namespace {

using AIFeatures::computeLumaHistogram;
using AIFeatures::correlate;
using AIFeatures::LumaHistogram;

// A picture of one colour, `padding` unused bytes after each row (filled with a colour that would land elsewhere).
LumaHistogram histogramOfColour(int r, int g, int b, int width = 4, int height = 3, int padding = 0) {
    const int bytesPerRow = 4 * width + padding;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(bytesPerRow * height), 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Bytes run blue, green, red, then a fourth set to 0. Padding keeps the value 255, so
            // reading past a row's end would put weight in bin 255.
            std::uint8_t* p = &pixels[static_cast<std::size_t>(y * bytesPerRow + 4 * x)];
            p[0] = static_cast<std::uint8_t>(b), p[1] = static_cast<std::uint8_t>(g),
            p[2] = static_cast<std::uint8_t>(r), p[3] = 0;
        }
    return computeLumaHistogram(pixels.data(), width, height, bytesPerRow);
}

// Gives -1 when no bin is filled and -2 when several are, so neither can match an expected bin.
int onlyBin(const LumaHistogram& h) {
    int bin = -1;
    for (int k = 0; k < 256; ++k)
        if (h[k] != 0) {
            if (bin >= 0) return -2;
            bin = k;
        }
    return bin;
}

TEST(LumaHistogram, ColoursLandInTheirBins) {
    struct Case {
        int r, g, b, bin;
    };
    // The bins fit the Rec. 709 weights with the fraction dropped: 0.2126 * 100 + 0.7152 * 150 +
    // 0.0722 * 200 = 142.98 goes to 142, not 143.
    const Case cases[] = {
        {255, 0, 0, 54},  {0, 255, 0, 182},     {0, 0, 255, 18},      {100, 150, 200, 142},
        {0, 0, 0, 0},     {255, 255, 255, 255}, {13, 13, 13, 12},     {248, 248, 248, 247},
        {12, 12, 12, 12}, {14, 14, 14, 14},     {128, 128, 128, 128},
    };
    for (const auto& c : cases) {
        const LumaHistogram h = histogramOfColour(c.r, c.g, c.b);
        EXPECT_EQ(onlyBin(h), c.bin) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(h[static_cast<std::size_t>(c.bin)], 1.0f);
    }
}

TEST(LumaHistogram, TheTwentyThreeGreysBelowTheirOwnBin) {
    const std::vector<int> shifted = {13,  26,  31,  47,  52,  57,  62,  91,  94,  101, 104, 111,
                                      114, 124, 182, 185, 188, 202, 208, 222, 228, 243, 248};
    for (int grey = 0; grey < 256; ++grey) {
        const bool isShifted = std::find(shifted.begin(), shifted.end(), grey) != shifted.end();
        EXPECT_EQ(onlyBin(histogramOfColour(grey, grey, grey, 1, 1)), isShifted ? grey - 1 : grey) << grey;
    }
}

TEST(LumaHistogram, RowPaddingIsNeverRead) {
    EXPECT_EQ(histogramOfColour(100, 150, 200, 5, 4, 12), histogramOfColour(100, 150, 200, 5, 4, 0));
}

TEST(LumaHistogram, MissingAndEmptyPictures) {
    const LumaHistogram none = computeLumaHistogram(nullptr, 10, 10, 40);
    for (float bin : none) EXPECT_EQ(bin, 0.0f);
    const std::uint8_t pixel[4] = {};
    const LumaHistogram empty = computeLumaHistogram(pixel, 0, 0, 0);
    // An empty picture gives NaN where a null one gives zeros; correlate must turn both into 0.
    EXPECT_TRUE(std::isnan(empty[0]));
    EXPECT_EQ(correlate(empty, histogramOfColour(0, 0, 0)), 0.0f);
    EXPECT_EQ(correlate(none, histogramOfColour(0, 0, 0)), 0.0f);
}

TEST(LumaHistogram, Similarity) {
    const LumaHistogram black = histogramOfColour(0, 0, 0), white = histogramOfColour(255, 255, 255);
    EXPECT_EQ(correlate(black, white), 0.0f);
    EXPECT_EQ(correlate(black, black), 1.0f);
    const std::vector<float> a = {1, 2, 3}, b = {1, 2};
    EXPECT_EQ(correlate(a, b), 0.0f) << "lengths differ";
    const std::vector<float> c = {3, 4}, d = {4, 3};
    // The dot product 3 * 4 + 4 * 3 = 24 over the lengths 5 * 5. No mean is subtracted, which
    // would give -1 here.
    EXPECT_FLOAT_EQ(correlate(c, d), 24.0f / 25.0f);
}

}  // namespace
