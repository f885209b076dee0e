#pragma once
// AppMenuCommands: the menu bar of a main window. Its items act on the engine's timeline model and
// transport directly (see TimelineActions), on the window's own workspace manager, or through
// EngineServices (Save, Undo, Redo, Import). Undo and Redo take their enabled state and titles from the
// one undo history. Items whose key the window's key handler performs are claimed by it first, so an
// action never runs twice for one key press.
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
    // The File menu's project items. Folders come from the context's chooser (a stub in tests), starting at
    // the project's folder, else the default project location; every outcome, failures included, goes to
    // `report`. A folder becomes the project's folder only when its save or open succeeded.
    /// Runs Save: into the project folder, or as Save As when the project has none yet.
    void save();
    /// Saves into a chosen folder, which later saves then use.
    void saveAs();
    /// Loads the project of a chosen folder.
    void openProject();
    /// Starts a new, empty project ("Untitled", default settings) with no folder.
    void newProject();
    void refreshUndoState();

private:
    std::optional<std::filesystem::path> chooseProjectFolder();
    EngineServices::Report reportThenUseFolder(std::optional<std::filesystem::path> folder);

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
