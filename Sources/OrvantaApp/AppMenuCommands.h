#pragma once
// AppMenuCommands: the menu bar of a main window. Its items act on the engine's timeline model and
// transport directly (see TimelineActions), on the window's own workspace manager, or through
// EngineServices (Save, Undo, Redo, Import). Undo and Redo take their enabled state and titles from the
// one undo history. Items that stand for a shortcut action show and answer to that action's key in the
// shortcut table, following every change of it (MenuShortcuts); items whose key the window's key handler
// performs are claimed by it first, so an action never runs twice for one key press. New Project, Open Project... and
// Quit leave the work only once it is safe: with unsaved changes they first ask whether to save them (see
// whenWorkIsSafe).
#include <QObject>
#include <QPointer>

#include <string>

#include "OrvantaApp/AppContext.h"
#include "OrvantaApp/EngineServices.h"
#include "Platform/Core/ScopedConnection.h"

class QAction;
class QMainWindow;
class QMenuBar;

namespace OrvantaApp {

class WorkspaceManager;

class AppMenuCommands final : public QObject {
    Q_OBJECT
public:
    inline static const char* const productSite = "https://orvanta.example.org";

    /// Fills `window`'s menu bar; `report` shows an operation's outcome in the window.
    AppMenuCommands(AppContext& context, QMainWindow& window, WorkspaceManager& workspace,
                    std::function<void(bool ok, const std::string& message)> report);

    /// The item with this title in the menu titled `menu` (such as "Clip", "Blade"), or null.
    QAction* action(const QString& menu, const QString& title) const;
    // The File menu's project items. Every outcome, failures included, goes to `report`. A folder becomes the
    // project's folder only when its save or open succeeded; `then` runs only after a success.
    /// Runs Save: into the project folder, or as Save As when the project has none yet.
    void save(std::function<void()> then = {});
    /// Asks for a name and a location (the context's chooser), names the project after it and saves it into
    /// location/name, making that folder; a folder that already holds another project is replaced only when
    /// the user confirms. Later saves go there.
    void saveAs(std::function<void()> then = {});
    /// Loads the project of a chosen folder (the chooser starts in the location last used); what the load left out,
    /// changed or did not find is then listed in the window's "Load Report".
    void openProject();
    /// Starts a new, empty project ("Untitled", default settings) with no folder.
    void newProject();
    /// Ends the editor.
    void quit();
    /// Runs `proceed` once the work is safe to replace or leave: at once when nothing is unsaved, else after
    /// asking "Save changes to “<name>”?": Save saves first and proceeds only when the save succeeded, Don't
    /// Save proceeds, Cancel does nothing.
    void whenWorkIsSafe(std::function<void()> proceed);
    void refreshUndoState();

private:
    std::filesystem::path projectLocation() const;
    EngineServices::Report reportThenUseFolder(std::optional<std::filesystem::path> folder,
                                               std::function<void()> then = {});

    AppContext& context_;
    QPointer<QMainWindow> window_;
    WorkspaceManager& workspace_;
    std::function<void(bool, const std::string&)> report_;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    Platform::Core::ScopedConnection historyConnection_;
};

/// The default project location preference with a leading "~" expanded.
std::filesystem::path defaultProjectLocation(QSettings& settings);

}  // namespace OrvantaApp
