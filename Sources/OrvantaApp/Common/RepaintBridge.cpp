#include "OrvantaApp/Common/RepaintBridge.h"

#include <QMetaObject>

#include <mutex>

namespace OrvantaApp {

// What notifying threads share with the bridge: its address while it lives, and whether a refresh is
// already queued. The mutex orders a notification against the bridge's destruction; Qt drops queued
// calls to an object that has been destroyed.
struct RepaintBridge::Shared {
    std::mutex mutex;
    RepaintBridge* bridge = nullptr;
    bool pending = false;

    void notify() {
        std::lock_guard lock(mutex);
        if (!bridge || pending) return;
        pending = true;
        QMetaObject::invokeMethod(
            bridge, [b = bridge] { b->flush(); }, Qt::QueuedConnection);
    }
};

RepaintBridge::RepaintBridge(QWidget& target, std::function<void()> beforeRepaint, Repaint repaint)
    : QObject(&target),
      target_(&target),
      beforeRepaint_(std::move(beforeRepaint)),
      repaint_(repaint),
      shared_(std::make_shared<Shared>()) {
    shared_->bridge = this;
}

RepaintBridge::~RepaintBridge() {
    connections_.clear();
    std::lock_guard lock(shared_->mutex);
    shared_->bridge = nullptr;
}

void RepaintBridge::notify() { shared_->notify(); }

std::function<void()> RepaintBridge::notifier() const {
    return [weak = std::weak_ptr<Shared>(shared_)] {
        if (auto shared = weak.lock()) shared->notify();
    };
}

void RepaintBridge::flush() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->pending = false;
    }
    ++refreshCount_;
    if (beforeRepaint_) beforeRepaint_();
    if (target_ && repaint_ == Repaint::wholeTarget) target_->update();
}

}  // namespace OrvantaApp
