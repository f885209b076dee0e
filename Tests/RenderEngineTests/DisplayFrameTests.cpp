// What the viewers draw of a frame: 8-bit frames convert and scale; half-float HDR frames are decoded from
// their transfer function and tone-mapped so that highlights roll off below white instead of clipping.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "FrameHelpers.h"
#include "Platform/Imaging/Internal/Half.h"
#include "RenderEngine/DisplayFrame.h"
#include "RenderEngine/DisplayFrameWorker.h"
#include "RenderEngine/ToneMapper.h"

using namespace RenderEngine;
using Platform::Media::PixelFormat;
using Platform::Media::VideoFrame;

namespace {

VideoFrame halfFrame(float value, Platform::Media::TransferFunction transfer) {
    auto frame = VideoFrame::allocate(PixelFormat::rgbaHalf, 4, 2);
    const std::uint16_t code = Platform::Imaging::Internal::floatToHalf(value);
    const std::uint16_t one = Platform::Imaging::Internal::floatToHalf(1.0f);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            const std::uint16_t px[4] = {code, code, code, one};
            std::memcpy(frame.mutableData(0) + y * frame.plane(0).stride + x * 8, px, 8);
        }
    frame.color.transfer = transfer;
    frame.color.primaries = Platform::Media::ColorPrimaries::bt2020;
    return frame;
}

int shownGrey(const VideoFrame& frame) { return RenderEngineTesting::pixelAt(toneMappedFrame(frame), 1, 1).g; }

}  // namespace

TEST(DisplayFrame, EightBitFramesScaleToTheDrawnSize) {
    Platform::Media::FrameConverter converter;
    const auto frame = RenderEngineTesting::solidFrame(64, 32, {10, 200, 30});
    const auto shown = displayFrame(frame, 16, 8, converter);
    EXPECT_EQ(shown.format(), PixelFormat::bgra8);
    EXPECT_EQ(shown.width(), 16);
    const auto p = RenderEngineTesting::pixelAt(shown, 8, 4);
    EXPECT_NEAR(p.b, 10, 2);
    EXPECT_NEAR(p.g, 200, 2);
    EXPECT_NEAR(p.r, 30, 2);
}

TEST(DisplayFrame, HdrFramesAreToneMappedForTheScreen) {
    using Platform::Media::TransferFunction;
    const double pqWhite = ToneMapper::linearToPQ(203);
    const int white = shownGrey(halfFrame(static_cast<float>(pqWhite), TransferFunction::pq));
    const int peak = shownGrey(halfFrame(1.0f, TransferFunction::pq));  // 10,000 nits
    const int dim = shownGrey(halfFrame(static_cast<float>(ToneMapper::linearToPQ(20)), TransferFunction::pq));
    EXPECT_GT(white, 225);
    EXPECT_LT(white, peak) << "brighter than reference white stays brighter";
    EXPECT_LE(peak, 255);
    EXPECT_GT(dim, 60);
    EXPECT_LT(dim, 140);
    // Linear light: 0.5 shows as sRGB 0.5 (188); HLG's reference white near display white.
    EXPECT_NEAR(shownGrey(halfFrame(0.5f, TransferFunction::linear)), 188, 2);
    EXPECT_GT(shownGrey(halfFrame(0.75f, TransferFunction::hlg)), 225);
    EXPECT_EQ(shownGrey(halfFrame(-3.0f, TransferFunction::linear)), 0);
}

// The worker converts off the caller's thread, keeps only the newest request while it is busy, and hands
// back each picture at the requested size with the caller's number.
TEST(DisplayFrameWorker, ConvertsTheNewestRequestAndSkipsReplacedOnes) {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<DisplayFrameWorker::Picture> pictures;
    bool delivering = false;
    std::mutex gate;  // held by the test: the first delivery waits there while more requests come in
    std::unique_lock closed(gate);
    {
        DisplayFrameWorker worker([&](DisplayFrameWorker::Picture picture) {
            {
                std::lock_guard lock(mutex);
                delivering = true;
                changed.notify_all();
            }
            std::lock_guard open(gate);
            std::lock_guard lock(mutex);
            pictures.push_back(std::move(picture));
            changed.notify_all();
        });
        const auto frame = RenderEngineTesting::solidFrame(64, 36, {10, 200, 30});
        worker.request({frame, 32, 18, 1, true});
        {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return delivering; }));
        }
        worker.request({frame, 16, 9, 2, true});
        worker.request({frame, 8, 4, 3, false});  // a new size of the newest frame: still a new frame
        closed.unlock();
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return pictures.size() == 2; }));
    }
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].number, 1u);
    EXPECT_EQ(pictures[0].frame.width(), 64);
    EXPECT_EQ(pictures[0].shown.width(), 32);
    EXPECT_EQ(pictures[1].number, 3u) << "request 2 was replaced before it was taken";
    EXPECT_TRUE(pictures[1].newFrame);
    EXPECT_EQ(pictures[1].shown.width(), 8);
    EXPECT_EQ(pictures[1].shown.format(), PixelFormat::bgra8);
}
