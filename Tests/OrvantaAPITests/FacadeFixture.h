#pragma once
// A headless engine whose handler registration has finished, with helpers that run a facade's task to
// completion on the test's loop.
#include "EngineFixture.h"

namespace OrvantaAPITesting {

class FacadeTest : public ReadyEngineTest {
protected:
    template <class T>
    T run(Platform::Core::Task<T> task) {
        return Platform::Core::runUntilComplete(loop, std::move(task));
    }
};

}  // namespace OrvantaAPITesting
