#pragma once
// What the App hands every main window: the one engine, the shared services and the actions that reach
// beyond one window (opening a window by identifier, choosing a folder, showing About). Main executor only.
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QSettings;
class QWidget;

namespace OrvantaAPI {
class OrvantaEngine;
}

namespace OrvantaApp {

class KeyboardShortcutManager;
class UpdateManager;

struct AppContext {
    std::shared_ptr<OrvantaAPI::OrvantaEngine> engine;
    KeyboardShortcutManager* shortcuts = nullptr;
    UpdateManager* updates = nullptr;
    QSettings* settings = nullptr;
    /// Opens (or brings forward) the window with this identifier: "detached-inspector", "settings", …
    std::function<void(const QString& identifier)> openWindow;
    /// Asks for a folder (modal); none when cancelled. The App uses a folder chooser; tests a stub.
    std::function<std::optional<std::filesystem::path>(QWidget* parent, const std::filesystem::path& start)> chooseFolder;
    /// Asks for a file to open (`forSaving` false) or to write, with a title and a name filter such as
    /// "Edit Decision Lists (*.edl)" (modal); none when cancelled. The App uses a file chooser; tests a stub.
    std::function<std::optional<std::filesystem::path>(QWidget* parent, const QString& title, const QString& filter,
                                                       bool forSaving)>
        chooseFile;
    /// Called each time a main window comes on screen (starts the remote-control server).
    std::function<void()> onMainWindowAppear;
    /// The project's folder once the first save has chosen it; later saves go there.
    std::optional<std::filesystem::path> projectFolder;
};

}  // namespace OrvantaApp
