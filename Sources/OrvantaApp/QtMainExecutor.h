#pragma once
// The main executor of the application: jobs posted from any thread run on Qt's GUI thread, one per
// event, in posting order. Installed by the App for the life of the process (and by the app tests).
#include "Platform/Core/Executor.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>

class QObject;
class QThread;

namespace OrvantaApp {

class QtMainExecutor final : public Platform::Core::Executor {
public:
    /// Must be made on the GUI thread after the QApplication exists.
    QtMainExecutor();
    ~QtMainExecutor() override;

    void post(Job job) override;
    bool isCurrent() const override;

    /// Runs the queued jobs, and those they queue in turn, until none is left or `limit` has passed; false
    /// when jobs were still queued then. A job dropped unrun would leave the coroutine awaiting it suspended for
    /// good, with all it holds: whoever ends the engine drains before and after, on the GUI thread.
    bool drain(std::chrono::milliseconds limit);

private:
    // Guards `context_` against a post from a worker while the executor goes: dropping the queued jobs
    // can release the last reference to an object whose worker threads still post as they stop.
    std::mutex mutex_;
    QObject* context_;
    QThread* thread_;
    // Jobs posted and not yet run or dropped; shared with the queued jobs, which may outlive the executor.
    std::shared_ptr<std::atomic<std::size_t>> queued_ = std::make_shared<std::atomic<std::size_t>>(0);
};

}  // namespace OrvantaApp
