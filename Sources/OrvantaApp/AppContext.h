#pragma once
// What the App hands every main window: the one engine, the shared services and the actions that reach
// beyond one window (opening a window by identifier, choosing a folder, showing About). Main executor only.
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QSettings;
class QWidget;

namespace OrvantaAPI {
class OrvantaEngine;
}

namespace OrvantaApp {

class DetachedPanels;
class KeyboardShortcutManager;

/// The answers to "Save changes to “<name>”?".
enum class SaveChangesAnswer { save, dontSave, cancel };
enum class RecoveryAnswer;
class UpdateManager;

struct AppContext {
    std::shared_ptr<OrvantaAPI::OrvantaEngine> engine;
    KeyboardShortcutManager* shortcuts = nullptr;
    UpdateManager* updates = nullptr;
    QSettings* settings = nullptr;
    /// Opens (or brings forward) the window with this identifier: "detached-inspector", "settings", …
    std::function<void(const QString& identifier)> openWindow;
    /// Asks for a folder (modal); none when cancelled. The App uses a folder chooser; tests a stub.
    std::function<std::optional<std::filesystem::path>(QWidget* parent, const std::filesystem::path& start)>
        chooseFolder;
    /// Asks where Save As puts the project: a name and a location, giving the project's folder (location/name,
    /// not made yet); none when cancelled. The App uses SaveProjectDialog; tests a stub.
    std::function<std::optional<std::filesystem::path>(QWidget* parent, const std::filesystem::path& location,
                                                       const QString& name)>
        chooseNewProjectFolder;
    /// Asks "Save changes to “<name>”?" (modal) with Save, Don't Save and Cancel.
    std::function<SaveChangesAnswer(QWidget* parent, const QString& projectName)> askToSaveChanges;
    /// Asks a question that a Yes goes ahead with (modal): replacing a project.
    std::function<bool(QWidget* parent, const QString& title, const QString& text)> confirm;
    /// Asks whether to recover the auto-saved copy a previous run left (modal; see RecoveryQuestion), naming the
    /// folder a discarded copy is put aside in.
    std::function<RecoveryAnswer(QWidget* parent, const QString& discardedFolder)> askToRecover;
    /// Ends the editor once the user's work is safe (saved or given up).
    std::function<void()> quit;
    /// Shows an outcome in the status bar of every main window (work not started from one window: auto-save).
    std::function<void(bool ok, const std::string& message)> reportToWindows;
    /// Asks for a file to open (`forSaving` false) or to write, with a title and a name filter such as
    /// "Edit Decision Lists (*.edl)" (modal); none when cancelled. The App uses a file chooser; tests a stub.
    std::function<std::optional<std::filesystem::path>(QWidget* parent, const QString& title, const QString& filter,
                                                       bool forSaving)>
        chooseFile;
    /// Called each time a main window comes on screen (starts the remote-control server).
    std::function<void()> onMainWindowAppear;
    /// Which panels stand in windows of their own (the main windows leave their docked copies out).
    DetachedPanels* detachedPanels = nullptr;
    /// The project's folder once the first save has chosen it; later saves go there.
    std::optional<std::filesystem::path> projectFolder;
};

}  // namespace OrvantaApp
