#pragma once
// The main executor of the application: jobs posted from any thread run on Qt's GUI thread, one per
// event, in posting order. Installed by the App for the life of the process (and by the app tests).
#include "Platform/Core/Executor.h"

#include <memory>

class QObject;

namespace OrvantaApp {

class QtMainExecutor final : public Platform::Core::Executor {
public:
    /// Must be made on the GUI thread after the QApplication exists.
    QtMainExecutor();
    ~QtMainExecutor() override;

    void post(Job job) override;
    bool isCurrent() const override;

private:
    std::unique_ptr<QObject> context_;
};

}  // namespace OrvantaApp
