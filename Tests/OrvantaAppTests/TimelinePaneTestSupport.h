#pragma once
// The fixture of the tests that work in the timeline pane of the panel fixture's main window: the pane and its
// lanes, where a track's row is, the lanes' picture once everything they show has loaded, and a wait for the
// commands a gesture started.
#include <gtest/gtest.h>

#include <QImage>

#include <cstddef>

#include "OrvantaApp/Timeline/ClipMediaCache.h"
#include "OrvantaApp/Timeline/TimelineLanesView.h"
#include "OrvantaApp/Timeline/TimelinePanelView.h"
#include "OrvantaApp/Timeline/TimelineRows.h"
#include "PanelTestSupport.h"

namespace OrvantaAppTesting {

class TimelinePaneTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(window->findChild<OrvantaApp::TimelinePanelView*>("pane.timeline"), nullptr);
    }

    /// The window's timeline pane (looked up anew: a workspace builds its own).
    OrvantaApp::TimelinePanelView& panel() {
        return *window->findChild<OrvantaApp::TimelinePanelView*>("pane.timeline");
    }
    OrvantaApp::TimelineLanesView& lanes() { return panel().lanes(); }
    /// The viewport y of the top of the track's row.
    int rowTop(const Platform::Core::Uuid& track) {
        settle();
        const auto& rows = lanes().rows();
        std::size_t row = 0;
        while (row < rows.size() && rows[row].trackID != track) ++row;
        EXPECT_LT(row, rows.size());
        return OrvantaApp::TimelineLayout::rowTop(row);
    }
    /// Paints until every frame and sound overview the lanes show has been loaded; the last picture.
    QImage loaded() {
        EXPECT_TRUE(runEventsUntil([&] {
            lanes().grab();
            return lanes().mediaCache().pendingLoads() == 0;
        }));
        return lanes().grab().toImage();
    }
    /// Lets the lanes' tasks (the commands a gesture started) finish.
    void waitForTasks() {
        ASSERT_TRUE(runEventsUntil([&] { return lanes().tasks().running() == 0; }));
    }
};

}  // namespace OrvantaAppTesting
