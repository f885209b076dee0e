// The shared pieces of the panels: GUI tasks, the repaint bridge, the icon registry and the engine harness.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <atomic>
#include <thread>
#include <vector>

#include "AppTestSupport.h"
#include "EngineHarness.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Common/GuiTask.h"
#include "OrvantaApp/Common/Icons.h"
#include "OrvantaApp/Common/RepaintBridge.h"
#include "Platform/Core/ThreadPool.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"

using namespace OrvantaApp;
using CoreMediaPlus::Rational;
using OrvantaAppTesting::EngineHarness;
using OrvantaAppTesting::runEventsUntil;

namespace {

// Work that finishes on a worker thread, as engine work does.
Platform::Core::Task<int> onWorker(Platform::Core::ThreadPool& pool, int value) {
    // From here the body runs on a pool thread, so the result is produced away from the GUI
    // thread.
    co_await Platform::Core::resumeOn(pool);
    co_return value * 2;
}

// Writes its two outputs only after the awaited work has come back, so an empty `seen` means the
// rest of the body was dropped. The pool and both outputs are borrowed by reference and must
// outlive the task.
Platform::Core::Task<> record(GuiTaskToken token, Platform::Core::ThreadPool& pool, std::vector<int>& seen,
                              std::thread::id& resumedOn) {
    const int doubled = co_await onGui(token, onWorker(pool, 21));
    resumedOn = std::this_thread::get_id();
    seen.push_back(doubled);
}

// Work that counts its starts in what its caller lent it, as a view lends its members.
Platform::Core::Task<int> countingStarts(Platform::Core::ThreadPool& pool, int& starts) {
    // Counted ahead of the first suspension, so even a start whose result is later dropped would
    // show up in the count.
    ++starts;
    co_await Platform::Core::resumeOn(pool);
    co_return 1;
}

Platform::Core::Task<> failing(GuiTaskToken token, Platform::Core::ThreadPool& pool, bool& caught) {
    try {
        // The throw happens on a pool thread while the handler sits on the other side of onGui, so
        // `caught` turns true only if the exception is carried across.
        co_await onGui(token, [](Platform::Core::ThreadPool& p) -> Platform::Core::Task<> {
            co_await Platform::Core::resumeOn(p);
            throw std::runtime_error("refused");
        }(pool));
    } catch (const std::runtime_error&) {
        caught = true;
    }
}

}  // namespace

TEST(GuiTask, ResumesOnTheGuiThreadWithTheResult) {
    EngineHarness harness;  // installs the GUI thread as the main executor when nothing has
    Platform::Core::ThreadPool pool(1);
    GuiTaskScope scope;
    std::vector<int> seen;
    std::thread::id resumedOn;
    scope.start(record(scope.token(), pool, seen, resumedOn));
    // The body needs the GUI thread to resume, so the test has to keep events running here;
    // blocking on the count would never end.
    ASSERT_TRUE(runEventsUntil([&] { return scope.running() == 0; }));
    EXPECT_EQ(seen, std::vector<int>{42});
    EXPECT_EQ(resumedOn, std::this_thread::get_id());

    bool caught = false;
    scope.start(failing(scope.token(), pool, caught));
    ASSERT_TRUE(runEventsUntil([&] { return scope.running() == 0; }));
    EXPECT_TRUE(caught) << "the work's exception reaches the body on the GUI thread";
}

TEST(GuiTask, ACancelledScopeDropsTheResultAndTheRestOfTheBody) {
    EngineHarness harness;
    Platform::Core::ThreadPool pool(1);
    std::vector<int> seen;
    std::thread::id resumedOn;
    auto running = std::make_shared<GuiTaskScope>();
    running->start(record(running->token(), pool, seen, resumedOn));
    const auto counter = [&] { return running->running(); };
    running->cancel();  // before the work comes back
    // A cancelled task still has to leave the running count. Waiting for that keeps the pool and
    // the borrowed locals alive until the task has let go of them.
    ASSERT_TRUE(runEventsUntil([&] { return counter() == 0; }));
    EXPECT_TRUE(seen.empty());

    // Work whose view went before its task ran is never started: what it was lent is gone.
    int starts = 0;
    // The lambda takes everything as parameters and captures nothing. A coroutine's parameters are
    // kept in its frame, but captures live in the closure object, which is destroyed at the end of
    // this statement, before the body runs.
    running->start([](GuiTaskToken token, Platform::Core::ThreadPool& p, int& count) -> Platform::Core::Task<> {
        co_await onGui(token, countingStarts(p, count));
    }(running->token(), pool, starts));
    // No events are processed between the start and this cancel, so the body has not yet reached
    // countingStarts.
    running->cancel();
    ASSERT_TRUE(runEventsUntil([&] { return counter() == 0; }));
    EXPECT_EQ(starts, 0);

    // A task started after the cancel gets a fresh token and runs.
    running->start(record(running->token(), pool, seen, resumedOn));
    ASSERT_TRUE(runEventsUntil([&] { return counter() == 0; }));
    // 21 doubled, once. A second 42 would mean that the result dropped by the first cancel had
    // arrived after all.
    EXPECT_EQ(seen, std::vector<int>{42});
}

TEST(RepaintBridge, CoalescesNotificationsOfOneTurnFromAnyThread) {
    EngineHarness harness;
    QWidget widget;
    int refreshes = 0;
    auto* bridge = new RepaintBridge(widget, [&] { ++refreshes; });
    Platform::Core::Signal<int> modelChanged;
    bridge->watch(modelChanged);
    // These 50 emissions and the 4 × 100 calls from the threads below make 450 notifications,
    // which must end in a single refresh.
    for (int i = 0; i < 50; ++i) modelChanged.emit(i);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread holds its own copy of the notifier and never touches the bridge pointer
        // itself.
        threads.emplace_back([notify = bridge->notifier()] {
            for (int i = 0; i < 100; ++i) notify();
        });
    }
    // Joining first puts all the notifications ahead of the next event turn, so the count of one
    // does not depend on how the threads were scheduled.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(refreshes, 0) << "nothing happens inside the turn that notified";
    ASSERT_TRUE(runEventsUntil([&] { return refreshes > 0; }));
    // One more turn gives a surplus refresh the chance to run before the count is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(bridge->refreshCount(), 1);

    // A refresh must leave the bridge ready for the next notification; if its pending mark stayed
    // set, this wait would time out.
    modelChanged.emit(1);
    ASSERT_TRUE(runEventsUntil([&] { return refreshes == 2; }));

    // After the widget (and its bridge) is gone, notifications from anywhere do nothing.
    auto late = bridge->notifier();
    modelChanged.emit(2);  // queued for the bridge, which is destroyed before it runs
    delete bridge;
    // This notifier was taken while the bridge lived and is called after its deletion, so it must
    // notice by itself that the bridge is gone. The count staying at 2 also covers the refresh
    // that was queued before the delete.
    late();
    modelChanged.emit(3);
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 2);
}

TEST(Icons, EverySymbolDrawsSomethingAndUnknownNamesNothing) {
    EngineHarness harness;
    const auto names = Icons::names();
    for (const char* needed :
         {"film", "video", "speaker.wave.2", "captions.bubble", "speaker.slash.fill", "lock.fill",
          "minus.magnifyingglass", "plus.magnifyingglass", "arrow.up.left.and.arrow.down.right", "scissors",
          "trim.edit.point", "magnet", "plus.rectangle.on.rectangle", "diamond.fill"}) {
        EXPECT_TRUE(Icons::contains(needed)) << needed;
    }
    for (const auto name : names) {
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has uninitialised pixels. Clearing it to transparent makes every pixel with
        // alpha above zero one that the symbol painted.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        ASSERT_TRUE(Icons::paintSymbol(painter, name, QRectF(0, 0, 32, 32), Qt::red));
        // Painting has to be finished before the pixels are read back.
        painter.end();
        int inked = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) inked += qAlpha(image.pixel(x, y)) > 0;
        // More than 12 of the 32 × 32 = 1024 pixels must be touched, so a stray dot does not pass
        // for a symbol.
        EXPECT_GT(inked, 12) << std::string(name);
        EXPECT_FALSE(Icons::icon(name).pixmap(16, 16).isNull()) << std::string(name);
    }
    EXPECT_TRUE(Icons::icon("no.such.symbol").isNull());
    QImage image(8, 8, QImage::Format_ARGB32);
    QPainter painter(&image);
    // Only the return value matters here; the image is not read, so it is not cleared first.
    EXPECT_FALSE(Icons::paintSymbol(painter, "no.such.symbol", QRectF(0, 0, 8, 8), Qt::red));
}

TEST(EngineHarness, ImportsGeneratedMediaIntoTheRealEngine) {
    EngineHarness harness;
    const auto asset = harness.importVideo("clip.mov", 1.0);
    EXPECT_EQ(asset.name, "clip");
    // One second at 24 frames per second is exactly 24 frames, so the duration can be compared as
    // a fraction without tolerance.
    EXPECT_EQ(asset.duration, Rational(1, 1));
    ASSERT_TRUE(harness.engine().importedAsset(asset.id));
    const auto track = harness.addTrack(CoreMediaPlus::TrackType::video);
    harness.addClip(track, Rational(2, 1), asset.duration, asset.id);
    // The clip starts at 2 s and lasts 1 s, so the timeline ends at 3 s. The seek to 5/2 below
    // then lands inside the clip.
    EXPECT_EQ(harness.timeline().duration(), Rational(3, 1));
    harness.seek(Rational(5, 2));
    EXPECT_EQ(harness.engine().transport().currentTime(), Rational(5, 2));
}
