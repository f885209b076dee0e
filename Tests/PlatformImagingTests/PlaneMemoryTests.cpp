#include "Platform/Imaging/Internal/PlaneMemory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <set>

#include "Platform/Core/IdleReserves.h"
#include "Platform/Core/KeptBlocks.h"
#include "Platform/Imaging/PixelBuffer.h"

namespace Platform::Imaging::Internal {
namespace {

using Core::IdleReserve;
using Core::IdleReserves;

TEST(PlaneMemory, ReleasedBlocksAreKeptForReuseUntilASweepFindsThePoolIdle) {
    constexpr std::size_t floats = std::size_t(1) << 20;  // 4 MiB: large enough to be kept
    {
        PlaneMemory first = acquirePlaneMemory(floats);
        PlaneMemory second = acquirePlaneMemory(floats);
        first[floats - 1] = 1.0f;
    }
    EXPECT_GE(keptPlaneMemoryBytes(), 2 * floats * sizeof(float));

    EXPECT_EQ(IdleReserves::shared().sweep(IdleReserve::Clock::now() - std::chrono::hours(1)), 0u)
        << "used since the cut-off";
    EXPECT_GE(keptPlaneMemoryBytes(), 2 * floats * sizeof(float));

    PlaneMemory inUse = acquirePlaneMemory(floats);
    inUse[0] = 2.0f;
    EXPECT_GE(IdleReserves::shared().sweep(IdleReserve::Clock::now() + std::chrono::hours(1)), floats * sizeof(float));
    EXPECT_EQ(keptPlaneMemoryBytes(), 0u);
    EXPECT_EQ(inUse[0], 2.0f) << "a block in use is the user's";
    inUse.reset();
    EXPECT_EQ(keptPlaneMemoryBytes(), floats * sizeof(float)) << "and comes back to the pool afterwards";
}

// Kept blocks of pixel buffers and text layers: requests that grow a little at a time (a picture a little larger each
// frame) are rounded up to an eighth of a power of two, so most reuse a kept block; and blocks they have outgrown give
// way instead of piling up in the pool.
TEST(KeptBlocks, RequestsGrowingALittleAtATimeReuseBlocksAndLetOutgrownOnesGo) {
    IdleReserves::shared().sweep(IdleReserve::Clock::now() + std::chrono::hours(1));  // what earlier tests left
    ASSERT_EQ(Core::keptBlockBytes(), 0u);
    EXPECT_EQ(Core::keptBlockSize(1000), 1000u) << "small sizes are the allocator's";
    EXPECT_EQ(Core::keptBlockSize(std::size_t(1) << 20), std::size_t(1) << 20);
    EXPECT_EQ(Core::keptBlockSize((std::size_t(1) << 20) + 1), (std::size_t(1) << 20) + (std::size_t(1) << 17));

    std::size_t bytes = std::size_t(1) << 20;
    void* previous = nullptr;
    int reused = 0;
    for (int frame = 0; frame < 100; ++frame, bytes += bytes / 100) {
        const Core::KeptBlock block = Core::acquireBlock(Core::keptBlockSize(bytes));
        ASSERT_NE(block.data, nullptr);
        ASSERT_GE(block.bytes, bytes);
        reused += block.data == previous;
        previous = block.data;
        static_cast<char*>(block.data)[bytes - 1] = 1;
        EXPECT_EQ(Core::keptBlockBytes(), 0u) << "frame " << frame << ": the one kept block is in use";
        Core::releaseBlock(block);
    }
    EXPECT_GE(reused, 80) << "a block serves the requests until they outgrow it";
    EXPECT_LE(Core::keptBlockBytes(), 2 * bytes) << "outgrown blocks are not kept";
}

// A pool as the code keeps one: made once and never let go (the blocks it lends may come back at exit), held here
// so that it stays reachable.
Core::KeptBlockPool& lastingPool(const Core::KeptBlockPool::Options& options) {
    static std::deque<Core::KeptBlockPool> pools;
    return pools.emplace_back(options);
}

// Pictures of a title growing frame after frame, each let go of by a cache sixteen frames after it was made: with room
// to grow, the blocks that come back still fit the requests of then, so few are made fresh (each fresh page faults on
// first touch); without it nearly every block that comes back has been outgrown.
TEST(KeptBlocks, BlocksMadeWithRoomToGrowServeRequestsThatGrewWhileTheyWereHeld) {
    struct Case {
        bool freshWithHeadroom;
        int mostFresh;
        int fewestFresh;
    };
    for (const Case& test : {Case{true, 40, 16}, Case{false, 250, 100}}) {
        SCOPED_TRACE(test.freshWithHeadroom ? "with room to grow" : "without");
        Core::KeptBlockPool& pool =
            lastingPool({std::size_t(1) << 18, std::size_t(1) << 28, true, test.freshWithHeadroom});
        std::size_t bytes = std::size_t(1) << 20;
        std::deque<Core::KeptBlock> held;
        std::set<void*> seen;
        int fresh = 0;
        for (int frame = 0; frame < 250; ++frame, bytes += bytes / 300) {
            const Core::KeptBlock block = pool.acquire(Core::keptBlockSize(bytes));
            ASSERT_NE(block.data, nullptr);
            ASSERT_GE(block.bytes, bytes);
            fresh += seen.insert(block.data).second;
            held.push_back(block);
            if (held.size() > 16) {
                pool.release(held.front());
                held.pop_front();
            }
        }
        for (const Core::KeptBlock& block : held) pool.release(block);
        EXPECT_LE(fresh, test.mostFresh);
        EXPECT_GE(fresh, test.fewestFresh) << "the seventeen in flight are made once at least";
    }
}

TEST(KeptBlocks, APixelBufferFromAPoolGivesItsMemoryBackToThePool) {
    Core::KeptBlockPool& pool = lastingPool({std::size_t(1) << 18, std::size_t(1) << 28, true});
    void* memory = nullptr;
    {
        PixelBuffer buffer(600, 400, PixelFormat::bgra8, AlphaMode::premultiplied, pool);
        ASSERT_NE(buffer.data(), nullptr);
        EXPECT_EQ(buffer.bytesPerRow(), 2400);
        buffer.data()[buffer.byteCount() - 1] = 7;
        memory = buffer.data();
        EXPECT_EQ(pool.keptBytes(), 0u);
    }
    EXPECT_GE(pool.keptBytes(), std::size_t(600) * 400 * 4);
    const PixelBuffer again(590, 400, PixelFormat::bgra8, AlphaMode::premultiplied, pool);
    EXPECT_EQ(again.data(), memory) << "a picture a little smaller takes the same memory";
}

}  // namespace
}  // namespace Platform::Imaging::Internal
