#pragma once
// A headless engine whose handler registration has finished, with helpers that run a facade's task to
// completion on the test's loop.
#include "CommandBus/CommandDispatcher.h"
#include "EngineFixture.h"
#include "Platform/Core/RunLoopTasks.h"
#include "Support/EngineReady.h"

namespace OrvantaAPITesting {

class FacadeTest : public EngineTest {
protected:
    void SetUp() override { ASSERT_TRUE(TestSupport::waitForHandlers(loop, *engine)); }

    template <class T>
    T run(Platform::Core::Task<T> task) {
        return Platform::Core::runUntilComplete(loop, std::move(task));
    }
    CommandBus::HistoryStepResult undo() { return run(engine->dispatcher().undo()); }
    CommandBus::HistoryStepResult redo() { return run(engine->dispatcher().redo()); }
};

}  // namespace OrvantaAPITesting
