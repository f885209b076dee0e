/*
 * Builds one main window and routes events between its parts. The constructor makes the key
 * handler, menus, toolbar, tab bar and layout, connects them, and only then installs the first row
 * of panels. A workspace switch goes to the WorkspaceManager, whose signals come back here to pick
 * the sidebar tab and install the new row. The editing tool takes a similar round trip through
 * setSelectedTool() and its signal. Key handling lasts from show to hide, and closing may wait for
 * an answer about unsaved work.
 */
#include "OrvantaApp/MainWindowView.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QButtonGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QSettings>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/AppMenuCommands.h"
#include "OrvantaApp/Common/ProjectFormatLabel.h"
#include "OrvantaApp/Common/Utf8Text.h"
#include "OrvantaApp/Deliver/DeliverView.h"
#include "OrvantaApp/EffectsBrowser/EffectsBrowserView.h"
#include "OrvantaApp/EngineServices.h"
#include "OrvantaApp/Inspector/InspectorView.h"
#include "OrvantaApp/KeyboardEventHandler.h"
#include "OrvantaApp/KeyboardShortcutManager.h"
#include "OrvantaApp/LiquidGlass.h"
#include "OrvantaApp/MenuShortcuts.h"
#include "OrvantaApp/MediaBrowser/MediaAssetTransfer.h"
#include "OrvantaApp/MediaBrowser/MediaBrowserView.h"
#include "OrvantaApp/Mixer/AudioMixerView.h"
#include "OrvantaApp/Color/ColorGradingView.h"
#include "OrvantaApp/Common/Icons.h"
#include "OrvantaApp/Common/UserNotices.h"
#include "OrvantaApp/NodeEditor/NodeEditorView.h"
#include "OrvantaApp/Timeline/TimelinePanelView.h"
#include "OrvantaApp/Scopes/ScopeView.h"
#include "OrvantaApp/Timeline/ToolbarView.h"
#include "OrvantaApp/Viewer/TransportBarView.h"
#include "OrvantaApp/Viewer/ViewerView.h"
#include "OrvantaApp/WorkspaceLayout.h"
#include "ProjectModel/Project.h"

namespace OrvantaApp {

namespace {

const char* workspaceIcon(WorkspaceType type) {
    switch (type) {
    case WorkspaceType::edit:
        return "film";
    case WorkspaceType::color:
        return "paintpalette";
    case WorkspaceType::audio:
        return "waveform";
    case WorkspaceType::effects:
        return "sparkles";
    case WorkspaceType::deliver:
        return "square.and.arrow.up";
    }
    // Reached only by a value outside the cases above, so a workspace added without a case gets
    // the film icon.
    return "film";
}

// Returns the same pane so that a new panel can be wrapped in the call. A minimum of 0 leaves the
// pane's own minimum alone, while both maximums are written on each call. For colour grading, 0,
// QWIDGETSIZE_MAX, 150, 300 leaves the width free and holds the height between 150 and 300.
QWidget* bounded(QWidget* pane, int minWidth, int maxWidth, int minHeight = 0, int maxHeight = QWIDGETSIZE_MAX) {
    if (minWidth > 0) pane->setMinimumWidth(minWidth);
    pane->setMaximumWidth(maxWidth);
    if (minHeight > 0) pane->setMinimumHeight(minHeight);
    pane->setMaximumHeight(maxHeight);
    return pane;
}

// The constructor reads this key and the destructor writes it; renaming it loses the sizes users
// have saved.
constexpr const char* layoutKey = "mainWindow/workspaceLayout";

}  // namespace

// The tabs are stored in the order of allWorkspaceTypes, which tab() depends on. The object name
// is set before the styling at the end because the style sheet uses it as its selector.
WorkspaceTabBar::WorkspaceTabBar(WorkspaceManager& workspace, QWidget* parent)
    : QWidget(parent), workspace_(workspace) {
    setObjectName("workspaceTabBar");
    setAccessibleName("Workspace tabs");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (auto type : allWorkspaceTypes) {
        auto* tab = new QToolButton(this);
        const auto name = qs(rawValue(type));
        const auto n = QString::number(position(type));
        tab->setObjectName("tab." + name);
        tab->setText(name);
        tab->setIcon(appIcon(workspaceIcon(type)));
        tab->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        tab->setCheckable(true);
        tab->setToolTip(name + " (Shift+" + n + ")");
        tab->setAccessibleName(name + " workspace");
        tab->setAccessibleDescription("Switch to the " + name + " workspace. Shortcut: Shift+" + n);
        LiquidGlass::button(*tab);
        connect(tab, &QToolButton::clicked, this, [this, type] {
            workspace_.switchTo(type);
            // A click toggles a checkable button, so clicking the current tab would leave it
            // unchecked. Refreshing here restores the mark whether or not the switch signalled a
            // change.
            refresh();
        });
        layout->addWidget(tab);
        tabs_.push_back(tab);
    }
    LiquidGlass::tabBar(*this);
    connect(&workspace_, &WorkspaceManager::currentWorkspaceChanged, this, [this] { refresh(); });
    refresh();
}

// Uses the enumerator's value as the index, so the values must count from 0 in the order of
// allWorkspaceTypes.
QToolButton* WorkspaceTabBar::tab(WorkspaceType type) const { return tabs_[static_cast<std::size_t>(type)]; }

// Sets all the tabs from the manager's current workspace, so exactly the matching one is checked
// and bold. setChecked() does not emit clicked, so this cannot start another switch.
void WorkspaceTabBar::refresh() {
    for (auto type : allWorkspaceTypes) {
        auto* button = tab(type);
        const bool current = type == workspace_.currentWorkspace();
        button->setChecked(current);
        auto font = button->font();
        font.setBold(current);
        button->setFont(font);
    }
}

// The shortcut manager in the context must be set, since it is dereferenced at once; the settings
// and the detached panels are optional and are tested before use.
MainWindowView::MainWindowView(AppContext& context, QWidget* parent)
    : QMainWindow(parent),
      context_(context),
      workspace_(new WorkspaceManager(this)),
      keyboardHandler_(new KeyboardEventHandler(*this, *context.shortcuts, this)) {
    setObjectName("mainWindow");
    refreshTitle();
    // The callback uses this window, so the connection is kept in a member instead of being
    // dropped.
    documentConnection_ = EngineServices::observeDocument(*context_.engine, [this] { refreshTitle(); });
    setMinimumSize(1200, 700);
    setAcceptDrops(true);

    // Imports, undo and redo report when their work has run, which may be after this window is gone.
    menus_ = new AppMenuCommands(context_, *this, *workspace_,
                                 [self = QPointer<MainWindowView>(this)](bool ok, const std::string& message) {
                                     if (self) self->showOutcome(ok, message);
                                 });

    auto* toolbar = addToolBar("Window");
    toolbar->setObjectName("windowToolbar");
    toolbar->setMovable(false);
    auto* sidebarToggle = toolbar->addAction(appIcon("sidebar.left"), "Toggle Sidebar");
    connect(sidebarToggle, &QAction::triggered, this, [this] { workspace_->toggleSidebar(); });
    sidebarToggle->setObjectName("toggleSidebar");
    sidebarToggle->setStatusTip("Shows or hides the media and effects browser panel");
    // The empty expanding widget takes the free width and pushes the detach button and the
    // inspector toggle to the far end of the toolbar.
    auto* spacer = new QWidget(toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    auto* detach = new QToolButton(toolbar);
    detach->setObjectName("detachPanels");
    detach->setIcon(appIcon("uiwindow.split.2x1"));
    detach->setText("Detach Panels");
    detach->setToolTip("Detach Panels");
    detach->setStatusTip("Open panels in separate windows");
    detach->setPopupMode(QToolButton::InstantPopup);
    auto* detachMenu = new QMenu(detach);
    // The action keeps the id as a bare pointer, so pass a string literal or text that outlives
    // the menu.
    const auto addOpener = [this, detachMenu](const char* title, const char* id) {
        auto* item = detachMenu->addAction(title);
        connect(item, &QAction::triggered, this, [this, id] { context_.openWindow(id); });
    };
    addOpener("Detach Inspector", "detached-inspector");
    addOpener("Detach Browser", "detached-browser");
    addOpener("Detach Scopes", "detached-scopes");
    detachMenu->addSeparator();
    addOpener("Multicam Viewer", "detached-multicam");
    detach->setMenu(detachMenu);
    toolbar->addWidget(detach);
    auto* inspectorToggle = toolbar->addAction(appIcon("sidebar.right"), "Toggle Inspector");
    connect(inspectorToggle, &QAction::triggered, this, [this] { workspace_->toggleInspector(); });
    inspectorToggle->setObjectName("toggleInspector");
    inspectorToggle->setStatusTip("Shows or hides the clip properties inspector");
    // The key handler leaves these two keys to the window: the toolbar's buttons carry them.
    auto* toolbarShortcuts = new MenuShortcuts(*context_.shortcuts, this);
    toolbarShortcuts->bind(sidebarToggle, ActionID::toggleSidebar);
    toolbarShortcuts->bind(inspectorToggle, ActionID::toggleInspector);

    auto* central = new QWidget(this);
    auto* stack = new QVBoxLayout(central);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    tabBar_ = new WorkspaceTabBar(*workspace_, central);
    stack->addWidget(tabBar_);
    // The layout asks for panels through this callback. makePanel() reads context_ and
    // selectedTool_, so both must be ready before the first request.
    layout_ = new WorkspaceLayout([this](WorkspaceLayout::Panel which) { return makePanel(which); }, central);
    stack->addWidget(layout_, 1);
    setCentralWidget(central);
    statusBar()->showMessage("Ready");
    statusBar()->addPermanentWidget(new ProjectFormatLabel(context_.engine, statusBar()));
    // The notices object is shared, so a refusal appears in each main window that is open, not
    // just the one where it arose.
    connect(&UserNotices::shared(), &UserNotices::refused, this,
            [this](const QString& message) { showOutcome(false, message.toStdString()); });
    if (context_.engine)
        rebuildFailureConnection_ = context_.engine->playbackRebuildFailed().connect(
            [this](const std::string& message) { showOutcome(false, message); });

    // A change of workspace is announced before its row is installed: the sidebar takes the new row's
    // tab when the row arrives. Re-entering the current workspace keeps the sidebar as the user left it.
    connect(workspace_, &WorkspaceManager::currentWorkspaceChanged, this, [this] { workspaceChangePending_ = true; });
    connect(workspace_, &WorkspaceManager::configurationChanged, this, [this] {
        // The flag is set by the workspace announcement and used up here. A configuration change
        // without a preceding switch therefore reinstalls the row but leaves the sidebar tab
        // alone.
        if (workspaceChangePending_) {
            workspaceChangePending_ = false;
            sidebarTab_ = workspace_->configuration().sidebarTab;
            showSidebarTab();
        }
        installWorkspace();
    });
    if (context_.detachedPanels)
        connect(context_.detachedPanels, &DetachedPanels::changed, this, [this] {
            // Both calls are needed: a detached browser changes the page inside the sidebar, while
            // a detached inspector or scopes panel changes which panels the row holds.
            showSidebarTab();
            installWorkspace();
        });
    // With nothing saved yet, the layout receives an empty byte array.
    if (context_.settings) layout_->restoreState(context_.settings->value(layoutKey).toByteArray());
    // The connections above react only to later changes, so the first row has to be installed
    // directly.
    installWorkspace();
}

// Without a DetachedPanels object nothing counts as detached, and the panels stay in the window.
bool MainWindowView::isDetached(DetachedPanels::Panel panel) const {
    return context_.detachedPanels && context_.detachedPanels->isDetached(panel);
}

// The child objects are deleted after this body, by the base classes, so the layout and the key
// handler can still be used here. All main windows write the same key, so the last one destroyed
// decides the saved sizes.
MainWindowView::~MainWindowView() {
    // The splitter sizes are the next start's.
    if (context_.settings) context_.settings->setValue(layoutKey, layout_->saveState());
    // Once this destructor has finished, hiding no longer reaches the hideEvent() override, so the
    // handler is removed here as well. After an ordinary close this is a second call.
    keyboardHandler_->uninstall();
}

// The early return ends the round trip: a choice in the toolbar comes here, the signal goes back
// to the toolbar, and an echo of the same tool stops. The field is set before the signal, so
// listeners that ask selectedTool() get the new tool.
void MainWindowView::setSelectedTool(EditingTool tool) {
    if (tool == selectedTool_) return;
    selectedTool_ = tool;
    Q_EMIT selectedToolChanged(tool);
}

void MainWindowView::setSidebarTab(SidebarTab tab) {
    if (tab == sidebarTab_) return;
    sidebarTab_ = tab;
    showSidebarTab();
}

void MainWindowView::showOutcome(bool ok, const std::string& message) {
    // A success clears after 5 seconds; a timeout of 0 makes Qt keep the text until it is
    // replaced.
    statusBar()->showMessage(QString::fromStdString(message), ok ? 5000 : 0);
}

// Qt also sends a show event when a minimised window is restored, so the installation and the
// appearance callback can run more than once for one window.
void MainWindowView::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    keyboardHandler_->install(
        context_.engine, [this](EditingTool tool) { setSelectedTool(tool); },
        [this](WorkspaceType type) { workspace_->switchTo(type); },
        [this](bool ok, const std::string& message) { showOutcome(ok, message); });
    if (context_.onMainWindowAppear) context_.onMainWindowAppear();
}

// The project's name, marked while the work differs from its project file.
void MainWindowView::refreshTitle() {
    auto& engine = *context_.engine;
    const bool modified = EngineServices::isModified(engine);
    // A project named Demo reads "Demo — Orvanta" when unchanged and "Demo • — Orvanta" when
    // modified.
    setWindowTitle(QString::fromStdString(EngineServices::projectName(engine)) + (modified ? " •" : "") + " — Orvanta");
}

// Hidden windows do not count, so a main window that was closed but not yet deleted does not stop
// this one from being the last.
bool MainWindowView::isLastMainWindow() const {
    for (auto* widget : QApplication::topLevelWidgets()) {
        if (widget != this && qobject_cast<MainWindowView*>(widget) && widget->isVisible()) return false;
    }
    return true;
}

// Closing the last main window leaves the work: unsaved changes are offered for saving first. Another main
// window still shows the same work, so closing one of several loses nothing.
void MainWindowView::closeEvent(QCloseEvent* event) {
    // One of three conditions is enough to close at once: the user has already decided, another
    // main window is visible, or nothing is unsaved.
    if (closeApproved_ || !isLastMainWindow() || !EngineServices::isModified(*context_.engine)) {
        QMainWindow::closeEvent(event);
        return;
    }
    // The window must stay open while the question is pending, because the answer comes through a
    // callback. If the callback never runs, the window just remains, and the next attempt to close
    // asks again.
    event->ignore();
    menus_->whenWorkIsSafe([self = QPointer<MainWindowView>(this)] {
        if (!self) return;
        // Makes the second closeEvent() take the direct path above; without it the repeated close
        // could ask the same question again.
        self->closeApproved_ = true;
        // Not from inside this close event: the close runs again on the next turn.
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (self) self->close();
            },
            Qt::QueuedConnection);
    });
}

// Counterpart of showEvent(): the key handler is installed only while the window is shown.
void MainWindowView::hideEvent(QHideEvent* event) {
    keyboardHandler_->uninstall();
    QMainWindow::hideEvent(event);
}

// The file must exist and be a regular file, so a folder named "clip.mov" is refused although its
// extension fits.
bool MainWindowView::isSupportedMediaFile(const QString& path) {
    return QFileInfo(path).isFile() && hasSupportedMediaExtension(path.toStdString());
}

void MainWindowView::importDroppedFiles(const QList<QUrl>& urls) {
    std::vector<std::filesystem::path> files;
    for (const auto& url : urls) {
        if (url.isLocalFile() && isSupportedMediaFile(url.toLocalFile()))
            files.emplace_back(url.toLocalFile().toStdString());
    }
    if (files.empty()) {
        showOutcome(false, "Nothing imported: the drop holds no supported media file");
        return;
    }
    EngineServices::importMedia(*context_.engine, std::move(files),
                                [this](bool ok, const std::string& message) { showOutcome(ok, message); });
}

void MainWindowView::dragEnterEvent(QDragEnterEvent* event) {
    // During the drag only the presence of URLs is tested, so web links and unsupported files are
    // accepted too. They are sorted out at the drop, where the status bar can say why nothing came
    // in.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindowView::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    importDroppedFiles(event->mimeData()->urls());
}

// Builds the row of tab buttons above a stack of three pages. The members filled here are what
// showSidebarTab() works on, so it has nothing to act on until this has run.
QWidget* MainWindowView::sidebarPanel() {
    auto* panel = new QWidget;
    panel->setObjectName("pane.sidebar");
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* picker = new QWidget(panel);
    auto* row = new QHBoxLayout(picker);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(0);
    for (auto tab : allSidebarTabs) {
        auto* segment = new QToolButton(picker);
        segment->setObjectName(QString("sidebarTab.") + qs(rawValue(tab)));
        segment->setIcon(appIcon(tab == SidebarTab::media ? "photo.on.rectangle" : "sparkles"));
        segment->setToolTip(qs(rawValue(tab)));
        segment->setCheckable(true);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(segment, &QToolButton::clicked, this, [this, tab] { setSidebarTab(tab); });
        row->addWidget(segment);
        // Stored in the order of allSidebarTabs; showSidebarTab() pairs button and tab by index.
        sidebarSegments_.push_back(segment);
    }
    layout->addWidget(picker);
    // Both browsers are built once; the tab shows one of them, so each keeps its state.
    sidebarBrowsers_ = new QStackedWidget(panel);
    // The order of the addWidget calls fixes the page numbers that showSidebarTab() uses: 0 for
    // media, 1 for effects, 2 for the notice that the media browser is detached.
    sidebarBrowsers_->addWidget(new MediaBrowserView(context_.engine));
    sidebarBrowsers_->addWidget(new EffectsBrowserView(context_.engine));
    auto* away = new QLabel("The media browser is in a window of its own.", sidebarBrowsers_);
    away->setObjectName("mediaBrowserDetached");
    away->setAlignment(Qt::AlignCenter);
    away->setWordWrap(true);
    away->setMargin(12);
    sidebarBrowsers_->addWidget(away);
    layout->addWidget(sidebarBrowsers_, 1);
    // The tab may have been chosen before this panel existed, so the new widgets catch up with it
    // here.
    showSidebarTab();
    return bounded(panel, 200, 400);
}

void MainWindowView::showSidebarTab() {
    // A tab can be set before the layout has asked for the sidebar; the choice then stays in
    // sidebarTab_ until sidebarPanel() applies it.
    if (!sidebarBrowsers_) return;
    // Detaching the browser replaces only the media page. With the effects tab chosen, page 1
    // stays in view, and the notice on page 2 appears once the user turns to media.
    const int media = isDetached(DetachedPanels::Panel::browser) ? 2 : 0;
    sidebarBrowsers_->setCurrentIndex(sidebarTab_ == SidebarTab::effects ? 1 : media);
    for (std::size_t i = 0; i < sidebarSegments_.size(); ++i)
        sidebarSegments_[i]->setChecked(allSidebarTabs[i] == sidebarTab_);
}

// The transport bar keeps its 44 pixels, and the viewer, with the only stretch factor, takes the
// remaining height.
QWidget* MainWindowView::viewerRegion() {
    auto* region = new QWidget;
    region->setObjectName("region.viewer");
    auto* layout = new QVBoxLayout(region);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* viewer = new ViewerView(context_.engine, region);
    viewer->setMinimumWidth(320);
    layout->addWidget(viewer, 1);
    auto* transport = new TransportBarView(context_.engine, region);
    transport->setFixedHeight(44);
    layout->addWidget(transport);
    return region;
}

// Both children start with the current tool and then follow selectedToolChanged. The toolbar never
// addresses the timeline directly; its choice passes through setSelectedTool(), so a tool chosen
// by key reaches both in the same way. Each child is the context of its own connection, which ends
// when that child is destroyed.
QWidget* MainWindowView::timelineRegion() {
    auto* region = new QWidget;
    region->setObjectName("region.timeline");
    auto* layout = new QVBoxLayout(region);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* toolbar = new ToolbarView(context_.engine, selectedTool_, region);
    layout->addWidget(toolbar);
    auto* timeline = new TimelinePanelView(context_.engine, selectedTool_, region);
    layout->addWidget(timeline, 1);
    connect(toolbar, &ToolbarView::toolChosen, this, [this](EditingTool tool) { setSelectedTool(tool); });
    connect(this, &MainWindowView::selectedToolChanged, toolbar,
            [toolbar](EditingTool tool) { toolbar->setTool(tool); });
    connect(this, &MainWindowView::selectedToolChanged, timeline,
            [timeline](EditingTool tool) { timeline->setTool(tool); });
    region->setMinimumHeight(200);
    return region;
}

// Makes a new panel on each call and keeps no record of it, so reusing panels is up to the caller.
// The sidebar, viewer and timeline come back without a parent, and the caller has to place them.
QWidget* MainWindowView::makePanel(WorkspaceLayout::Panel which) {
    using P = WorkspaceLayout::Panel;
    switch (which) {
    case P::sidebar:
        return sidebarPanel();
    case P::viewer:
        return viewerRegion();
    case P::inspector:
        return bounded(new InspectorView(context_.engine), 250, 400);
    case P::timeline:
        return timelineRegion();
    case P::scopes:
        return bounded(new ScopeView(context_.engine), 200, 500);
    case P::colorGrading:
        return bounded(new ColorGradingView(context_.engine), 0, QWIDGETSIZE_MAX, 150, 300);
    case P::mixer:
        return bounded(new AudioMixerView(context_.engine), 300, 700);
    case P::nodeEditor:
        return new NodeEditorView(context_.engine);
    case P::deliver:
        return bounded(new DeliverView(context_.engine), 300, 600);
    }
    return nullptr;
}

// A panel in a window of its own is left out of the layout.
void MainWindowView::installWorkspace() {
    // This is a copy, so hiding a detached panel leaves the manager's own settings untouched, and
    // the panel returns to the row once it is no longer detached. The sidebar has no such test
    // because it still offers the effects browser.
    auto configuration = workspace_->configuration();
    if (isDetached(DetachedPanels::Panel::inspector)) configuration.showInspector = false;
    if (isDetached(DetachedPanels::Panel::scopes)) configuration.showScopes = false;
    layout_->install(workspace_->currentWorkspace(), configuration);
}

}  // namespace OrvantaApp
