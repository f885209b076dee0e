#include "Platform/Core/ProcessHeap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <cstdlib>
#include <thread>
#include <vector>

using Platform::Core::heapArenaCount;
using Platform::Core::limitHeapArenas;

// Sixteen threads allocating at once, all alive together, would each get an arena of their own; with the limit
// they share the few allowed (arenas made before the limit stay, so those count too).
TEST(ProcessHeap, ThreadsAllocatingTogetherShareTheLimitedArenas) {
    const int before = heapArenaCount();
    if (before < 0 || !limitHeapArenas(2)) GTEST_SKIP() << "the allocator takes no arena limit here";

    constexpr int threadCount = 16;
    std::barrier allAllocated(threadCount + 1);
    std::barrier done(threadCount + 1);
    std::vector<std::jthread> threads;
    for (int i = 0; i < threadCount; ++i) {
        threads.emplace_back([&] {
            // Written through, so that the compiler cannot leave out an allocation it sees unused.
            auto* volatile block = static_cast<char*>(std::malloc(64 * 1024));
            block[0] = 1;
            allAllocated.arrive_and_wait();
            done.arrive_and_wait();
            std::free(block);
        });
    }
    allAllocated.arrive_and_wait();
    const int during = heapArenaCount();
    done.arrive_and_wait();
    threads.clear();

    EXPECT_LE(during, std::max(before, 2));
}

TEST(ProcessHeap, ALimitBelowOneIsRefused) {
    EXPECT_FALSE(limitHeapArenas(0));
    EXPECT_FALSE(limitHeapArenas(-3));
}
