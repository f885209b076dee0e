#pragma once
// The main executor of the application: jobs posted from any thread run on Qt's GUI thread, one per
// event, in posting order. Installed by the App for the life of the process (and by the app tests).
#include "Platform/Core/Executor.h"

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

private:
    // Guards `context_` against a post from a worker while the executor goes: dropping the queued jobs
    // can release the last reference to an object whose worker threads still post as they stop.
    std::mutex mutex_;
    QObject* context_;
    QThread* thread_;
};

}  // namespace OrvantaApp
