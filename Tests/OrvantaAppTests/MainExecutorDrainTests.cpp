// The GUI thread's executor at the end of the engine: what is queued, and what those jobs queue in turn (a task
// hopping back several times), runs before the executor goes, so no task is left suspended for good.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <memory>

#include "OrvantaApp/QtMainExecutor.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/Task.h"

namespace {

using namespace std::chrono_literals;

Platform::Core::Task<> hopping(Platform::Core::Executor& executor, int hops, std::shared_ptr<int> done) {
    for (int hop = 0; hop < hops; ++hop) co_await Platform::Core::resumeOn(executor);
    ++*done;
}

TEST(MainExecutorDrain, RunsWhatQueuedJobsQueueUntilNoneIsLeft) {
    OrvantaApp::QtMainExecutor executor;
    auto done = std::make_shared<int>(0);
    constexpr int tasks = 3;
    for (int task = 0; task < tasks; ++task) Platform::Core::spawn(executor, hopping(executor, 5 + task, done));
    EXPECT_TRUE(executor.drain(60s));
    EXPECT_EQ(*done, tasks) << "a task still waits on a job the executor would drop";
}

}  // namespace
