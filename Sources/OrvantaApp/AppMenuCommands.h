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
    /// Runs Save: into the project folder, asking for one (starting at the default project location) the first time.
    void save();
    void refreshUndoState();

private:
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
