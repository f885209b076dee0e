/*
 * Takes frames from a pool, drops some and holds one, then sweeps the process-wide idle reserves
 * with a cut-off before and after their last use to see which buffers go.
 */
#include "RenderEngine/OutputFramePool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "Platform/Core/IdleReserves.h"

namespace RenderEngine {
namespace {

using Platform::Core::IdleReserve;
using Platform::Core::IdleReserves;
using Platform::Media::PixelFormat;

TEST(OutputFramePool, KeepsReturnedBuffersUntilASweepFindsThemIdleAndLeavesFramesInUseAlone) {
    OutputFramePool pool;
    std::vector<Platform::Media::VideoFrame> frames;
    for (int i = 0; i < 3; ++i) frames.push_back(pool.frame(PixelFormat::bgra8, 64, 32));
    // Taken while the other three are still alive, so it needs a fourth buffer and the clear below
    // leaves exactly three idle.
    Platform::Media::VideoFrame held = pool.frame(PixelFormat::bgra8, 64, 32);
    std::memset(held.mutableData(0), 0x5a, static_cast<std::size_t>(held.plane(0).stride) * 32);
    frames.clear();
    EXPECT_EQ(pool.idleBufferCount(), 3u);

    EXPECT_EQ(IdleReserves::shared().sweep(IdleReserve::Clock::now() - std::chrono::hours(1)), 0u)
        << "used since the cut-off: kept for the next frames";
    EXPECT_EQ(pool.idleBufferCount(), 3u);

    // A cut-off in the future makes every idle buffer count as old. At least 24576 bytes, since
    // the reserves are shared.
    EXPECT_GE(IdleReserves::shared().sweep(IdleReserve::Clock::now() + std::chrono::hours(1)), 3u * 64 * 32 * 4);
    EXPECT_EQ(pool.idleBufferCount(), 0u);
    const auto& plane = held.plane(0);
    EXPECT_EQ(plane.data[0], 0x5a);
    // Last pixel byte of the last row: 64 pixels of 4 bytes end at offset 255.
    EXPECT_EQ(plane.data[plane.stride * 31 + 255], 0x5a) << "a frame in use keeps its memory";

    held = Platform::Media::VideoFrame();
    EXPECT_EQ(pool.idleBufferCount(), 1u) << "and gives it back to the pool afterwards";
}

}  // namespace
}  // namespace RenderEngine
