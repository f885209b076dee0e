#pragma once
// MainWindowView: one main window. It stacks the workspace tab bar above the layout of the current
// workspace and owns what belongs to one window: its WorkspaceManager, the selected EditingTool, the
// sidebar's browser choice and its KeyboardEventHandler. The toolbar holds Toggle Sidebar, Detach Panels
// and Toggle Inspector; dropped media files are imported; outcomes of Save, Undo, Redo and imports are
// shown in the status bar, and so are a playback update that failed and every refusal a panel meets
// (UserNotices). Panels are built once and keep their state across workspaces (WorkspaceLayout); one detached
// into a window of its own is left out of the layout until that window closes (DetachedPanels). The title
// shows the project's name, marked "•" while the work has unsaved changes; closing the last main window with
// unsaved changes asks whether to save them first.
#include <QMainWindow>

#include <memory>
#include <string>
#include <vector>

#include "OrvantaApp/AppContext.h"
#include "OrvantaApp/DetachedPanels.h"
#include "OrvantaApp/WorkspaceLayout.h"
#include "OrvantaApp/WorkspaceManager.h"
#include "Platform/Core/ScopedConnection.h"

class QButtonGroup;
class QStackedWidget;
class QToolButton;
class QUrl;
class QVBoxLayout;

namespace OrvantaApp {

class AppMenuCommands;
class KeyboardEventHandler;

/// The five workspace tabs; each switches the window's workspace.
class WorkspaceTabBar final : public QWidget {
    Q_OBJECT
public:
    WorkspaceTabBar(WorkspaceManager& workspace, QWidget* parent = nullptr);
    QToolButton* tab(WorkspaceType type) const;

private:
    void refresh();
    WorkspaceManager& workspace_;
    std::vector<QToolButton*> tabs_;
};

class MainWindowView final : public QMainWindow {
    Q_OBJECT
public:
    MainWindowView(AppContext& context, QWidget* parent = nullptr);
    ~MainWindowView() override;

    WorkspaceManager& workspace() { return *workspace_; }
    WorkspaceLayout& workspaceLayout() { return *layout_; }
    EditingTool selectedTool() const { return selectedTool_; }
    void setSelectedTool(EditingTool tool);
    SidebarTab sidebarTab() const { return sidebarTab_; }
    void setSidebarTab(SidebarTab tab);
    AppMenuCommands& menus() { return *menus_; }
    WorkspaceTabBar& tabBar() { return *tabBar_; }
    KeyboardEventHandler& keyboardHandler() { return *keyboardHandler_; }
    /// Shows an operation's outcome in the status bar (failures stay until the next message).
    void showOutcome(bool ok, const std::string& message);
    /// The user has decided about the work (Quit): the window closes without asking again.
    void approveClose() { closeApproved_ = true; }

    /// Imports the dropped files whose extension is a supported media extension, in drop order.
    void importDroppedFiles(const QList<QUrl>& urls);
    static bool isSupportedMediaFile(const QString& path);

Q_SIGNALS:
    void selectedToolChanged(OrvantaApp::EditingTool tool);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void refreshTitle();
    bool isLastMainWindow() const;
    void installWorkspace();
    bool isDetached(DetachedPanels::Panel panel) const;
    QWidget* makePanel(WorkspaceLayout::Panel which);
    QWidget* sidebarPanel();
    void showSidebarTab();
    QWidget* viewerRegion();
    QWidget* timelineRegion();

    AppContext& context_;
    WorkspaceManager* workspace_;
    EditingTool selectedTool_ = EditingTool::selection;
    SidebarTab sidebarTab_ = SidebarTab::media;
    KeyboardEventHandler* keyboardHandler_;
    AppMenuCommands* menus_;
    WorkspaceTabBar* tabBar_;
    WorkspaceLayout* layout_ = nullptr;
    QStackedWidget* sidebarBrowsers_ = nullptr;
    std::vector<QToolButton*> sidebarSegments_;
    bool workspaceChangePending_ = false;
    Platform::Core::ScopedConnection rebuildFailureConnection_;
    Platform::Core::ScopedConnection documentConnection_;
    bool closeApproved_ = false;
};

}  // namespace OrvantaApp
