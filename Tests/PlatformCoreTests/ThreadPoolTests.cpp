/*
 * Checks that ThreadPool runs jobs on its own workers and in parallel, and how it shuts down:
 * queued work is drained, later posts are dropped, and a call from a worker is refused. Latches
 * fix the order of events where a test depends on it, so no test relies on sleeping.
 */
#include "Platform/Core/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

using Platform::Core::ThreadPool;

TEST(ThreadPool, RunsEveryJobOnItsWorkers) {
    constexpr int jobCount = 1000;
    std::atomic<int> ran{0}, ranElsewhere{0};
    std::mutex mutex;
    std::set<std::thread::id> threads;
    {
        // The inner scope makes the pool's destructor finish the jobs before the counters and the
        // set are read.
        ThreadPool pool(3);
        EXPECT_FALSE(pool.isCurrent());
        for (int i = 0; i < jobCount; ++i) {
            pool.post([&] {
                if (!pool.isCurrent()) ++ranElsewhere;
                std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
                ++ran;
            });
        }
    }
    EXPECT_EQ(ran.load(), jobCount);
    EXPECT_EQ(ranElsewhere.load(), 0);
    // An upper bound only, since a fast worker may take jobs before another has started.
    EXPECT_LE(threads.size(), 3u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST(ThreadPool, JobsRunInParallel) {
    ThreadPool pool(2);
    // Each job waits for the other: this finishes only when both run at once.
    std::latch bothRunning(2);
    std::latch finished(2);
    std::thread::id ranOn[2];
    for (int i = 0; i < 2; ++i) {
        pool.post([&, i] {
            bothRunning.arrive_and_wait();
            ranOn[i] = std::this_thread::get_id();
            // Counted down after ranOn is written, so both ids are visible once finished.wait()
            // returns.
            finished.count_down();
        });
    }
    finished.wait();
    EXPECT_NE(ranOn[0], ranOn[1]);
    EXPECT_NE(ranOn[0], std::this_thread::get_id());
    EXPECT_NE(ranOn[1], std::this_thread::get_id());
}

TEST(ThreadPool, ShutdownDrainsQueuedJobsAndJobsTheyPost) {
    std::atomic<int> ran{0};
    ThreadPool pool(1);
    std::latch release(1);
    pool.post([&] { release.wait(); });  // holds the only worker while the queue fills
    for (int i = 0; i < 100; ++i) {
        pool.post([&] {
            ++ran;
            // Posted from a worker, possibly after shutdown has begun, and must still run: 100
            // jobs plus one from each make 200.
            pool.post([&] { ++ran; });
        });
    }
    release.count_down();
    pool.shutdown();
    EXPECT_EQ(ran.load(), 200);
}

TEST(ThreadPool, PostsFromOtherThreadsAfterShutdownAreDiscarded) {
    auto resource = std::make_shared<int>(0);
    bool ran = false;
    ThreadPool pool(2);
    pool.shutdown();
    pool.post([resource, &ran] { ran = true; });
    EXPECT_FALSE(ran);
    // A count of 1 shows that the refused job was destroyed and not kept in the queue.
    EXPECT_EQ(resource.use_count(), 1);
    pool.shutdown();  // idempotent
}

TEST(ThreadPool, ShutdownFromAWorkerIsRefused) {
    ThreadPool pool(1);
    std::atomic<bool> refused{false};
    std::latch done(1);
    pool.post([&] {
        try {
            pool.shutdown();
        } catch (const std::logic_error&) {
            refused = true;
        }
        done.count_down();
    });
    done.wait();
    EXPECT_TRUE(refused);
}
