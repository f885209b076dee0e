#pragma once
// MediaBrowserView: the panel listing every imported media file, read live from the engine's imported
// assets (it keeps no list of its own and redraws when the engine records an import). Files come in by
// the header's import button (a file chooser the owner may replace, as tests do) or by dropping files on
// the panel (only files of a supported media extension; a drop of none imports nothing). A row dragged
// out carries the media drag payload, which the timeline's lanes insert; a double-click loads the asset
// into the source viewer.
//
// An import that fails (a file that cannot be opened or read) is shown in the panel with the reason the
// importer gives, which names the file; nothing of that import is recorded.
//
// Proxies and offline media: the header's "Use Proxies" switch makes playback read proxies (exports always
// read the originals); a row's menu generates the asset's proxy into the user's proxy folder, showing its
// progress in the row, and relinks an offline asset (its file gone) by searching a folder the user
// chooses. Rows say "Offline", "Proxy 40%", "Proxy" (playing) or "Proxy ready". Main executor only.
#include <QListWidget>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Platform/Core/Uuid.h"

class QLabel;
class QMenu;
class QStackedLayout;
class QToolButton;

namespace OrvantaAPI {
class OrvantaEngine;
}

namespace OrvantaApp {

class RepaintBridge;

/// The list of asset rows: each item holds its asset's id; dragging items out builds the payload then.
class MediaAssetList final : public QListWidget {
    Q_OBJECT
public:
    MediaAssetList(std::weak_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent);
    /// What a drag of `item` carries (the caller owns it); null when its asset is gone.
    QMimeData* dragData(QListWidgetItem* item) const { return mimeData({item}); }

protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;

private:
    std::weak_ptr<OrvantaAPI::OrvantaEngine> engine_;
};

class MediaBrowserView final : public QWidget {
    Q_OBJECT
public:
    /// Asks the user for files to import (several at once); an empty list when cancelled.
    using FileChooser = std::function<std::vector<std::filesystem::path>(QWidget* parent)>;

    explicit MediaBrowserView(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent = nullptr);
    ~MediaBrowserView() override;

    /// Replaces the file dialog of the import button.
    void setFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }
    /// The chooser new browsers start with (the application's file dialog unless a test sets another).
    static void setDefaultFileChooser(FileChooser chooser);
    /// Asks the user for the folder to search for an offline file; an empty path when cancelled.
    using FolderChooser = std::function<std::filesystem::path(QWidget* parent)>;
    void setFolderChooser(FolderChooser chooser) { folderChooser_ = std::move(chooser); }

    /// What the import button does: asks the chooser, then imports exactly the files chosen.
    void importWithChooser();
    /// Imports files as given (no extension filter); the outcome shows in the panel.
    void importFiles(std::vector<std::filesystem::path> files);

    MediaAssetList& list() { return *list_; }
    QToolButton& importButton() { return *importButton_; }
    QToolButton& proxySwitch() { return *proxySwitch_; }
    /// The menu a row opens: "Generate Proxy" and "Relink Media..." (for offline media).
    std::unique_ptr<QMenu> assetMenu(const Platform::Core::Uuid& id);
    /// Makes the asset's proxy in the background (what "Generate Proxy" does).
    void generateProxy(const Platform::Core::Uuid& id);
    /// Asks for a folder and relinks the asset to the file found there (what "Relink Media..." does).
    void relinkWithChooser(const Platform::Core::Uuid& id);
    /// The state a row shows for the asset: "Offline", "Proxy 40%", "Proxy", "Proxy ready" or empty.
    QString assetStatus(const Platform::Core::Uuid& id) const;
    /// Proxy generations and relink searches under way.
    int mediaTasksRunning() const { return *mediaTasksRunning_; }
    /// The import failure shown, or empty.
    QString importMessage() const;
    /// How many imports are under way.
    int importsRunning() const { return *importsRunning_; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void refresh();
    void loadIntoSourceViewer(QListWidgetItem* item);
    void showMessage(const std::string& text);

    std::weak_ptr<OrvantaAPI::OrvantaEngine> engine_;
    FileChooser chooser_;
    QToolButton* importButton_;
    QToolButton* proxySwitch_;
    FolderChooser folderChooser_;
    // Progress of the proxies being made, by asset; shared with the tasks that write it.
    std::shared_ptr<std::map<Platform::Core::Uuid, int>> proxyPercent_ =
        std::make_shared<std::map<Platform::Core::Uuid, int>>();
    std::vector<QString> shownStatuses_;
    std::shared_ptr<int> mediaTasksRunning_ = std::make_shared<int>(0);
    QLabel* message_;
    QStackedLayout* content_;
    MediaAssetList* list_;
    RepaintBridge* bridge_;
    std::shared_ptr<int> importsRunning_ = std::make_shared<int>(0);
};

}  // namespace OrvantaApp
