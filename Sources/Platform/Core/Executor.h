#pragma once
// Something that runs posted jobs: the main executor (a RunLoop headless, Qt's GUI thread in the app)
// or a ThreadPool of workers. Jobs must not throw; an exception escaping a job terminates the program.

#include "Platform/Core/UniqueFunction.h"

namespace Platform::Core {

class Executor {
public:
    using Job = UniqueFunction<void()>;

    virtual ~Executor() = default;

    /// Queues `job` to run later on one of this executor's threads; never runs it inline.
    /// Safe to call from any thread.
    virtual void post(Job job) = 0;
    /// True when the calling thread is one on which this executor runs its jobs.
    virtual bool isCurrent() const = 0;
};

}  // namespace Platform::Core
