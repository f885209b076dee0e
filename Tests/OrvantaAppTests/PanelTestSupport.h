#pragma once
// The fixture of the side-panel tests: the window fixture's main window (Edit workspace, with the media browser
// in the sidebar and the inspector shown beside the viewer) and engine harness, and small helpers to let the
// panels take in model changes and to count the commands the engine ran.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <map>
#include <memory>
#include <string>

#include "CommandBus/CommandDispatcher.h"
#include "OrvantaAPI/Facades/UndoCoordinator.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/MainWindowView.h"
#include "Platform/Core/ScopedConnection.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"
#include "WindowTestSupport.h"

namespace OrvantaAppTesting {

class PanelTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (HasFatalFailure()) return;
        if (!window->workspace().configuration().showInspector) window->workspace().toggleInspector();
        counting = engine().dispatcher().historyEvents().connect(
            [this](CommandBus::CommandDispatcher::HistoryEvent event, const CommandBus::AnyCommand& command, bool) {
                if (event == CommandBus::CommandDispatcher::HistoryEvent::executed)
                    ++executed[std::string(command->typeIdentifier())];
            });
    }
    void TearDown() override {
        counting = {};
        WindowTest::TearDown();
    }

    /// Lets the panels take in the models' changes (their refresh runs on a later turn).
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    template <class T>
    T* pane(const char* name) {
        settle();
        return window->findChild<T*>(name);
    }
    void select(const Platform::Core::Uuid& clip) {
        CoreMediaPlus::SelectionState selection;
        selection.selectedClipIDs = {clip};
        OrvantaAPI::liveTimeline(engine()).setSelection(selection);
        settle();
    }
    /// A video track holding one clip of a generated movie, selected.
    Platform::Core::Uuid selectedClip() {
        const auto clip = harness->placeVideo("clip.mov", 4, CoreMediaPlus::Rational(1, 1)).clip;
        select(clip);
        return clip;
    }
    /// Waits until the program player is rebuilt and has ended its seeks, so that a test ending now leaves no
    /// seek of the viewer waiting on a player the teardown takes away.
    void settlePlayback() {
        ASSERT_TRUE(runEventsUntil([&] { return !engine().playbackRebuildPending(); }));
        harness->seek(engine().transport().stepOrigin());
        settle();
    }
    /// Ctrl+Z in the window, waiting for the undo to end.
    void pressUndo() {
        const auto steps = engine().undoCoordinator().undoSteps().size();
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(runEventsUntil([&] { return engine().undoCoordinator().undoSteps().size() < steps; }));
        settle();
    }

    std::map<std::string, int> executed;  // commands carried out, by type
    Platform::Core::ScopedConnection counting;
};

}  // namespace OrvantaAppTesting
