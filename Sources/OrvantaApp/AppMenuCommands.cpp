/*
 * Builds a main window's menu bar and carries out the project commands behind it: new, open, save,
 * save as and quit. Most menu items act on the engine straight away, through EngineServices or
 * TimelineActions. Commands that would give up the current project first pass through
 * whenWorkIsSafe, which may run a save and hands the command on as the step to take once that save
 * has succeeded. Save, open and new all finish in the callback made by reportThenUseFolder, which
 * records the project's folder, remembers its location in the settings, reports the outcome and
 * then runs the follow-up step. The folder in the context therefore decides whether Save writes at
 * once or turns into Save As.
 */
#include "OrvantaApp/AppMenuCommands.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFileDialog>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QUrl>

#include "OrvantaAPI/Facades/SelectionAPI.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "ProjectModel/ProjectFileManager.h"
#include "OrvantaApp/Common/HomePath.h"
#include "OrvantaApp/Common/ReportDialog.h"
#include "OrvantaApp/EngineServices.h"
#include "OrvantaApp/InterchangeMenu.h"
#include "OrvantaApp/MenuShortcuts.h"
#include "OrvantaApp/TimelineActions.h"
#include "OrvantaApp/UpdateManager.h"
#include "OrvantaApp/WorkspaceManager.h"
#include "ViewerKit/TransportController.h"

namespace OrvantaApp {

namespace {

// Makes a menu item and connects it to its action. An empty key sets no shortcut here, which
// leaves the key to the caller, and an empty function gives a disabled item.
QAction* addItem(QMenu& menu, const QString& title, const QKeySequence& key, std::function<void()> run) {
    auto* item = menu.addAction(title);
    if (!key.isEmpty()) item->setShortcut(key);
    // The key works while the item's own window is the active one, so several main windows can
    // carry the same shortcuts without becoming ambiguous to Qt.
    item->setShortcutContext(Qt::WindowShortcut);
    if (run) {
        // The item is also the context object of the connection, so the stored function goes when
        // the item is deleted.
        QObject::connect(item, &QAction::triggered, item, [run = std::move(run)] { run(); });
    } else {
        item->setEnabled(false);  // not available yet: a disabled item rather than one that does nothing
    }
    return item;
}

// Pairs each workspace with the action whose shortcut switches to it. A new workspace type needs a
// case here, or its menu item would share the key of the edit workspace.
ActionID workspaceAction(WorkspaceType type) {
    switch (type) {
    case WorkspaceType::edit:
        return ActionID::workspaceEdit;
    case WorkspaceType::color:
        return ActionID::workspaceColor;
    case WorkspaceType::audio:
        return ActionID::workspaceAudio;
    case WorkspaceType::effects:
        return ActionID::workspaceEffects;
    case WorkspaceType::deliver:
        return ActionID::workspaceDeliver;
    }
    // Reached only by a value outside the cases above; it gives the function a result on every
    // path.
    return ActionID::workspaceEdit;
}

}  // namespace

// The setting may begin with "~", which std::filesystem takes as an ordinary folder name, so the
// home folder is put in before the path is made. The App also sweeps this location for stale
// temporaries when it starts.
std::filesystem::path defaultProjectLocation(QSettings& settings) {
    const auto text = settings.value("defaultProjectLocation", "~/Documents/Orvanta").toString();
    return std::filesystem::path(withHomeExpanded(text).toStdString());
}

// The window is the QObject parent, so this object is deleted with it. Many of the items capture a
// plain reference to the engine and do not keep it alive: the engine has to outlast the window,
// which App's destructor ensures by deleting the main windows before it lets go of the engine.
AppMenuCommands::AppMenuCommands(AppContext& context, QMainWindow& window, WorkspaceManager& workspace,
                                 std::function<void(bool, const std::string&)> report)
    : QObject(&window), context_(context), window_(&window), workspace_(workspace), report_(std::move(report)) {
    auto& engine = *context_.engine;
    auto* bar = window.menuBar();
    using K = QKeySequence;
    namespace T = TimelineActions;
    // Items that carry a shortcut action take their key from the shortcut table; the others keep a fixed one.
    auto* menuShortcuts = new MenuShortcuts(*context_.shortcuts, this);
    // The item is made without a key because bind ties it to the action in the shortcut table. The
    // lambda keeps the pointer by value, and the MenuShortcuts object belongs to this one.
    const auto bound = [menuShortcuts](QMenu& menu, const QString& title, ActionID action, std::function<void()> run) {
        auto* item = addItem(menu, title, {}, std::move(run));
        menuShortcuts->bind(item, action);
        return item;
    };

    auto* file = bar->addMenu(tr("&File"));
    // The outer function asks about unsaved work and the inner one replaces the project, so a
    // cancelled question or a failed save leaves the current project open.
    bound(*file, "New Project", ActionID::newProject, [this] { whenWorkIsSafe([this] { newProject(); }); });
    bound(*file, "Open Project...", ActionID::openProject, [this] { whenWorkIsSafe([this] { openProject(); }); });
    file->addSeparator();
    bound(*file, "Import Media...", ActionID::importMedia, [this, &engine] {
        const auto names = QFileDialog::getOpenFileNames(window_, tr("Import Media"));
        // An empty list means the chooser was cancelled; nothing is imported or reported.
        if (names.isEmpty()) return;
        std::vector<std::filesystem::path> files;
        for (const auto& name : names) files.emplace_back(name.toStdString());
        EngineServices::importMedia(engine, std::move(files), report_);
    });
    addInterchangeMenus(*file, context_, window, report_);
    file->addSeparator();
    bound(*file, "Save", ActionID::save, [this] { save(); });
    bound(*file, "Save As...", ActionID::saveAs, [this] { saveAs(); });
    file->addSeparator();
    // Close goes directly to the window, while Quit below settles the unsaved work first and then
    // ends the whole editor.
    addItem(*file, "Close Window", K(Qt::CTRL | Qt::Key_W), [this] { window_->close(); });
    addItem(*file, "Quit", K(Qt::CTRL | Qt::Key_Q), [this] { whenWorkIsSafe([this] { quit(); }); });

    auto* edit = bar->addMenu(tr("&Edit"));
    // Both items are kept in members because refreshUndoState rewrites their titles and enabled
    // states.
    undo_ = bound(*edit, "Undo", ActionID::undo, [this, &engine] { EngineServices::undo(engine, report_); });
    redo_ = bound(*edit, "Redo", ActionID::redo, [this, &engine] { EngineServices::redo(engine, report_); });
    edit->addSeparator();
    bound(*edit, "Select All", ActionID::selectAll, [&engine] { engine.selection().selectAll(); });
    bound(*edit, "Deselect All", ActionID::deselectAll, [&engine] { engine.selection().deselectAll(); });
    edit->addSeparator();
    bound(*edit, "Delete (Lift)", ActionID::deleteClips, [&engine] { T::liftSelectedClips(engine); });
    bound(*edit, "Ripple Delete", ActionID::rippleDelete, [&engine] { T::rippleDeleteSelectedClips(engine); });
    edit->addSeparator();
    addItem(*edit, "Settings...", K(Qt::CTRL | Qt::Key_Comma), [this] { context_.openWindow("settings"); });

    auto* mark = bar->addMenu(tr("&Mark"));
    // The playhead is read when the item is triggered, not when the menu is built.
    bound(*mark, "Set In Point", ActionID::setInPoint,
          [&engine] { EngineServices::setInPoint(engine, engine.transport().currentTime()); });
    bound(*mark, "Set Out Point", ActionID::setOutPoint,
          [&engine] { EngineServices::setOutPoint(engine, engine.transport().currentTime()); });
    bound(*mark, "Clear In Point", ActionID::clearInPoint, [&engine] { EngineServices::clearInPoint(engine); });
    bound(*mark, "Clear Out Point", ActionID::clearOutPoint, [&engine] { EngineServices::clearOutPoint(engine); });
    mark->addSeparator();
    bound(*mark, "Add Marker", ActionID::addMarker, [&engine] { T::addMarkerAtPlayhead(engine); });
    bound(*mark, "Next Marker", ActionID::nextMarker, [&engine] { T::navigateToNextMarker(engine); });
    bound(*mark, "Previous Marker", ActionID::previousMarker, [&engine] { T::navigateToPreviousMarker(engine); });

    auto* clip = bar->addMenu(tr("&Clip"));
    bound(*clip, "Blade", ActionID::blade, [&engine] { T::bladeAtPlayhead(engine); });
    bound(*clip, "Blade All", ActionID::bladeAll, [&engine] { T::bladeAllAtPlayhead(engine); });
    clip->addSeparator();
    bound(*clip, "Enable/Disable", ActionID::toggleClipEnabled, [&engine] { T::toggleClipEnabled(engine); });
    clip->addSeparator();
    // One frame lasts the inverse of the frame rate, hence the swapped parts: at 30000/1001 frames
    // a second the slip is 1001/30000 s. The rate is read at each use, so a project with another
    // rate gets its own frame length.
    addItem(*clip, "Slip +1 Frame", {}, [&engine] {
        const auto rate = EngineServices::projectFrameRate(engine);
        T::slipSelected(engine, CoreMediaPlus::Rational(rate.denominator(), rate.numerator()));
    });
    // The same length with the sign on the numerator: at 25/1 the slip is -1/25 s.
    addItem(*clip, "Slip -1 Frame", {}, [&engine] {
        const auto rate = EngineServices::projectFrameRate(engine);
        T::slipSelected(engine, CoreMediaPlus::Rational(-rate.denominator(), rate.numerator()));
    });

    auto* timeline = bar->addMenu(tr("&Timeline"));
    bound(*timeline, "Add Video Track", ActionID::addVideoTrack, [&engine] { T::addVideoTrack(engine); });
    bound(*timeline, "Add Audio Track", ActionID::addAudioTrack, [&engine] { T::addAudioTrack(engine); });
    timeline->addSeparator();
    bound(*timeline, "Toggle Snapping", ActionID::toggleSnapping, [&engine] { T::toggleSnapping(engine); });

    auto* view = bar->addMenu(tr("&View"));
    bound(*view, "Play/Pause", ActionID::playPause, [&engine] { T::playPause(engine); });
    bound(*view, "Stop", ActionID::stop, [&engine] { T::stop(engine); });
    bound(*view, "Step Forward", ActionID::stepForward, [&engine] { T::stepForward(engine); });
    bound(*view, "Step Backward", ActionID::stepBackward, [&engine] { T::stepBackward(engine); });
    view->addSeparator();
    bound(*view, "Go to Start", ActionID::goToStart, [&engine] { T::goToStart(engine); });
    bound(*view, "Go to End", ActionID::goToEnd, [&engine] { T::goToEnd(engine); });

    auto* workspaceMenu = bar->addMenu(tr("W&orkspace"));
    for (auto type : allWorkspaceTypes) {
        // The name is passed with its explicit length, so it need not end in a null character.
        bound(*workspaceMenu, QString::fromUtf8(rawValue(type).data(), static_cast<qsizetype>(rawValue(type).size())),
              workspaceAction(type), [this, type] { workspace_.switchTo(type); });
    }

    auto* help = bar->addMenu(tr("&Help"));
    addItem(*help, "Orvanta Help", {}, [] { QDesktopServices::openUrl(QUrl(QString(productSite) + "/docs")); });
    help->addSeparator();
    addItem(*help, "Keyboard Shortcuts", K(Qt::CTRL | Qt::Key_Slash),
            [this] { context_.openWindow("keyboard-shortcuts-reference"); });
    help->addSeparator();
    addItem(*help, "Release Notes", {}, [] { QDesktopServices::openUrl(QUrl(QString(productSite) + "/releases")); });
    help->addSeparator();
    addItem(*help, "About Orvanta", {}, [this] {
        QMessageBox::about(window_, tr("About Orvanta"),
                           tr("Orvanta\nA non-linear video editor for Linux.\nGPL-3.0-or-later."));
    });
    // Without an update service the item is left out. Otherwise it takes the current state first
    // and then follows the signal, since a signal alone would say nothing about the state before
    // its first change.
    if (context_.updates) {
        auto* check = addItem(*help, "Check for Updates...", {}, [this] { context_.updates->checkForUpdates(); });
        check->setEnabled(context_.updates->canCheckForUpdates());
        connect(context_.updates, &UpdateManager::canCheckForUpdatesChanged, check, &QAction::setEnabled);
    }

    // This has to come after the Edit menu is built, because refreshUndoState uses undo_ and redo_
    // without checking them. The direct call below gives both items their state before any change
    // in the history.
    historyConnection_ = EngineServices::observeHistory(engine, [this] { refreshUndoState(); });
    refreshUndoState();
}

// Finds an item by the menu's title without its "&" mark, so "W&orkspace" is found as "Workspace".
// The item's own text must match exactly as it stands now, which for undo and redo is the title
// last set by refreshUndoState. Gives null when nothing matches.
QAction* AppMenuCommands::action(const QString& menu, const QString& title) const {
    if (!window_) return nullptr;
    for (auto* top : window_->menuBar()->actions()) {
        if (!top->menu() || top->text().remove('&') != menu) continue;
        for (auto* item : top->menu()->actions()) {
            if (item->text() == title) return item;
        }
    }
    return nullptr;
}

void AppMenuCommands::refreshUndoState() {
    auto& engine = *context_.engine;
    undo_->setEnabled(EngineServices::canUndo(engine));
    undo_->setText(QString::fromStdString(EngineServices::undoMenuTitle(engine)));
    redo_->setEnabled(EngineServices::canRedo(engine));
    redo_->setText(QString::fromStdString(EngineServices::redoMenuTitle(engine)));
}

namespace {

constexpr const char* lastLocationKey = "lastProjectLocation";

// The overload with an error code makes a failed lookup count as "no project" instead of throwing
// out of a menu action.
bool holdsProject(const std::filesystem::path& folder) {
    std::error_code error;
    return std::filesystem::exists(folder / ProjectModel::ProjectFileManager::projectFileName, error);
}

}  // namespace

// Where the choosers start: the location of the last project saved or opened, else the default location.
std::filesystem::path AppMenuCommands::projectLocation() const {
    // The remembered location is used only while it is still a folder, so a removed or unmounted
    // one falls back to the default. Without settings the path is empty.
    if (context_.settings) {
        const auto last = context_.settings->value(lastLocationKey).toString();
        if (!last.isEmpty() && QFileInfo(last).isDir()) return std::filesystem::path(last.toStdString());
        return defaultProjectLocation(*context_.settings);
    }
    return {};
}

EngineServices::Report AppMenuCommands::reportThenUseFolder(std::optional<std::filesystem::path> folder,
                                                            std::function<void()> then) {
    // The folder becomes the project's only once the operation succeeded; the window may be gone by then.
    return [self = QPointer<AppMenuCommands>(this), folder = std::move(folder), then = std::move(then)](
               bool ok, const std::string& message) {
        if (!self) return;
        if (ok) {
            // An empty folder is stored as well: after New Project it clears the old one, so the
            // next Save asks for a place instead of writing over the previous project.
            self->context_.projectFolder = folder;
            // The parent is remembered, not the project folder itself: for /films/trip the next
            // chooser starts in /films.
            if (folder && self->context_.settings)
                self->context_.settings->setValue(lastLocationKey,
                                                  QString::fromStdString(folder->parent_path().string()));
        }
        // The follow-up runs last, when the folder is already recorded, because it may open
        // another project or quit. After a failure it is dropped, so a failed save never leads on
        // to the step that would give up the work.
        self->report_(ok, message);
        if (ok && then) then();
    };
}

// The follow-up step travels along either way, so a first save that has to ask for a folder still
// continues with what the user wanted.
void AppMenuCommands::save(std::function<void()> then) {
    if (!context_.projectFolder) {
        saveAs(std::move(then));
        return;
    }
    EngineServices::saveProject(*context_.engine, *context_.projectFolder,
                                reportThenUseFolder(context_.projectFolder, std::move(then)));
}

void AppMenuCommands::saveAs(std::function<void()> then) {
    auto& engine = *context_.engine;
    const auto location = context_.projectFolder ? context_.projectFolder->parent_path() : projectLocation();
    const auto chosen = context_.chooseNewProjectFolder
                            ? context_.chooseNewProjectFolder(
                                  window_, location, QString::fromStdString(EngineServices::projectName(engine)))
                            : std::nullopt;
    // A path ending in a slash has an empty file name and could not name the project, so it is
    // treated like a cancelled choice. Returning here also drops the follow-up step, which
    // abandons a waiting quit, open or new.
    if (!chosen || chosen->filename().empty()) {
        report_(false, "Save cancelled: no project folder chosen");
        return;
    }
    const auto name = QString::fromStdString(chosen->filename().string());
    // Saving again into the project's own folder needs no question; another folder that holds a
    // project does. With no way to ask, the answer counts as no.
    if (chosen != context_.projectFolder && holdsProject(*chosen)) {
        const bool replace =
            context_.confirm && context_.confirm(window_, "Replace Project",
                                                 "The folder “" + name + "” already holds a project. Replace it?");
        if (!replace) {
            report_(false, "Save cancelled: “" + name.toStdString() + "” already holds a project");
            return;
        }
    }
    // The rename comes before the save so that the project is written under the name of its
    // folder.
    EngineServices::renameProject(engine, name.toStdString());
    EngineServices::saveProject(engine, *chosen, reportThenUseFolder(*chosen, std::move(then)));
}

// Choosing a folder changes nothing yet; the context keeps the old project folder until the load
// has succeeded.
void AppMenuCommands::openProject() {
    const auto chosen = context_.chooseFolder ? context_.chooseFolder(window_, projectLocation()) : std::nullopt;
    if (!chosen) {
        report_(false, "Open cancelled: no project folder chosen");
        return;
    }
    // What the file held that the editor left out, changed or did not find is listed beside the window.
    auto showLoadReport = [self = QPointer<AppMenuCommands>(this), name = chosen->filename().string()] {
        // The load may end after the window has closed, so both are checked before a dialog is
        // attached to it.
        if (!self || !self->window_) return;
        const auto lines = EngineServices::loadReport(*self->context_.engine);
        if (lines.empty()) return;
        showReportDialog(*self->window_,
                         {"loadReport", tr("Load Report"),
                          tr("“%1” was opened. What the editor left out, changed or did not find:")
                              .arg(QString::fromStdString(name))},
                         lines);
    };
    EngineServices::openProject(*context_.engine, *chosen, reportThenUseFolder(*chosen, std::move(showLoadReport)));
}

void AppMenuCommands::newProject() {
    // A new project has no folder until it is saved.
    EngineServices::newProject(*context_.engine, reportThenUseFolder(std::nullopt));
}

void AppMenuCommands::quit() {
    if (context_.quit) context_.quit();
}

// Runs the step at once when nothing is modified or the user gives up the changes. On Save it is
// handed to save() and may run after this method has returned; on Cancel it is dropped.
void AppMenuCommands::whenWorkIsSafe(std::function<void()> proceed) {
    auto& engine = *context_.engine;
    if (!EngineServices::isModified(engine)) {
        proceed();
        return;
    }
    // With no question installed the answer is cancel, so unsaved work is not given up unasked.
    const auto answer =
        context_.askToSaveChanges
            ? context_.askToSaveChanges(window_, QString::fromStdString(EngineServices::projectName(engine)))
            : SaveChangesAnswer::cancel;
    switch (answer) {
    case SaveChangesAnswer::save:
        save(std::move(proceed));
        break;
    case SaveChangesAnswer::dontSave:
        proceed();
        break;
    case SaveChangesAnswer::cancel:
        break;
    }
}

}  // namespace OrvantaApp
