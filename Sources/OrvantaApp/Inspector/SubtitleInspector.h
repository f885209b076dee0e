#pragma once
// The inspector's Subs tab, shown with or without a selected clip: the timeline's subtitle tracks with
// their cue counts, adding an empty track ("Subtitles"), importing a SubRip file into a new track named
// after the file, the cues under the playhead with their style, and a quick add of a 3-second cue at the
// playhead on the first track. Every change is a subtitle command through the subtitle facade.
//
// An import that fails — a file that cannot be read or is not text, or a step the engine refuses — shows
// the reason and the file's name in the tab. Main executor only.
#include <QStringList>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace OrvantaAPI {
class OrvantaEngine;
}

namespace OrvantaApp {

class SubtitleInspector final : public QWidget {
    Q_OBJECT
public:
    /// Asks for one subtitle file; none when cancelled. Replaceable (tests).
    using FileChooser = std::function<std::optional<std::filesystem::path>(QWidget* parent)>;
    static void setFileChooser(FileChooser chooser);

    explicit SubtitleInspector(std::weak_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent = nullptr);
    void refresh();

    /// What the Import SRT button does after the chooser answered.
    void importFile(std::filesystem::path file);
    /// The Add at Playhead action.
    void addAtPlayhead();

    QPushButton& addTrackButton() { return *addTrack_; }
    QPushButton& importButton() { return *import_; }
    QPushButton& quickAddButton() { return *quickAdd_; }
    QLineEdit& cueText() { return *cueText_; }
    /// The texts of the track rows ("Name, N cues") and of the active cues, as shown.
    QStringList trackRows() const;
    QStringList activeCues() const;
    bool showsQuickAdd() const;
    QString importMessage() const;
    int tasksRunning() const { return *running_; }

private:
    std::weak_ptr<OrvantaAPI::OrvantaEngine> engine_;
    QVBoxLayout* tracks_;
    QVBoxLayout* active_;
    QWidget* quickGroup_;
    QPushButton* addTrack_;
    QPushButton* import_;
    QPushButton* quickAdd_;
    QLineEdit* cueText_;
    QLabel* message_;
    std::shared_ptr<int> running_ = std::make_shared<int>(0);
    QStringList shownTracks_;  // what the rows show: name and count text of each track
    QStringList shownCues_;    // and of each active cue
};

}  // namespace OrvantaApp
