#include "Platform/Imaging/Internal/PlaneMemory.h"

#include <gtest/gtest.h>

#include <chrono>

#include "Platform/Core/IdleReserves.h"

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

}  // namespace
}  // namespace Platform::Imaging::Internal
