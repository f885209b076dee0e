/*
 * Lists the engine's imported assets as rows and turns buttons, drops, menus and double-clicks
 * into engine calls. Rows carry only an asset id, so each action looks the asset up again and does
 * nothing once it is gone. Imports, proxy generation and relinking go through EngineServices with
 * callbacks that hold a QPointer to the panel and shared counters, so they can finish after the
 * panel is destroyed. Results end in refresh or the message label, and refresh rebuilds the rows
 * only when an id or a status text has changed.
 */
#include "OrvantaApp/MediaBrowser/MediaBrowserView.h"

#include <QFrame>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "OrvantaAPI/Facades/MediaRelinkAPI.h"
#include "OrvantaAPI/Facades/ProxyAPI.h"
#include "OrvantaAPI/Facades/ViewerAPI.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Common/Icons.h"
#include "OrvantaApp/Common/PanelWidgets.h"
#include "OrvantaApp/Common/RepaintBridge.h"
#include "OrvantaApp/EngineServices.h"
#include "OrvantaApp/LiquidGlass.h"
#include "OrvantaApp/MediaBrowser/MediaAssetRow.h"
#include "OrvantaApp/MediaBrowser/MediaAssetTransfer.h"

namespace OrvantaApp {

namespace {

// Rows store the id as text under this role; refresh writes it, and drags, the context menu and
// double-clicks parse it back.
constexpr int assetIDRole = Qt::UserRole + 1;

// A cancelled dialog gives an empty list, which importWithChooser takes as nothing to import.
std::vector<std::filesystem::path> chooseWithDialog(QWidget* parent) {
    // Movies, audio and pictures of every kind the platform knows; the chooser itself does not narrow
    // the choice to the extensions a drop accepts.
    const auto names = QFileDialog::getOpenFileNames(
        parent, "Import Media", QString(),
        "Media (*.mov *.mp4 *.m4v *.mkv *.avi *.mxf *.ts *.webm *.mpg *.mpeg *.wav *.mp3 *.aac *.m4a *.aiff "
        "*.aif *.flac *.ogg *.opus *.png *.jpg *.jpeg *.tiff *.tif *.bmp *.heic *.exr *.gif *.webp);;All files (*)");
    std::vector<std::filesystem::path> files;
    for (const auto& name : names) files.emplace_back(name.toStdString());
    return files;
}

// Cancelling gives an empty string and so an empty path, on which relinkWithChooser stops.
std::filesystem::path chooseFolderWithDialog(QWidget* parent) {
    return QFileDialog::getExistingDirectory(parent, "Find Offline Media In").toStdString();
}

// Returned by reference so that setDefaultFileChooser can replace it in place. Each browser copies
// it on construction, so a replacement affects only browsers made afterwards.
MediaBrowserView::FileChooser& defaultChooser() {
    static MediaBrowserView::FileChooser chooser = chooseWithDialog;
    return chooser;
}

}  // namespace

MediaAssetList::MediaAssetList(std::weak_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent)
    : QListWidget(parent), engine_(std::move(engine)) {
    setObjectName("mediaAssetList");
    setAccessibleName("Imported media");
    setDragEnabled(true);
    // Rows can be dragged out but the list takes no drops itself, so files dropped over it reach
    // the panel, which does accept them.
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::NoFrame);
}

QStringList MediaAssetList::mimeTypes() const { return {mediaAssetTransferMimeType}; }

// Builds the payload from the asset as the engine knows it when the drag starts. A null result,
// for a lost engine, no items, an unreadable id or a removed asset, means that no drag begins.
QMimeData* MediaAssetList::mimeData(const QList<QListWidgetItem*>& items) const {
    const auto engine = engine_.lock();
    if (!engine || items.isEmpty()) return nullptr;
    // Selection is limited to one row, so the first item is the whole drag.
    const auto id = Platform::Core::Uuid::parse(items.front()->data(assetIDRole).toString().toStdString());
    const auto asset = id ? engine->importedAsset(*id) : std::nullopt;
    if (!asset) return nullptr;
    auto* mime = new QMimeData;
    MediaAssetTransfer::of(*asset).writeTo(*mime);
    return mime;
}

// The engine is kept weakly, so the panel does not prolong its life; every later use locks the
// pointer and copes with null.
MediaBrowserView::MediaBrowserView(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent)
    : QWidget(parent), engine_(engine), chooser_(defaultChooser()), folderChooser_(chooseFolderWithDialog) {
    setObjectName("pane.mediaBrowser");
    setAccessibleName("Media Browser");
    setAcceptDrops(true);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    QHBoxLayout* headerRow = nullptr;
    auto* header = PanelWidgets::headerBar("Media", this, &headerRow);
    importButton_ = new QToolButton(header);
    importButton_->setObjectName("importMedia");
    importButton_->setIcon(appIcon("plus"));
    importButton_->setToolTip("Import Media (Cmd+I)");
    importButton_->setAccessibleName("Import Media");
    importButton_->setAccessibleDescription("Open a file picker to import media files into the project");
    LiquidGlass::button(*importButton_);
    connect(importButton_, &QToolButton::clicked, this, [this] { importWithChooser(); });
    proxySwitch_ = new QToolButton(header);
    proxySwitch_->setObjectName("useProxies");
    proxySwitch_->setText("Proxies");
    proxySwitch_->setCheckable(true);
    // Set before toggled is connected: otherwise an active proxy mode would fire the handler here,
    // and refresh would run before content_ and list_ exist.
    proxySwitch_->setChecked(engine->proxy().isProxyModeActive());
    proxySwitch_->setToolTip("Use Proxies: play proxy media while editing (exports always use the originals)");
    proxySwitch_->setAccessibleName("Use Proxies");
    proxySwitch_->setAccessibleDescription("Play proxy media instead of the original files while editing");
    LiquidGlass::button(*proxySwitch_);
    connect(proxySwitch_, &QToolButton::toggled, this, [this](bool on) {
        if (const auto engine = engine_.lock()) engine->proxy().setUseProxy(on);
        refresh();
    });
    headerRow->addWidget(proxySwitch_);
    headerRow->addWidget(importButton_);
    stack->addWidget(header);
    stack->addWidget(PanelWidgets::divider(this));

    message_ = PanelWidgets::caption(QString(), this);
    message_->setObjectName("importMessage");
    message_->setWordWrap(true);
    message_->setContentsMargins(12, 6, 12, 6);
    message_->setStyleSheet("color: #d9534f;");
    message_->hide();
    stack->addWidget(message_);

    // The order of adding matters: refresh selects page 0 for the empty state and page 1 for the
    // list.
    content_ = new QStackedLayout;
    content_->addWidget(PanelWidgets::emptyState("photo.on.rectangle.angled", "No Media Imported",
                                                 "Drop files here or click + to import", this));
    list_ = new MediaAssetList(engine_, this);
    content_->addWidget(list_);
    stack->addLayout(content_, 1);
    connect(list_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { loadIntoSourceViewer(item); });
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A click below the last row finds no item, so there is no id and no menu opens.
        QListWidgetItem* item = list_->itemAt(at);
        const auto id =
            item ? Platform::Core::Uuid::parse(item->data(assetIDRole).toString().toStdString()) : std::nullopt;
        if (!id) return;
        // The position is relative to the viewport, not the list's frame. exec returns once the
        // menu closes, and the menu is destroyed after that.
        if (auto menu = assetMenu(*id)) menu->exec(list_->viewport()->mapToGlobal(at));
    });

    bridge_ = new RepaintBridge(*this, [this] { refresh(); });
    bridge_->watch(engine->importedAssetsChanged());
    // The first fill comes last because it needs both content_ and list_.
    refresh();
}

MediaBrowserView::~MediaBrowserView() = default;

// An empty function restores the built-in dialog.
void MediaBrowserView::setDefaultFileChooser(FileChooser chooser) {
    defaultChooser() = chooser ? std::move(chooser) : FileChooser(chooseWithDialog);
}

// Compares what is shown with what the engine holds and returns early when they agree, because a
// rebuild discards the selection and every row widget. Proxy progress calls this often, and a
// repeated percentage then costs no redraw.
void MediaBrowserView::refresh() {
    const auto engine = engine_.lock();
    if (!engine) return;
    const auto& assets = engine->allImportedAssets();
    content_->setCurrentIndex(assets.empty() ? 0 : 1);
    std::vector<QString> statuses;
    for (const auto& asset : assets) statuses.push_back(assetStatus(asset.id));
    // Equal counts are checked first, which makes the index lookups below valid. Comparing ids by
    // position also catches a changed order, and a status going from "Proxy 40%" to "Proxy 41%" is
    // enough to rebuild.
    bool same = static_cast<std::size_t>(list_->count()) == assets.size() && statuses == shownStatuses_;
    for (std::size_t i = 0; same && i < assets.size(); ++i)
        same = list_->item(static_cast<int>(i))->data(assetIDRole).toString().toStdString() == assets[i].id.string();
    if (same) return;
    shownStatuses_ = statuses;
    list_->clear();
    for (std::size_t i = 0; i < assets.size(); ++i) {
        const auto& asset = assets[i];
        // Constructing the item with the list as parent appends it, which setItemWidget needs. The
        // view does not take a row's height from its widget, hence the copied size hint.
        auto* item = new QListWidgetItem(list_);
        item->setData(assetIDRole, QString::fromStdString(asset.id.string()));
        item->setData(Qt::AccessibleTextRole, MediaAssetRow::accessibleLabel(asset));
        item->setToolTip(QString::fromStdString(asset.url.string()));
        auto* widget = MediaAssetRow::makeWidget(asset, list_, statuses[i]);
        item->setSizeHint(widget->sizeHint());
        list_->setItemWidget(item, widget);
    }
}

void MediaBrowserView::importWithChooser() {
    auto files = chooser_ ? chooser_(this) : std::vector<std::filesystem::path>{};
    if (!files.empty()) importFiles(std::move(files));
}

void MediaBrowserView::importFiles(std::vector<std::filesystem::path> files) {
    const auto engine = engine_.lock();
    if (!engine || files.empty()) return;
    // Counted before the call, so the count balances even if the callback were to run at once. The
    // callback owns a share of the counter and lowers it before testing whether the panel still
    // exists.
    ++*importsRunning_;
    QPointer<MediaBrowserView> self(this);
    EngineServices::importMedia(*engine, std::move(files),
                                [self, running = importsRunning_](bool ok, const std::string& message) {
                                    --*running;
                                    if (!self) return;
                                    // A later success clears the message of an earlier failure.
                                    self->message_->setText(ok ? QString() : QString::fromStdString(message));
                                    self->message_->setVisible(!ok);
                                });
}

// The first match wins: offline, then the progress of a generation started here, then the state
// the proxy API reports. An unknown asset gives an empty text.
QString MediaBrowserView::assetStatus(const Platform::Core::Uuid& id) const {
    const auto engine = engine_.lock();
    const auto asset = engine ? engine->importedAsset(id) : std::nullopt;
    if (!asset) return {};
    if (OrvantaAPI::MediaRelinkAPI::isOffline(*asset)) return "Offline";
    // With 40 stored for the asset this gives "Proxy 40%": arg replaces %1 and the last percent
    // sign stays.
    if (const auto making = proxyPercent_->find(id); making != proxyPercent_->end())
        return QString("Proxy %1%").arg(making->second);
    switch (engine->proxy().proxyStatus(asset->url)) {
    case MediaManager::ProxyClipStatus::proxy:
        return "Proxy";
    case MediaManager::ProxyClipStatus::generating:
        // No percentage is known here, since an entry in proxyPercent_ would have returned above.
        return "Proxy 0%";
    case MediaManager::ProxyClipStatus::original:
        return engine->proxy().manager().hasProxy(asset->url) ? "Proxy ready" : QString();
    }
    return {};
}

// Returns null for an asset that is gone. The actions capture the id, not the asset, so the
// methods they call look it up afresh.
std::unique_ptr<QMenu> MediaBrowserView::assetMenu(const Platform::Core::Uuid& id) {
    const auto engine = engine_.lock();
    const auto asset = engine ? engine->importedAsset(id) : std::nullopt;
    if (!asset) return nullptr;
    const bool offline = OrvantaAPI::MediaRelinkAPI::isOffline(*asset);
    auto menu = std::make_unique<QMenu>(this);
    QAction* generate = menu->addAction("Generate Proxy", this, [this, id] { generateProxy(id); });
    // Needs a file that is present, moving video and no generation already under way for this
    // asset.
    generate->setEnabled(!offline && asset->videoParams && !asset->isStillImage && !proxyPercent_->contains(id));
    QAction* relink = menu->addAction("Relink Media...", this, [this, id] { relinkWithChooser(id); });
    relink->setEnabled(offline);
    return menu;
}

// The entry in proxyPercent_ is both the progress shown and the mark that blocks a second
// generation of the same asset; it lives from here until the completion callback erases it.
void MediaBrowserView::generateProxy(const Platform::Core::Uuid& id) {
    const auto engine = engine_.lock();
    const auto asset = engine ? engine->importedAsset(id) : std::nullopt;
    if (!asset || proxyPercent_->contains(id)) return;
    (*proxyPercent_)[id] = 0;
    ++*mediaTasksRunning_;
    refresh();
    QPointer<MediaBrowserView> self(this);
    // The callbacks share the map, so they can update it after the panel is gone.
    auto percent = proxyPercent_;
    EngineServices::generateProxy(
        *engine, asset->url,
        [self, percent, id](int value) {
            // Progress arriving after completion is dropped: writing it would recreate the entry,
            // leaving the row on a percentage and blocking further generation.
            if (!percent->contains(id)) return;
            (*percent)[id] = value;
            if (self) self->refresh();
        },
        [self, percent, id, running = mediaTasksRunning_](bool ok, const std::string& message) {
            --*running;
            // Erased before refresh, so that the row falls back to the status from the proxy API.
            percent->erase(id);
            if (!self) return;
            self->showMessage(ok ? std::string() : message);
            self->refresh();
        });
}

// Counts and reports as generateProxy does, but shows no progress.
void MediaBrowserView::relinkWithChooser(const Platform::Core::Uuid& id) {
    const auto engine = engine_.lock();
    if (!engine || !folderChooser_) return;
    const std::filesystem::path folder = folderChooser_(this);
    if (folder.empty()) return;
    ++*mediaTasksRunning_;
    QPointer<MediaBrowserView> self(this);
    EngineServices::relinkMedia(*engine, id, folder,
                                [self, running = mediaTasksRunning_](bool ok, const std::string& message) {
                                    --*running;
                                    if (!self) return;
                                    self->showMessage(ok ? std::string() : message);
                                    self->refresh();
                                });
}

// An empty text hides the label, so a success also removes an old failure.
void MediaBrowserView::showMessage(const std::string& text) {
    message_->setText(QString::fromStdString(text));
    message_->setVisible(!text.empty());
}

// isVisible is true only while the panel itself is shown, so a hidden panel reports no message.
QString MediaBrowserView::importMessage() const { return message_->isVisible() ? message_->text() : QString(); }

// Extensions are not tested here; dropEvent filters the files.
void MediaBrowserView::dragEnterEvent(QDragEnterEvent* event) {
    if (carriesFileURLs(*event->mimeData())) event->acceptProposedAction();
}

void MediaBrowserView::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    auto files = extractFileURLs(*event->mimeData());
    if (!files.empty()) importFiles(std::move(files));
}

void MediaBrowserView::loadIntoSourceViewer(QListWidgetItem* item) {
    const auto engine = engine_.lock();
    if (!engine || !item) return;
    const auto id = Platform::Core::Uuid::parse(item->data(assetIDRole).toString().toStdString());
    const auto asset = id ? engine->importedAsset(*id) : std::nullopt;
    if (asset) engine->viewer().loadSource(asset->url, asset->id);
}

}  // namespace OrvantaApp
