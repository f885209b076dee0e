#include "OrvantaApp/QtMainExecutor.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <memory>

namespace OrvantaApp {

QtMainExecutor::QtMainExecutor() : context_(std::make_unique<QObject>()) {}

QtMainExecutor::~QtMainExecutor() = default;

void QtMainExecutor::post(Job job) {
    // Qt copies queued functors; the move-only job travels behind a shared pointer. Jobs still queued
    // when the executor goes are dropped with its context object.
    auto shared = std::make_shared<Job>(std::move(job));
    QMetaObject::invokeMethod(context_.get(), [shared] { (*shared)(); }, Qt::QueuedConnection);
}

bool QtMainExecutor::isCurrent() const { return QThread::currentThread() == context_->thread(); }

}  // namespace OrvantaApp
