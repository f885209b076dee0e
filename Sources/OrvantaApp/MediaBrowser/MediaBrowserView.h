#pragma once
// MediaBrowserView: the panel listing every imported media file, read live from the engine's imported
// assets (it keeps no list of its own and redraws when the engine records an import). Files come in by
// the header's import button (a file chooser the owner may replace, as tests do) or by dropping files on
// the panel (only files of a supported media extension; a drop of none imports nothing). A row dragged
// out carries the media drag payload, which the timeline's lanes insert; a double-click loads the asset
// into the source viewer.
//
// An import that fails (a file that cannot be opened or read) is shown in the panel with the reason the
// importer gives, which names the file; nothing of that import is recorded. Main executor only.
#include <QListWidget>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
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

    /// What the import button does: asks the chooser, then imports exactly the files chosen.
    void importWithChooser();
    /// Imports files as given (no extension filter); the outcome shows in the panel.
    void importFiles(std::vector<std::filesystem::path> files);

    MediaAssetList& list() { return *list_; }
    QToolButton& importButton() { return *importButton_; }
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

    std::weak_ptr<OrvantaAPI::OrvantaEngine> engine_;
    FileChooser chooser_;
    QToolButton* importButton_;
    QLabel* message_;
    QStackedLayout* content_;
    MediaAssetList* list_;
    RepaintBridge* bridge_;
    std::shared_ptr<int> importsRunning_ = std::make_shared<int>(0);
};

}  // namespace OrvantaApp
