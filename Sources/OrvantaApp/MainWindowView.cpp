#include "OrvantaApp/MainWindowView.h"

#include <QAction>
#include <QButtonGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/AppMenuCommands.h"
#include "OrvantaApp/Common/ProjectFormatLabel.h"
#include "OrvantaApp/Deliver/DeliverView.h"
#include "OrvantaApp/EffectsBrowser/EffectsBrowserView.h"
#include "OrvantaApp/EngineServices.h"
#include "OrvantaApp/Inspector/InspectorView.h"
#include "OrvantaApp/KeyboardEventHandler.h"
#include "OrvantaApp/KeyboardShortcutManager.h"
#include "OrvantaApp/LiquidGlass.h"
#include "OrvantaApp/MediaBrowser/MediaAssetTransfer.h"
#include "OrvantaApp/MediaBrowser/MediaBrowserView.h"
#include "OrvantaApp/Mixer/AudioMixerView.h"
#include "OrvantaApp/ColorGradingView.h"
#include "OrvantaApp/Common/Icons.h"
#include "OrvantaApp/NodeEditor/NodeEditorView.h"
#include "OrvantaApp/Timeline/TimelinePanelView.h"
#include "OrvantaApp/Scopes/ScopeView.h"
#include "OrvantaApp/Timeline/ToolbarView.h"
#include "OrvantaApp/Viewer/TransportBarView.h"
#include "OrvantaApp/Viewer/ViewerView.h"
#include "ProjectModel/Project.h"

namespace OrvantaApp {

namespace {

QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

const char* workspaceIcon(WorkspaceType type) {
    switch (type) {
    case WorkspaceType::edit: return "film";
    case WorkspaceType::color: return "paintpalette";
    case WorkspaceType::audio: return "waveform";
    case WorkspaceType::effects: return "sparkles";
    case WorkspaceType::deliver: return "square.and.arrow.up";
    }
    return "film";
}

QWidget* bounded(QWidget* pane, int minWidth, int maxWidth, int minHeight = 0, int maxHeight = QWIDGETSIZE_MAX) {
    if (minWidth > 0) pane->setMinimumWidth(minWidth);
    pane->setMaximumWidth(maxWidth);
    if (minHeight > 0) pane->setMinimumHeight(minHeight);
    pane->setMaximumHeight(maxHeight);
    return pane;
}

QSplitter* split(Qt::Orientation orientation, std::initializer_list<QWidget*> panes, QWidget* parent = nullptr) {
    auto* splitter = new QSplitter(orientation, parent);
    splitter->setChildrenCollapsible(false);
    for (auto* pane : panes) {
        if (pane) splitter->addWidget(pane);
    }
    return splitter;
}

}  // namespace

WorkspaceTabBar::WorkspaceTabBar(WorkspaceManager& workspace, QWidget* parent) : QWidget(parent), workspace_(workspace) {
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
            refresh();
        });
        layout->addWidget(tab);
        tabs_.push_back(tab);
    }
    LiquidGlass::tabBar(*this);
    connect(&workspace_, &WorkspaceManager::currentWorkspaceChanged, this, [this] { refresh(); });
    refresh();
}

QToolButton* WorkspaceTabBar::tab(WorkspaceType type) const { return tabs_[static_cast<std::size_t>(type)]; }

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

MainWindowView::MainWindowView(AppContext& context, QWidget* parent)
    : QMainWindow(parent),
      context_(context),
      workspace_(new WorkspaceManager(this)),
      keyboardHandler_(new KeyboardEventHandler(*this, *context.shortcuts, this)) {
    setObjectName("mainWindow");
    setWindowTitle(QString::fromStdString(context_.engine->project().name) + " — Orvanta");
    setMinimumSize(1200, 700);
    setAcceptDrops(true);

    menus_ = new AppMenuCommands(context_, *this, *workspace_,
                                 [this](bool ok, const std::string& message) { showOutcome(ok, message); });

    auto* toolbar = addToolBar("Window");
    toolbar->setObjectName("windowToolbar");
    toolbar->setMovable(false);
    auto* sidebarToggle = toolbar->addAction(appIcon("sidebar.left"), "Toggle Sidebar");
    connect(sidebarToggle, &QAction::triggered, this, [this] { workspace_->toggleSidebar(); });
    sidebarToggle->setObjectName("toggleSidebar");
    sidebarToggle->setStatusTip("Shows or hides the media and effects browser panel");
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

    auto* central = new QWidget(this);
    auto* stack = new QVBoxLayout(central);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    tabBar_ = new WorkspaceTabBar(*workspace_, central);
    stack->addWidget(tabBar_);
    contentLayout_ = new QVBoxLayout;
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(contentLayout_, 1);
    setCentralWidget(central);
    statusBar()->showMessage("Ready");
    statusBar()->addPermanentWidget(new ProjectFormatLabel(context_.engine, statusBar()));
    if (context_.engine)
        rebuildFailureConnection_ = context_.engine->playbackRebuildFailed().connect(
            [this](const std::string& message) { showOutcome(false, message); });

    // A change of workspace is announced before its row is installed: the sidebar takes the new row's
    // tab when the row arrives. Re-entering the current workspace keeps the sidebar as the user left it.
    connect(workspace_, &WorkspaceManager::currentWorkspaceChanged, this, [this] { workspaceChangePending_ = true; });
    connect(workspace_, &WorkspaceManager::configurationChanged, this, [this] {
        if (workspaceChangePending_) {
            workspaceChangePending_ = false;
            sidebarTab_ = workspace_->configuration().sidebarTab;
        }
        rebuildLayout();
    });
    rebuildLayout();
}

MainWindowView::~MainWindowView() { keyboardHandler_->uninstall(); }

void MainWindowView::setSelectedTool(EditingTool tool) {
    if (tool == selectedTool_) return;
    selectedTool_ = tool;
    Q_EMIT selectedToolChanged(tool);
}

void MainWindowView::setSidebarTab(SidebarTab tab) {
    if (tab == sidebarTab_) return;
    sidebarTab_ = tab;
    rebuildLayout();
}

void MainWindowView::showOutcome(bool ok, const std::string& message) {
    statusBar()->showMessage(QString::fromStdString(message), ok ? 5000 : 0);
}

void MainWindowView::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    keyboardHandler_->install(
        context_.engine, [this](EditingTool tool) { setSelectedTool(tool); },
        [this](WorkspaceType type) { workspace_->switchTo(type); },
        [this](bool ok, const std::string& message) { showOutcome(ok, message); });
    if (context_.onMainWindowAppear) context_.onMainWindowAppear();
}

void MainWindowView::hideEvent(QHideEvent* event) {
    keyboardHandler_->uninstall();
    QMainWindow::hideEvent(event);
}

bool MainWindowView::isSupportedMediaFile(const QString& path) {
    return QFileInfo(path).isFile() && hasSupportedMediaExtension(path.toStdString());
}

void MainWindowView::importDroppedFiles(const QList<QUrl>& urls) {
    std::vector<std::filesystem::path> files;
    for (const auto& url : urls) {
        if (url.isLocalFile() && isSupportedMediaFile(url.toLocalFile())) files.emplace_back(url.toLocalFile().toStdString());
    }
    if (files.empty()) {
        showOutcome(false, "Nothing imported: the drop holds no supported media file");
        return;
    }
    EngineServices::importMedia(*context_.engine, std::move(files),
                                [this](bool ok, const std::string& message) { showOutcome(ok, message); });
}

void MainWindowView::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindowView::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    importDroppedFiles(event->mimeData()->urls());
}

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
        segment->setChecked(tab == sidebarTab_);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(segment, &QToolButton::clicked, this, [this, tab] { setSidebarTab(tab); });
        row->addWidget(segment);
    }
    layout->addWidget(picker);
    if (sidebarTab_ == SidebarTab::effects) {
        layout->addWidget(new EffectsBrowserView(context_.engine), 1);
    } else {
        layout->addWidget(new MediaBrowserView(context_.engine), 1);
    }
    return bounded(panel, 200, 400);
}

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

QWidget* MainWindowView::inspectorPane() { return bounded(new InspectorView(context_.engine), 250, 400); }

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
    connect(this, &MainWindowView::selectedToolChanged, toolbar, [toolbar](EditingTool tool) { toolbar->setTool(tool); });
    connect(this, &MainWindowView::selectedToolChanged, timeline, [timeline](EditingTool tool) { timeline->setTool(tool); });
    region->setMinimumHeight(200);
    return region;
}

void MainWindowView::rebuildLayout() {
    if (content_) {
        // A pane that leaves the layout is gone (not merely hidden); deletion waits for the event loop
        // because the click that caused the change may come from inside the old layout.
        contentLayout_->removeWidget(content_);
        content_->hide();
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    const auto& config = workspace_->configuration();
    QSplitter* layout = nullptr;
    switch (workspace_->currentWorkspace()) {
    case WorkspaceType::edit: {
        auto* upper = split(Qt::Horizontal, {config.showSidebar ? sidebarPanel() : nullptr, viewerRegion(),
                                             config.showInspector ? inspectorPane() : nullptr});
        upper->setMinimumHeight(300);
        layout = split(Qt::Vertical, {upper, timelineRegion()});
        break;
    }
    case WorkspaceType::color: {
        auto* upper = split(Qt::Horizontal, {viewerRegion(), config.showScopes ? bounded(new ScopeView(context_.engine), 200, 500) : nullptr});
        upper->setMinimumHeight(250);
        layout = split(Qt::Vertical, {upper,
                                      config.showColorGrading ? bounded(new ColorGradingView(context_.engine), 0, QWIDGETSIZE_MAX, 150, 300) : nullptr,
                                      timelineRegion()});
        break;
    }
    case WorkspaceType::audio: {
        auto* upper = split(Qt::Horizontal, {viewerRegion(), config.showAudioMixer ? bounded(new AudioMixerView(context_.engine), 300, 700) : nullptr});
        upper->setMinimumHeight(250);
        layout = split(Qt::Vertical, {upper, timelineRegion()});
        break;
    }
    case WorkspaceType::effects: {
        auto* nodeEditor = new NodeEditorView(context_.engine);
        auto* middle = split(Qt::Vertical, {viewerRegion(), nodeEditor});
        auto* upper = split(Qt::Horizontal, {config.showSidebar ? sidebarPanel() : nullptr, middle,
                                             config.showInspector ? inspectorPane() : nullptr});
        upper->setMinimumHeight(300);
        layout = split(Qt::Vertical, {upper, timelineRegion()});
        break;
    }
    case WorkspaceType::deliver:
        layout = split(Qt::Horizontal, {viewerRegion(), bounded(new DeliverView(context_.engine), 300, 600)});
        break;
    }
    layout->setObjectName("workspaceContent");
    content_ = layout;
    contentLayout_->addWidget(content_);
}

}  // namespace OrvantaApp
