#include "OrvantaApp/MediaBrowser/MediaBrowserView.h"

#include <QFrame>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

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

constexpr int assetIDRole = Qt::UserRole + 1;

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
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::NoFrame);
}

QStringList MediaAssetList::mimeTypes() const { return {mediaAssetTransferMimeType}; }

QMimeData* MediaAssetList::mimeData(const QList<QListWidgetItem*>& items) const {
    const auto engine = engine_.lock();
    if (!engine || items.isEmpty()) return nullptr;
    const auto id = Platform::Core::Uuid::parse(items.front()->data(assetIDRole).toString().toStdString());
    const auto asset = id ? engine->importedAsset(*id) : std::nullopt;
    if (!asset) return nullptr;
    auto* mime = new QMimeData;
    MediaAssetTransfer::of(*asset).writeTo(*mime);
    return mime;
}

MediaBrowserView::MediaBrowserView(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent)
    : QWidget(parent), engine_(engine), chooser_(defaultChooser()) {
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

    content_ = new QStackedLayout;
    content_->addWidget(PanelWidgets::emptyState("photo.on.rectangle.angled", "No Media Imported",
                                                 "Drop files here or click + to import", this));
    list_ = new MediaAssetList(engine_, this);
    content_->addWidget(list_);
    stack->addLayout(content_, 1);
    connect(list_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { loadIntoSourceViewer(item); });

    bridge_ = new RepaintBridge(*this, [this] { refresh(); });
    bridge_->watch(engine->importedAssetsChanged());
    refresh();
}

MediaBrowserView::~MediaBrowserView() = default;

void MediaBrowserView::setDefaultFileChooser(FileChooser chooser) {
    defaultChooser() = chooser ? std::move(chooser) : FileChooser(chooseWithDialog);
}

void MediaBrowserView::refresh() {
    const auto engine = engine_.lock();
    if (!engine) return;
    const auto& assets = engine->allImportedAssets();
    content_->setCurrentIndex(assets.empty() ? 0 : 1);
    bool same = static_cast<std::size_t>(list_->count()) == assets.size();
    for (std::size_t i = 0; same && i < assets.size(); ++i)
        same = list_->item(static_cast<int>(i))->data(assetIDRole).toString().toStdString() == assets[i].id.string();
    if (same) return;
    list_->clear();
    for (const auto& asset : assets) {
        auto* item = new QListWidgetItem(list_);
        item->setData(assetIDRole, QString::fromStdString(asset.id.string()));
        item->setData(Qt::AccessibleTextRole, MediaAssetRow::accessibleLabel(asset));
        item->setToolTip(QString::fromStdString(asset.url.string()));
        auto* widget = MediaAssetRow::makeWidget(asset, list_);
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
    ++*importsRunning_;
    QPointer<MediaBrowserView> self(this);
    EngineServices::importMedia(*engine, std::move(files),
                                [self, running = importsRunning_](bool ok, const std::string& message) {
                                    --*running;
                                    if (!self) return;
                                    self->message_->setText(ok ? QString() : QString::fromStdString(message));
                                    self->message_->setVisible(!ok);
                                });
}

QString MediaBrowserView::importMessage() const { return message_->isVisible() ? message_->text() : QString(); }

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
