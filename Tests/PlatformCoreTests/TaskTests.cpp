/*
 * Runs Task coroutines through syncWait, runUntilComplete and spawn, checking lazy start, results
 * and exceptions passed to the awaiter, hops between a RunLoop and a ThreadPool, and the release
 * of coroutine frames. Small coroutines at the top serve as awaited children. A lambda's captures
 * live in its closure and not in the coroutine frame, so each body is a named local that outlives
 * its task, or takes what it needs as parameters.
 */
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/RunLoopTasks.h"
#include "Platform/Core/Task.h"
#include "Platform/Core/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

using namespace Platform::Core;

namespace {

Task<int> constant(int value) { co_return value; }

Task<int> sumOfConstants(int count) {
    int sum = 0;
    for (int i = 0; i < count; ++i) sum += co_await constant(1);
    co_return sum;
}

// The message is taken by value so that it is stored in the frame; a reference to a temporary
// could dangle by the time a lazy task runs.
Task<int> failing(std::string message) {
    throw std::runtime_error(message);
    // Never reached, but it makes this function a coroutine. Without it the exception would leave
    // the call itself instead of the co_await.
    co_return 0;
}

Task<int> doubledOnWorker(ThreadPool& pool, int value) {
    co_await resumeOn(pool);
    co_return value * 2;
}

}  // namespace

TEST(Task, HopsToAWorkerAndBackToTheLoop) {
    RunLoop loop;
    ThreadPool pool(2);
    bool startedOnLoop = false, ranOnWorker = false, endedOnLoop = false;
    auto body = [&]() -> Task<int> {
        startedOnLoop = loop.isCurrent();
        co_await resumeOn(pool);
        ranOnWorker = pool.isCurrent() && !loop.isCurrent();
        int result = co_await doubledOnWorker(pool, 21);
        // The child finishes on the pool, so the return to the loop has to be asked for before
        // isCurrent() can hold there.
        co_await resumeOn(loop);
        endedOnLoop = loop.isCurrent();
        co_return result;
    };
    EXPECT_EQ(runUntilComplete(loop, body()), 42);
    EXPECT_TRUE(startedOnLoop);
    EXPECT_TRUE(ranOnWorker);
    EXPECT_TRUE(endedOnLoop);
}

TEST(Task, IsLazy) {
    bool started = false;
    auto body = [&]() -> Task<> {
        started = true;
        co_return;
    };
    Task<> task = body();
    EXPECT_FALSE(started);
    syncWait(std::move(task));
    EXPECT_TRUE(started);
}

TEST(Task, ExceptionsPropagateThroughAwaiters) {
    // The exception comes out of the co_await expression, so the addition is never carried out.
    auto outer = []() -> Task<int> { co_return 1 + co_await failing("decoder failed"); };
    try {
        syncWait(outer());
        FAIL() << "expected an exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "decoder failed");
    }
}

TEST(Task, ExceptionsCrossThreadsToSyncWait) {
    ThreadPool pool(1);
    auto body = [](ThreadPool& workers) -> Task<> {
        // From here the body runs on a worker, so the exception has to be carried to the thread
        // blocked in syncWait.
        co_await resumeOn(workers);
        throw std::invalid_argument("bad frame");
    };
    EXPECT_THROW(syncWait(body(pool)), std::invalid_argument);
}

TEST(Task, AwaiterCanCatchAndContinue) {
    auto body = []() -> Task<std::string> {
        try {
            co_await failing("first");
        } catch (const std::runtime_error& error) {
            co_return std::string("recovered from ") + error.what();
        }
        co_return "not reached";
    };
    EXPECT_EQ(syncWait(body()), "recovered from first");
}

TEST(Task, SyncWaitReturnsAWorkersResult) {
    ThreadPool pool(2);
    EXPECT_EQ(syncWait(doubledOnWorker(pool, 8)), 16);
}

TEST(Task, CarriesMoveOnlyResults) {
    auto body = []() -> Task<std::unique_ptr<int>> { co_return std::make_unique<int>(5); };
    // The inner task is moved into the outer frame and awaited as an rvalue, so the unique_ptr is
    // moved out and never copied: 5 + 1 gives 6.
    auto outer = [](Task<std::unique_ptr<int>> inner) -> Task<int> { co_return *(co_await std::move(inner)) + 1; };
    EXPECT_EQ(syncWait(outer(body())), 6);
}

TEST(Task, LongSynchronousChainsDoNotGrowTheStack) {
    // Each await completes without suspending; without symmetric transfer this would overflow the stack.
    EXPECT_EQ(syncWait(sumOfConstants(1'000'000)), 1'000'000);
}

TEST(Task, DestroyingAnUnstartedTaskNeverRunsItAndFreesItsFrame) {
    auto resource = std::make_shared<int>(0);
    bool ran = false;
    {
        auto body = [](std::shared_ptr<int> held, bool& flag) -> Task<> {
            flag = true;
            (void)held;
            co_return;
        };
        // Calling the body copies the shared_ptr into the frame before any of its code runs, hence
        // the count of 2. Destroying the unstarted task must bring it back to 1.
        Task<> task = body(resource, ran);
        EXPECT_EQ(resource.use_count(), 2);
    }
    EXPECT_FALSE(ran);
    EXPECT_EQ(resource.use_count(), 1);
}

TEST(Task, SpawnRunsOnTheExecutorAndFreesItself) {
    ThreadPool pool(2);
    auto resource = std::make_shared<int>(0);
    std::atomic<bool> onWorker{false};
    std::latch finished(1);
    auto body = [](ThreadPool& workers, std::shared_ptr<int> held, std::atomic<bool>& flag,
                   std::latch& done) -> Task<> {
        flag = workers.isCurrent();
        (void)held;
        // Opens the latch while the frame still holds its shared_ptr, so the latch alone does not
        // show that the frame is gone.
        done.count_down();
        co_return;
    };
    spawn(pool, body(pool, resource, onWorker, finished));
    finished.wait();
    pool.shutdown();  // the frame is freed once the job that finished it has returned
    EXPECT_TRUE(onWorker);
    EXPECT_EQ(resource.use_count(), 1);
}

TEST(Task, SpawnOnTheLoopStartsOnlyWhenTheLoopRuns) {
    RunLoop loop;
    bool ran = false;
    auto body = [](bool& flag) -> Task<> {
        flag = true;
        co_return;
    };
    // Only queues the start; the body runs inside runUntilIdle.
    spawn(loop, body(ran));
    EXPECT_FALSE(ran);
    loop.runUntilIdle();
    EXPECT_TRUE(ran);
}

TEST(Task, RunUntilCompleteRethrows) {
    RunLoop loop;
    ThreadPool pool(1);
    auto body = [](ThreadPool& workers) -> Task<int> {
        co_await resumeOn(workers);
        // The failure happens on the worker, yet it must end the loop's wait and be rethrown on
        // the thread that runs the loop.
        co_return co_await failing("on a worker");
    };
    EXPECT_THROW(runUntilComplete(loop, body(pool)), std::runtime_error);
}
