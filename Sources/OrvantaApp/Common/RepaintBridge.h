#pragma once
// RepaintBridge: the one road from model changes to repaints. A view connects the engine's and the
// models' signals (or any thread's notifications) to its bridge; however many arrive in one turn of the
// event loop, the bridge calls the view's refresh hook once and then `update()` once, on the next turn.
//
// `notify()` may be called from any thread (progress and meter callbacks); the signals of the live
// models are connected with `watch` on the GUI thread. A notification that arrives after the widget is
// gone does nothing.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/Core/ScopedConnection.h"
#include "Platform/Core/Signal.h"

namespace OrvantaApp {

class RepaintBridge final : public QObject {
    Q_OBJECT
public:
    /// What a coalesced turn repaints after the hook: all of the target, or only what the hook itself
    /// asked for with `update(QRect)` (a playhead repainting its old and new strips).
    enum class Repaint { wholeTarget, byHook };

    /// Repaints `target` (a child of which the bridge becomes); `beforeRepaint`, when given, runs first on
    /// every coalesced turn (to re-read the models, lay out, adjust scroll ranges).
    explicit RepaintBridge(QWidget& target, std::function<void()> beforeRepaint = {},
                           Repaint repaint = Repaint::wholeTarget);
    ~RepaintBridge() override;

    /// Asks for one refresh and repaint on a later turn of the GUI event loop. Safe from any thread.
    void notify();
    /// A callable that does `notify()` from any thread, also after the bridge is gone (then nothing).
    std::function<void()> notifier() const;

    /// Notifies on every emission of `signal` while the bridge lives (GUI thread).
    template <class... Args>
    void watch(Platform::Core::Signal<Args...>& signal) {
        connections_.push_back(signal.connect([this](const Args&...) { notify(); }));
    }
    /// Keeps a connection the view made itself for the bridge's life.
    void keep(Platform::Core::ScopedConnection connection) { connections_.push_back(std::move(connection)); }
    /// Drops every watched connection (before watching a new set).
    void unwatchAll() { connections_.clear(); }

    /// How many coalesced refreshes have run (tests).
    int refreshCount() const { return refreshCount_; }

private:
    struct Shared;
    void flush();

    QPointer<QWidget> target_;
    std::function<void()> beforeRepaint_;
    Repaint repaint_;
    std::shared_ptr<Shared> shared_;
    std::vector<Platform::Core::ScopedConnection> connections_;
    int refreshCount_ = 0;
};

}  // namespace OrvantaApp
