// The scopes are not analysed again for a picture they already show: which frames count as the same picture
// (the same pixels, a byte-equal copy, padding and plane layout ignored), and the provider's worker passing
// over a repeated picture while analysing a changed one, a new configuration or a picture after `clear`.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "FrameHelpers.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/RunLoop.h"
#include "RenderEngine/Scopes/SamePicture.h"
#include "RenderEngine/Scopes/ScopeDataProvider.h"

using namespace RenderEngine;
using Platform::Media::PixelFormat;
using Platform::Media::VideoFrame;

namespace {

// A frame of `format` whose every stored byte (padding included) is `fill(plane, row, byte)`.
VideoFrame filledFrame(PixelFormat format, int width, int height,
                       const std::function<std::uint8_t(int, int, int)>& fill) {
    auto frame = VideoFrame::allocate(format, width, height);
    for (int p = 0; p < Platform::Media::planeCount(format); ++p) {
        const int rows = p == 0 || format == PixelFormat::bgra8 ? height : (height + 1) / 2;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < frame.plane(p).stride; ++x)
                frame.mutableData(p)[static_cast<std::ptrdiff_t>(y) * frame.plane(p).stride + x] = fill(p, y, x);
    }
    return frame;
}

std::uint8_t pattern(int plane, int row, int byte) { return static_cast<std::uint8_t>(plane * 31 + row * 7 + byte); }

}  // namespace

TEST(SamePicture, ComparesTheShownBytesOfEveryPlane) {
    // 33 × 9: odd sizes, so the chroma planes are 17 × 5 and every row ends in padding.
    const auto bgra = filledFrame(PixelFormat::bgra8, 33, 9, pattern);
    const auto yuv = filledFrame(PixelFormat::yuv420p, 33, 9, pattern);
    // Noise past the shown bytes of each row: 33 × 4 BGRA bytes, 33 luma and 17 chroma bytes of 4:2:0.
    const auto paddingOnly = [](int shownLuma, int shownChroma) {
        return [=](int plane, int row, int byte) {
            return byte >= (plane == 0 ? shownLuma : shownChroma) ? static_cast<std::uint8_t>(255 - byte)
                                                                  : pattern(plane, row, byte);
        };
    };
    struct Case {
        std::string what;
        VideoFrame a, b;
        bool same;
    };
    const auto changedAt = [](PixelFormat format, int plane, int row, int byte) {
        return filledFrame(format, 33, 9, [=](int p, int y, int x) {
            return static_cast<std::uint8_t>(pattern(p, y, x) + (p == plane && y == row && x == byte));
        });
    };
    auto otherColour = bgra;
    otherColour.color.transfer = Platform::Media::TransferFunction::pq;  // tone-mapped before it is analysed
    const std::vector<Case> cases = {
        {"the frame and a copy of the frame object", bgra, VideoFrame(bgra), true},
        {"a byte-equal frame in other memory", bgra, filledFrame(PixelFormat::bgra8, 33, 9, pattern), true},
        {"padding differs only (BGRA)", bgra, filledFrame(PixelFormat::bgra8, 33, 9, paddingOnly(132, 0)), true},
        {"padding differs only (4:2:0)", yuv, filledFrame(PixelFormat::yuv420p, 33, 9, paddingOnly(33, 17)), true},
        {"last shown byte of the last row", bgra, changedAt(PixelFormat::bgra8, 0, 8, 131), false},
        {"one luma byte", yuv, changedAt(PixelFormat::yuv420p, 0, 4, 20), false},
        {"last Cr byte", yuv, changedAt(PixelFormat::yuv420p, 2, 4, 16), false},
        {"another size", bgra, filledFrame(PixelFormat::bgra8, 32, 9, pattern), false},
        {"another format", bgra, filledFrame(PixelFormat::rgba8, 33, 9, pattern), false},
        {"another colour description", bgra, otherColour, false},
        {"an empty frame", bgra, VideoFrame(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(samePicture(c.a, c.b), c.same) << c.what;
        EXPECT_EQ(samePicture(c.b, c.a), c.same) << c.what << " (the other way)";
    }
    EXPECT_FALSE(samePicture(VideoFrame(), VideoFrame())) << "no picture is never the picture analysed";
}

class ScopeRepeatTest : public ::testing::Test {
protected:
    // Submits `frame` and waits until the worker is done with it; true when it was analysed.
    bool submitAndSettle(const VideoFrame& frame) {
        const auto analyses = provider.analysisCount();
        provider.submitFrame(frame);
        EXPECT_FALSE(provider.isCaughtUp());
        EXPECT_TRUE(loop.runUntil([&] { return provider.isCaughtUp(); }, std::chrono::seconds(60)));
        return provider.analysisCount() > analyses;
    }

    Platform::Core::RunLoop loop;
    Platform::Core::MainExecutorScope scope{loop};
    ScopeDataProvider provider{ScopeConfiguration::engineDefault(), {2, std::chrono::milliseconds(1)}};
};

TEST_F(ScopeRepeatTest, ARepeatedPictureIsNotAnalysedAgain) {
    const auto grey = RenderEngineTesting::solidFrame(64, 36, {90, 90, 90});
    const auto white = RenderEngineTesting::solidFrame(64, 36, {255, 255, 255});
    EXPECT_TRUE(submitAndSettle(grey));
    EXPECT_FALSE(submitAndSettle(grey)) << "the same frame again";
    EXPECT_FALSE(submitAndSettle(RenderEngineTesting::solidFrame(64, 36, {90, 90, 90}))) << "the same pixels anew";
    EXPECT_EQ(provider.unchangedCount(), 2u);
    const auto greyImage = *provider.pixels(ScopeType::histogram);

    EXPECT_TRUE(submitAndSettle(white));
    EXPECT_NE(*provider.pixels(ScopeType::histogram), greyImage);
    EXPECT_TRUE(submitAndSettle(grey)) << "back to a picture analysed before the last one";
    EXPECT_EQ(*provider.pixels(ScopeType::histogram), greyImage);

    provider.setShowGraticule(false);
    EXPECT_TRUE(submitAndSettle(grey)) << "a new configuration draws the same picture again";
    EXPECT_FALSE(provider.needsRerender());
    EXPECT_FALSE(submitAndSettle(grey));

    provider.clear();
    EXPECT_TRUE(submitAndSettle(grey)) << "cleared images are drawn again";
    EXPECT_TRUE(provider.pixels(ScopeType::waveform));

    provider.processFrame(white);
    EXPECT_FALSE(submitAndSettle(white)) << "a picture analysed at once counts too";
    EXPECT_TRUE(submitAndSettle(grey));
    EXPECT_EQ(provider.unchangedCount(), 4u);
}
