#include "Platform/Core/ProcessHeap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using Platform::Core::limitHeapArenas;

namespace {

// The arenas the heap has made so far, from the allocator's own report, or -1 where it gives none.
int heapArenaCount() {
#if defined(__GLIBC__)
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* stream = ::open_memstream(&text, &size);
    if (stream == nullptr) return -1;
    const bool written = ::malloc_info(0, stream) == 0;
    std::fclose(stream);
    int count = written ? 0 : -1;
    const std::string_view report(text, text == nullptr ? 0 : size);
    constexpr std::string_view arenaTag = "<heap nr=";
    for (auto at = report.find(arenaTag); written && at != std::string_view::npos; at = report.find(arenaTag, at + 1))
        ++count;
    std::free(text);
    return count;
#else
    return -1;
#endif
}

}  // namespace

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
