/*
 * Checks two ways of handing buffers around without allocating anew. The pool tests return buffers
 * and check them out again, comparing raw addresses and counters to tell a reused buffer from a
 * new one. The triple buffer tests pair beginWrite with endWrite, which publishes the slot, and
 * take values with beginRead, which gives null when nothing new is there. The last test runs both
 * sides on two threads at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "RenderEngine/TexturePool.h"
#include "RenderEngine/TripleBuffer.h"

namespace RenderEngine {
namespace {

using Platform::Imaging::PixelFormat;

TEST(TexturePool, ReturnedBuffersAreReusedBySizeAndFormat) {
    TexturePool pool;
    auto first = pool.checkout(1920, 1080, PixelFormat::bgra8);
    ASSERT_TRUE(first);
    const auto* address = first.get();
    pool.returnTexture(std::move(first));
    EXPECT_NE(pool.checkout(1280, 720, PixelFormat::bgra8).get(), address) << "another size";
    EXPECT_NE(pool.checkout(1920, 1080, PixelFormat::rgbaHalf).get(), address) << "another format";
    auto again = pool.checkout(1920, 1080, PixelFormat::bgra8);
    EXPECT_EQ(again.get(), address) << "the same buffer, not a new one";
    // Three were made: the first, the 1280×720 one and the rgbaHalf one. The repeated 1920×1080
    // bgra8 checkout adds none.
    EXPECT_EQ(pool.createdCount(), 3u);
    pool.returnTexture(std::move(again));
    pool.drain();
    EXPECT_EQ(pool.idleCount(), 0u);
    EXPECT_FALSE(pool.checkout(0, 10, PixelFormat::bgra8));
}

TEST(TexturePool, KeepsAtMostThirtyTwoIdleBuffersPerKeyAndItsByteBound) {
    TexturePool pool;
    for (int i = 0; i < 33; ++i)
        pool.returnTexture(std::make_unique<Platform::Imaging::PixelBuffer>(16, 16, PixelFormat::bgra8));
    EXPECT_EQ(pool.idleCount(), 32u);

    // Room for two buffers of 16 × 16 × 4 = 1024 bytes, so a third would bring the idle bytes to
    // 3072, over the bound of 2048.
    TexturePool small(2 * 16 * 16 * 4);
    for (int i = 0; i < 3; ++i)
        small.returnTexture(std::make_unique<Platform::Imaging::PixelBuffer>(16, 16, PixelFormat::bgra8));
    EXPECT_EQ(small.idleCount(), 2u);
    EXPECT_EQ(small.idleBytes(), 2u * 16 * 16 * 4);
}

TEST(TripleBuffer, TheReaderGetsTheNewestFinishedValueOnce) {
    TripleBuffer<std::string> buffer("a", "b", "c");
    EXPECT_EQ(buffer.beginRead(), nullptr) << "nothing written yet";
    buffer.beginWrite() = "first";
    buffer.endWrite();
    ASSERT_NE(buffer.beginRead(), nullptr);
    EXPECT_EQ(buffer.beginRead(), nullptr) << "read once";
    buffer.beginWrite() = "second";
    buffer.endWrite();
    buffer.beginWrite() = "third";
    buffer.endWrite();
    const std::string* shown = buffer.beginRead();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(*shown, "third") << "the second was overwritten unseen";
}

TEST(TripleBuffer, AWriterAndAReaderOnTwoThreadsSeeOnlyFinishedValuesInOrder) {
    TripleBuffer<std::pair<int, int>> buffer({0, 0}, {0, 0}, {0, 0});
    constexpr int writes = 20000;
    std::thread writer([&] {
        for (int i = 1; i <= writes; ++i) {
            auto& slot = buffer.beginWrite();
            // The two halves are stored separately, so a slot read too early shows a mismatch such
            // as 7 with -6.
            slot.first = i;
            slot.second = -i;
            buffer.endWrite();
        }
    });
    int last = 0;
    // Values may be skipped, but the loop ends only once 20000 itself is read, so the last write
    // must stay available.
    while (last < writes) {
        if (const auto* value = buffer.beginRead()) {
            ASSERT_EQ(value->second, -value->first) << "a half-written value";
            ASSERT_GT(value->first, last) << "values arrive newest last";
            last = value->first;
        } else {
            std::this_thread::yield();
        }
    }
    writer.join();
}

}  // namespace
}  // namespace RenderEngine
