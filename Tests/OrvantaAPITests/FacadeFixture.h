#pragma once
// A headless engine whose handler registration has finished, with helpers that run a facade's task to
// completion on the test's loop.
#include <chrono>

#include "CommandBus/CommandDispatcher.h"
#include "EngineFixture.h"
#include "Platform/Core/RunLoopTasks.h"

namespace OrvantaAPITesting {

class FacadeTest : public EngineTest {
protected:
    void SetUp() override {
        using namespace std::chrono_literals;
        ASSERT_TRUE(loop.runUntil([&] { return engine->handlersRegistered(); }, 10s));
    }

    template <class T>
    T run(Platform::Core::Task<T> task) {
        return Platform::Core::runUntilComplete(loop, std::move(task));
    }
    CommandBus::HistoryStepResult undo() { return run(engine->dispatcher().undo()); }
    CommandBus::HistoryStepResult redo() { return run(engine->dispatcher().redo()); }
};

}  // namespace OrvantaAPITesting
