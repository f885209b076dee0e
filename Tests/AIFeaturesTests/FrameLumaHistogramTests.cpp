#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "AIFeatures/FrameLumaHistogram.h"
#include "AIFeatures/SceneCutDetector.h"

namespace {

using AIFeatures::computeLumaPlaneHistogram;
using AIFeatures::LumaHistogram;
using Platform::Media::ColorRange;
using Platform::Media::FrameConverter;
using Platform::Media::PixelFormat;
using Platform::Media::VideoFrame;

// A grey picture whose luma plane holds every level of `bits` bits in turn, row after row, with neutral chroma.
VideoFrame greyLevels(PixelFormat format, int bits, ColorRange range) {
    const int levels = 1 << bits, width = 64, height = levels / width * 2;
    VideoFrame frame = VideoFrame::allocate(format, width, height);
    frame.color.range = range;
    const int bytes = bits > 8 ? 2 : 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint16_t level = static_cast<std::uint16_t>((y * width + x) % levels);
            std::memcpy(frame.mutableData(0) + y * frame.plane(0).stride + x * bytes, &level, bytes);
        }
    const std::uint16_t neutral = static_cast<std::uint16_t>(1 << (bits - 1));
    for (int plane = 1; plane < 3; ++plane)
        for (int y = 0; y < height / 2; ++y)
            for (int x = 0; x < width / 2; ++x)
                std::memcpy(frame.mutableData(plane) + y * frame.plane(plane).stride + x * bytes, &neutral, bytes);
    return frame;
}

// Every 8-bit grey level counts in the bin its BGRA conversion falls into, whatever the range. (The conversion of
// deeper samples to BGRA does not keep greys grey, so 10 bits are checked by their levels below.)
TEST(FrameLumaHistogram, GreysLandInTheBinsOfTheirBgraConversion) {
    struct Case {
        PixelFormat format;
        int bits;
        ColorRange range;
    };
    for (const Case c :
         {Case{PixelFormat::yuv420p, 8, ColorRange::limited}, Case{PixelFormat::yuv420p, 8, ColorRange::full},
          Case{PixelFormat::yuv420p, 8, ColorRange::unspecified}}) {
        const VideoFrame grey = greyLevels(c.format, c.bits, c.range);
        FrameConverter converter;
        const LumaHistogram fromPlane = AIFeatures::frameLumaHistogram(grey, converter);
        const LumaHistogram fromBgra = AIFeatures::SceneCutDetector::computeHistogram(
            converter.convert(grey, PixelFormat::bgra8, grey.width(), grey.height()));
        EXPECT_EQ(fromPlane, fromBgra) << c.bits << " bits, range " << static_cast<int>(c.range);
    }
}

// The counts of a plane, one sample at a time, as the reference for the counting's shortcuts.
LumaHistogram countedOneByOne(const std::vector<std::uint8_t>& plane, int width, int height, int stride) {
    std::vector<std::uint8_t> packed;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) packed.push_back(plane[static_cast<std::size_t>(y * stride + x)]);
    LumaHistogram sum{};
    for (std::uint8_t level : packed) {
        const LumaHistogram one = computeLumaPlaneHistogram(&level, 1, 1, 1, 8, false);
        for (int k = 0; k < 256; ++k) sum[k] += one[k];
    }
    for (float& bin : sum) bin /= static_cast<float>(width * height);
    return sum;
}

// Stretches of one level are counted whole, blocks with few changes by their changes and busy blocks sample by
// sample: stretches of every length, at every offset, ending inside a vector or past a row's end, with bursts of
// noise (a busy block beside quiet ones) in pictures from noise alone to wide flat areas (the padding after each row
// holds a level found nowhere else).
TEST(FrameLumaHistogram, FlatStretchesAndTheirEdgesCountEverySampleOnce) {
    std::mt19937 random(7);
    struct Case {
        int width, height, padding, longestRun;
    };
    for (const Case c :
         {Case{1, 1, 0, 40}, Case{7, 3, 5, 40}, Case{16, 2, 16, 40}, Case{100, 9, 3, 40}, Case{257, 4, 0, 40},
          Case{65, 3, 1, 1}, Case{129, 3, 7, 3}, Case{1920, 4, 64, 2}, Case{1920, 4, 0, 12}, Case{1000, 5, 3, 300}}) {
        const int stride = c.width + c.padding;
        std::vector<std::uint8_t> plane(static_cast<std::size_t>(stride * c.height), 255);
        for (int y = 0; y < c.height; ++y) {
            int x = 0;
            while (x < c.width) {
                const bool noise = random() % 8 == 0;
                const int run = 1 + static_cast<int>(random() % static_cast<unsigned>(noise ? 100 : c.longestRun));
                auto level = static_cast<std::uint8_t>(16 + random() % 200);
                for (int i = 0; i < run && x < c.width; ++i, ++x) {
                    if (noise) level = static_cast<std::uint8_t>(16 + random() % 200);
                    plane[static_cast<std::size_t>(y * stride + x)] = level;
                }
            }
        }
        const LumaHistogram counted = computeLumaPlaneHistogram(plane.data(), c.width, c.height, stride, 8, false);
        const LumaHistogram expected = countedOneByOne(plane, c.width, c.height, stride);
        for (int k = 0; k < 256; ++k) EXPECT_FLOAT_EQ(counted[k], expected[k]) << c.width << " bin " << k;
    }
    // Two levels taking turns up to a different sample in each row, then a third to the row's end: a stretch begins
    // at every offset after a busy block, with the block's last sample.
    const int width = 300, height = 140;
    std::vector<std::uint8_t> turns(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            turns[static_cast<std::size_t>(y * width + x)] = x > y ? 200 : (x % 2 ? 60 : 100);
    EXPECT_EQ(computeLumaPlaneHistogram(turns.data(), width, height, width, 8, false),
              countedOneByOne(turns, width, height, width));
}

TEST(FrameLumaHistogram, LevelsOutsideTheRangeAndOddFrames) {
    // Limited range: below 16 is black, above 235 white; a 10-bit word above 1023 counts as the largest level.
    const std::uint8_t extremes[] = {0, 15, 16, 235, 236, 255};
    const LumaHistogram clamped = computeLumaPlaneHistogram(extremes, 6, 1, 6, 8, false);
    EXPECT_FLOAT_EQ(clamped[0], 0.5f);
    EXPECT_FLOAT_EQ(clamped[255], 0.5f);
    // 10 bits, limited: 64 is black, 940 white, 502 the grey 127.5 rounded down.
    const std::uint16_t deep[] = {64, 940, 502, 502};
    const LumaHistogram tenBits =
        computeLumaPlaneHistogram(reinterpret_cast<const std::uint8_t*>(deep), 4, 1, 8, 10, false);
    EXPECT_FLOAT_EQ(tenBits[0], 0.25f);
    EXPECT_FLOAT_EQ(tenBits[255], 0.25f);
    EXPECT_FLOAT_EQ(tenBits[127], 0.5f);
    const std::uint16_t words[] = {1023, 0xFFFF};
    const LumaHistogram wide =
        computeLumaPlaneHistogram(reinterpret_cast<const std::uint8_t*>(words), 2, 1, 4, 10, true);
    EXPECT_FLOAT_EQ(wide[255], 1.0f);

    EXPECT_EQ(computeLumaPlaneHistogram(nullptr, 4, 4, 4, 8, false), LumaHistogram{});
    EXPECT_THROW(computeLumaPlaneHistogram(extremes, 6, 1, 6, 7, false), std::invalid_argument);
    FrameConverter converter;
    EXPECT_EQ(AIFeatures::frameLumaHistogram(VideoFrame(), converter), LumaHistogram{});

    // RGB frames count their own pixels: pure red in RGBA lands in bin 54 as in BGRA.
    VideoFrame red = VideoFrame::allocate(PixelFormat::rgba8, 3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            std::memcpy(red.mutableData(0) + y * red.plane(0).stride + 4 * x, "\xFF\0\0\xFF", 4);
    EXPECT_EQ(AIFeatures::frameLumaHistogram(red, converter)[54], 1.0f);
}

}  // namespace
