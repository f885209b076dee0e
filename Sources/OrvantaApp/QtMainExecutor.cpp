#include "OrvantaApp/QtMainExecutor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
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

namespace {

// A queued job, counted from its post until it has run or is dropped unrun.
class CountedJob {
public:
    CountedJob(Platform::Core::Executor::Job job, std::shared_ptr<std::atomic<std::size_t>> queued)
        : job_(std::move(job)), queued_(std::move(queued)) {
        ++*queued_;
    }
    ~CountedJob() {
        if (job_) --*queued_;
    }
    CountedJob(const CountedJob&) = delete;
    CountedJob& operator=(const CountedJob&) = delete;

    void run() {
        auto job = std::move(job_);
        job_ = nullptr;
        --*queued_;
        job();
    }

private:
    Platform::Core::Executor::Job job_;
    std::shared_ptr<std::atomic<std::size_t>> queued_;
};

}  // namespace

void QtMainExecutor::post(Job job) {
    // Qt copies queued functors; the move-only job travels behind a shared pointer. Declared before the
    // lock so that a refused job is released after the lock is let go (its release may post again).
    auto shared = std::make_shared<CountedJob>(std::move(job), queued_);
    std::lock_guard lock(mutex_);
    if (!context_) return;
    QMetaObject::invokeMethod(
        context_, [shared] { shared->run(); }, Qt::QueuedConnection);
}

bool QtMainExecutor::drain(std::chrono::milliseconds limit) {
    QDeadlineTimer deadline(limit);
    // Each pass runs what was queued before it; a job may queue another (a hop of a task that hops again).
    while (queued_->load() > 0) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        if (queued_->load() > 0) QThread::yieldCurrentThread();
    }
    return true;
}

bool QtMainExecutor::isCurrent() const { return QThread::currentThread() == thread_; }

}  // namespace OrvantaApp
