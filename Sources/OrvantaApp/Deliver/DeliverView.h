#pragma once
// DeliverView: the page of the Deliver workspace, where the whole timeline is exported to one movie file.
// Under the "Deliver" header: the Format group (codec, resolution and frame-rate pickers), the Output
// group (the path with Browse..., the timeline's length at the project's rate and the estimated file size)
// and the status block: the progress with Cancel while an export runs (Exporting); otherwise the Start Render
// button, so the next export can always start, and under it the last export's outcome, if any: "Export
// Complete" with Reveal in Folder, or "Export Failed" with the error's text and Dismiss.
//
// The page keeps only its choices and the path. Whether an export runs, how far it is and how the last one
// ended are the export facade's, read live: a page built while an export runs (after a workspace switch)
// shows its progress and then its outcome, and its Cancel stops that export. A cancelled export returns to
// Ready; Dismiss and Reveal clear the facade's outcome.
//
// Starting: a leading "~" is expanded, the extension is made the container's (".mp4", ".mov") and the
// field shows the final path; a path that names an existing file is replaced only once the user agrees
// (the save dialog's own question counts for the path it chose). The export writes to a temporary file
// and renames it, so a failed or cancelled export leaves the old file as it was.
//
// The save dialog, the replace question and the file manager are injectable (tests); the file manager is
// asked over D-Bus (org.freedesktop.FileManager1) when it is there, otherwise the folder is opened.
// Main executor only.
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "OrvantaApp/Deliver/ExportChoices.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedLayout;

namespace OrvantaAPI {
class OrvantaEngine;
}

namespace OrvantaApp {

class RepaintBridge;

class DeliverView final : public QWidget {
    Q_OBJECT
public:
    /// Asks where to save, proposing `fileName`; none when cancelled. Confirms replacing an existing file.
    using SaveChooser = std::function<std::optional<std::filesystem::path>(QWidget* parent, const QString& fileName)>;
    /// Asks whether to replace the existing file at the path.
    using ReplaceConfirmer = std::function<bool(QWidget* parent, const std::filesystem::path& file)>;
    /// Shows the file in the desktop's file manager.
    using FileRevealer = std::function<void(const std::filesystem::path& file)>;

    enum class Status { ready, exporting, complete, failed };

    explicit DeliverView(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent = nullptr);
    ~DeliverView() override;

    /// What new pages use (the application's dialogs and file manager unless a test sets others; an
    /// empty function restores the application's).
    static void setDefaultSaveChooser(SaveChooser chooser);
    static void setDefaultReplaceConfirmer(ReplaceConfirmer confirmer);
    static void setDefaultFileRevealer(FileRevealer revealer);

    Status status() const { return status_; }
    ExportFormat selectedFormat() const;
    ExportResolution selectedResolution() const;
    ExportFrameRate selectedFrameRate() const;

    QComboBox& codecPicker() { return *codec_; }
    QComboBox& resolutionPicker() { return *resolution_; }
    QComboBox& frameRatePicker() { return *frameRate_; }
    QLineEdit& outputPath() { return *path_; }
    QPushButton& browseButton() { return *browse_; }
    QPushButton& startButton() { return *start_; }
    QPushButton& cancelButton() { return *cancel_; }
    QPushButton& revealButton() { return *reveal_; }
    QPushButton& dismissButton() { return *dismiss_; }
    QProgressBar& progressBar() { return *progress_; }
    QString durationText() const;
    QString sizeText() const;
    QString percentText() const;
    QString failureText() const;

    void browseOutputLocation();
    void startExport();
    void cancelExport();

private:
    void refresh();
    void followProjectRate(const OrvantaAPI::OrvantaEngine& engine);
    void reveal();
    void dismiss();
    std::optional<std::filesystem::path> finalOutputPath();

    std::weak_ptr<OrvantaAPI::OrvantaEngine> engine_;
    SaveChooser chooser_;
    ReplaceConfirmer confirmer_;
    FileRevealer revealer_;
    /// The path the save dialog chose (and asked about replacing), if the field still names it.
    std::optional<std::filesystem::path> confirmedPath_;
    Status status_ = Status::ready;
    /// The project's rate when the rate picker last followed it.
    std::optional<CoreMediaPlus::Rational> followedRate_;

    QComboBox* codec_;
    QComboBox* resolution_;
    QComboBox* frameRate_;
    QLineEdit* path_;
    QPushButton* browse_;
    QLabel* duration_;
    QLabel* size_;
    QStackedLayout* statusBlock_;
    QPushButton* start_;
    QProgressBar* progress_;
    QLabel* percent_;
    QPushButton* cancel_;
    QWidget* complete_;
    QPushButton* reveal_;
    QWidget* failed_;
    QLabel* failure_;
    QPushButton* dismiss_;
    RepaintBridge* bridge_;
};

}  // namespace OrvantaApp
