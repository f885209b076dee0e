#pragma once
// The process-wide main executor: the one executor that owns every live model. The app installs an
// adapter over its GUI event loop, a headless tool or test installs a RunLoop. The executor is not
// owned here; whoever installs it keeps it alive until it is uninstalled.

#include "Platform/Core/Executor.h"

namespace Platform::Core {

/// Installs `executor` (or none, with nullptr) as the main executor; returns the one it replaces.
Executor* setMainExecutor(Executor* executor);
/// The installed main executor; throws std::logic_error when none is installed.
Executor& mainExecutor();
bool hasMainExecutor();
/// True when a main executor is installed and the calling thread is its thread, for debug assertions
/// such as `assert(isOnMainExecutor())` at the top of a model's mutators.
bool isOnMainExecutor();

/// Installs an executor for the lifetime of the scope and restores the previous one afterwards.
class MainExecutorScope {
public:
    explicit MainExecutorScope(Executor& executor) : previous_(setMainExecutor(&executor)) {}
    ~MainExecutorScope() { setMainExecutor(previous_); }
    MainExecutorScope(const MainExecutorScope&) = delete;
    MainExecutorScope& operator=(const MainExecutorScope&) = delete;

private:
    Executor* previous_;
};

}  // namespace Platform::Core
