// Panels are built once per window and keep their state across workspaces and sidebar tabs; splitter
// sizes survive a switch and, through the settings store, the next start.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include "OrvantaApp/Deliver/DeliverView.h"
#include "OrvantaApp/Inspector/InspectorView.h"
#include "OrvantaApp/MediaBrowser/MediaBrowserView.h"
#include "OrvantaApp/WorkspaceLayout.h"
#include "OrvantaApp/WorkspaceManager.h"
#include "PanelTestSupport.h"

namespace {

using namespace OrvantaAppTesting;
using namespace OrvantaApp;

class WorkspaceLayoutTest : public PanelTest {
protected:
    // Goes through a real click on the tab bar instead of calling the layout directly. It settles
    // before returning, so callers can read visibility and sizes at once.
    void switchTo(WorkspaceType type) {
        QTest::mouseClick(window->tabBar().tab(type), Qt::LeftButton);
        settle();
    }
    // Looks the splitter up in the current window on each call. The reference dies with that
    // window, so fetch it again after the window is replaced.
    QSplitter& editSplitter(std::size_t index) { return *window->workspaceLayout().splitters(WorkspaceType::edit).at(index); }
};

TEST_F(WorkspaceLayoutTest, DeliverChoicesSurviveAVisitToTheEditWorkspace) {
    switchTo(WorkspaceType::deliver);
    auto* deliver = pane<DeliverView>("pane.deliver");
    ASSERT_NE(deliver, nullptr);
    // findText gives -1 for a missing entry, and setCurrentIndex(-1) clears the choice, so a
    // renamed codec shows up as a failed text comparison below.
    deliver->codecPicker().setCurrentIndex(deliver->codecPicker().findText("ProRes 422"));
    deliver->resolutionPicker().setCurrentIndex(deliver->resolutionPicker().findText("720p"));
    deliver->outputPath().setText("/tmp/cut.mov");
    switchTo(WorkspaceType::edit);
    // The pane is hidden, not destroyed: the same pointer is used again after the return to
    // Deliver.
    EXPECT_FALSE(deliver->isVisibleTo(window));
    switchTo(WorkspaceType::deliver);
    EXPECT_EQ(pane<DeliverView>("pane.deliver"), deliver);
    EXPECT_TRUE(deliver->isVisibleTo(window));
    EXPECT_EQ(deliver->codecPicker().currentText(), "ProRes 422");
    EXPECT_EQ(deliver->resolutionPicker().currentText(), "720p");
    EXPECT_EQ(deliver->outputPath().text(), "/tmp/cut.mov");
}

TEST_F(WorkspaceLayoutTest, SplitterSizesSurviveAWorkspaceSwitch) {
    switchTo(WorkspaceType::edit);
    auto& rows = editSplitter(0);     // the upper area above the timeline
    auto& columns = editSplitter(1);  // sidebar, viewer, inspector
    const int height = rows.sizes().at(0) + rows.sizes().at(1);
    // The two sizes add up to the measured total, so the splitter has nothing to redistribute: a
    // height of 800 becomes 550 and 250.
    rows.setSizes({height - 250, 250});
    const int width = columns.sizes().at(0) + columns.sizes().at(1) + columns.sizes().at(2);
    columns.setSizes({300, width - 600, 300});
    // Read back what the splitter accepted, since minimum sizes can alter a request; comparing
    // with the requested numbers could fail without any switch.
    const auto chosenRows = rows.sizes();
    const auto chosenColumns = columns.sizes();
    for (auto type : {WorkspaceType::color, WorkspaceType::audio, WorkspaceType::effects, WorkspaceType::deliver}) {
        SCOPED_TRACE(std::string(rawValue(type)));
        switchTo(type);
        switchTo(WorkspaceType::edit);
        EXPECT_EQ(rows.sizes(), chosenRows);
        EXPECT_EQ(columns.sizes(), chosenColumns);
    }
}

TEST_F(WorkspaceLayoutTest, SidebarTabsAndWorkspacesKeepTheSamePanels) {
    auto* media = pane<MediaBrowserView>("pane.mediaBrowser");
    auto* inspector = pane<InspectorView>("pane.inspector");
    ASSERT_NE(media, nullptr);
    ASSERT_NE(inspector, nullptr);
    window->setSidebarTab(SidebarTab::effects);
    window->setSidebarTab(SidebarTab::media);
    for (auto type : allWorkspaceTypes) switchTo(type);
    switchTo(WorkspaceType::edit);
    EXPECT_EQ(pane<MediaBrowserView>("pane.mediaBrowser"), media);
    // findChildren searches the whole tree and includes hidden widgets, so a duplicate panel is
    // caught even when the pointer check above passes.
    EXPECT_EQ(window->findChildren<MediaBrowserView*>().size(), 1);
    EXPECT_EQ(window->findChildren<InspectorView*>().size(), 1);
    EXPECT_EQ(window->findChildren<DeliverView*>().size(), 1);
}

TEST_F(WorkspaceLayoutTest, TheLayoutIsKeptAcrossStarts) {
    auto& rows = editSplitter(0);
    const int height = rows.sizes().at(0) + rows.sizes().at(1);
    rows.setSizes({height - 260, 260});
    const auto chosen = rows.sizes();
    // The harness goes before the window, as in TearDown, whose later reset of the empty pointer
    // does nothing.
    harness.reset();
    window->close();
    delete window;
    // The App lives on and only the window is new. The old pointer and the rows reference are
    // dangling here, hence the fresh lookup below.
    window = &app->openMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    settle();
    EXPECT_EQ(editSplitter(0).sizes(), chosen);

    // Damaged layout data is ignored.
    WorkspaceLayout layout([](WorkspaceLayout::Panel) { return new QWidget; });
    // The explicit length is needed because the data starts with a zero byte; without it
    // QByteArray would stop there and be empty.
    layout.restoreState(QByteArray("\x00\x00\x00\x01\xff\xff\xff\xff", 8));
    layout.install(WorkspaceType::edit, WorkspaceConfiguration::forWorkspace(WorkspaceType::edit));
    EXPECT_EQ(layout.splitters(WorkspaceType::edit).size(), 2u);
}

}  // namespace
