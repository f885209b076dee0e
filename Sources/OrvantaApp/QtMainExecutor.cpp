#include "OrvantaApp/QtMainExecutor.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <memory>
#include <utility>

namespace OrvantaApp {

QtMainExecutor::QtMainExecutor() : context_(new QObject), thread_(QThread::currentThread()) {}

QtMainExecutor::~QtMainExecutor() {
    QObject* context = nullptr;
    {
        std::lock_guard lock(mutex_);
        context = std::exchange(context_, nullptr);
    }
    // Jobs still queued are dropped with the context object; a post made while they are released finds
    // no context and is dropped too.
    delete context;
}

void QtMainExecutor::post(Job job) {
    // Qt copies queued functors; the move-only job travels behind a shared pointer. Declared before the
    // lock so that a refused job is released after the lock is let go (its release may post again).
    auto shared = std::make_shared<Job>(std::move(job));
    std::lock_guard lock(mutex_);
    if (!context_) return;
    QMetaObject::invokeMethod(
        context_, [shared] { (*shared)(); }, Qt::QueuedConnection);
}

bool QtMainExecutor::isCurrent() const { return QThread::currentThread() == thread_; }

}  // namespace OrvantaApp
