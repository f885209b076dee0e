#include "OrvantaApp/App.h"

#include <chrono>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QWidget>

#include "CommandBus/CommandDispatcher.h"
#include "OrvantaAPI/Facades/RenderConfigAPI.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaAPI/Facades/ExportAPI.h"
#include "OrvantaApp/AppMenuCommands.h"
#include "OrvantaApp/AutoSaver.h"
#include "OrvantaApp/Common/FrameRatePreference.h"
#include "OrvantaApp/DetachedPanelWindow.h"
#include "OrvantaApp/MulticamViewerView.h"
#include "OrvantaApp/DetachedPanels.h"
#include "OrvantaApp/EngineServices.h"
#include "OrvantaApp/InterchangeMenu.h"
#include "OrvantaApp/KeyboardShortcutManager.h"
#include "OrvantaApp/KeyboardShortcutsHelpView.h"
#include "OrvantaApp/MainWindowView.h"
#include "OrvantaApp/PlaybackPreferences.h"
#include "OrvantaApp/Preferences.h"
#include "OrvantaApp/QtMainExecutor.h"
#include "OrvantaApp/RecoveryQuestion.h"
#include "OrvantaApp/SaveProjectDialog.h"
#include "OrvantaApp/SettingsView.h"
#include "OrvantaApp/UpdateManager.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/TemporaryFiles.h"

namespace OrvantaApp {

App::App(AppOptions options) : port_(options.remoteControlPort) {
    if (!Platform::Core::hasMainExecutor()) {
        executor_ = std::make_unique<QtMainExecutor>();
        executorScope_ = std::make_unique<Platform::Core::MainExecutorScope>(*executor_);
    }
    if (options.settings) {
        context_.settings = options.settings;
    } else {
        ownSettings_ = std::make_unique<QSettings>("Orvanta", "Orvanta");
        context_.settings = ownSettings_.get();
    }
    OrvantaAPI::OrvantaEngineOptions engineOptions;
    if (options.jackAudio) engineOptions.audioDevice = Platform::Audio::AudioOutputOptions::Device::jack;
    if (options.silentAudio) engineOptions.audioDevice = Platform::Audio::AudioOutputOptions::Device::nullSink;
    engineOptions.frameCacheBytes = options.frameCacheBytes;
    engineOptions.newProjectFrameRate = [settings = context_.settings] {
        return FrameRatePreference::current(*settings);
    };
    // A save killed before its rename leaves a temporary in the project folder: the project location and
    // its project folders are swept of those at start.
    Platform::Core::removeStaleTemporariesWithin(defaultProjectLocation(*context_.settings));
    Preferences::shared().install(context_.settings);
    context_.engine = OrvantaAPI::OrvantaEngine::make("Untitled", engineOptions);
    if (options.backgroundRendering) context_.engine->renderConfig().startBackgroundRendering();
    context_.shortcuts = &KeyboardShortcutManager::shared();
    updates_ = std::make_unique<UpdateManager>(options.updater ? std::move(options.updater)
                                                               : std::make_unique<UnavailableUpdater>());
    context_.updates = updates_.get();
    context_.openWindow = [this](const QString& identifier) { openWindow(identifier); };
    detachedPanels_ = std::make_unique<DetachedPanels>();
    context_.detachedPanels = detachedPanels_.get();
    installDialogs(options);
    context_.chooseFile = options.chooseFile ? std::move(options.chooseFile) : chooseFileWithDialog;
    endEventLoop_ = options.quit ? std::move(options.quit) : std::function<void()>([] { QCoreApplication::quit(); });
    context_.quit = [this] { quit(); };
    context_.reportToWindows = [this](bool ok, const std::string& message) {
        for (auto& window : mainWindows_)
            if (window) window->showOutcome(ok, message);
    };
    autoSaver_ = std::make_unique<AutoSaver>(
        context_, options.recoveryFolder.value_or(AutoSaver::defaultRecoveryFolder()), options.autoSaveInterval);
    playbackPreferences_ = std::make_unique<PlaybackPreferences>(context_.engine);
    // The last window closed: the user kept or gave up the work on the way (MainWindowView asks).
    connect(qApp, &QGuiApplication::lastWindowClosed, this, [this] { autoSaver_->discardRecovery(); });
    context_.onMainWindowAppear = [this] { startRemoteControl(); };
}

void App::installDialogs(AppOptions& options) {
    context_.chooseFolder =
        options.chooseFolder
            ? std::move(options.chooseFolder)
            : [](QWidget* parent, const std::filesystem::path& start) -> std::optional<std::filesystem::path> {
        const auto chosen =
            QFileDialog::getExistingDirectory(parent, "Open Project", QString::fromStdString(start.string()));
        if (chosen.isEmpty()) return std::nullopt;
        return std::filesystem::path(chosen.toStdString());
    };
    context_.chooseNewProjectFolder =
        options.chooseNewProjectFolder ? std::move(options.chooseNewProjectFolder) : &SaveProjectDialog::choose;
    context_.askToSaveChanges =
        options.askToSaveChanges ? std::move(options.askToSaveChanges) : [](QWidget* parent, const QString& name) {
            QMessageBox box(QMessageBox::Warning, "Orvanta", "Save changes to “" + name + "”?",
                            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
            box.setInformativeText("Your changes are lost if you don't save them.");
            box.button(QMessageBox::Discard)->setText("Don't Save");
            box.setDefaultButton(QMessageBox::Save);
            switch (box.exec()) {
            case QMessageBox::Save:
                return SaveChangesAnswer::save;
            case QMessageBox::Discard:
                return SaveChangesAnswer::dontSave;
            default:
                return SaveChangesAnswer::cancel;
            }
        };
    context_.confirm =
        options.confirm ? std::move(options.confirm) : [](QWidget* parent, const QString& title, const QString& text) {
            return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
                   QMessageBox::Yes;
        };
    context_.askToRecover = options.askToRecover ? std::move(options.askToRecover) : &askToRecover;
}

// The user decided about the work (saved it, or answered Don't Save): the windows close without asking again,
// and the recovery copy goes once the editor has ended — not while the decision could still be undone.
void App::quit() {
    quitDecided_ = true;
    for (auto& window : mainWindows_)
        if (window) window->approveClose();
    endEventLoop_();
}

App::~App() {
    if (quitDecided_) autoSaver_->discardRecovery();
    for (auto& window : mainWindows_) delete window.data();
    for (auto& [id, window] : singles_) delete window.data();
    autoSaver_.reset();
    playbackPreferences_.reset();
    // Let queued main-executor jobs (seeks, reports) finish while the engine and the executor still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    finishExport();
    finishCommands();
    const std::weak_ptr<OrvantaAPI::OrvantaEngine> engine = context_.engine;
    context_.engine.reset();
    awaitEngineEnd(engine);
    // The engine's threads are joined; what they queued last (a seek's completion, a hop of a task that hops
    // again) runs now, so no task is left waiting for good on a job the executor would drop.
    if (auto* executor = dynamic_cast<QtMainExecutor*>(&Platform::Core::mainExecutor()))
        executor->drain(std::chrono::seconds(10));
    else QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    Preferences::shared().install(nullptr);
}

// A task may still hold the engine when the App lets go of it (a "Before" picture composing on its worker), and
// gives it back on the main executor when it ends; until the engine goes, its players and workers post there.
// So the executor keeps running (and views already closed are deleted) until the engine has gone: only then
// may the executor go with the App.
void App::awaitEngineEnd(const std::weak_ptr<OrvantaAPI::OrvantaEngine>& engine) {
    QDeadlineTimer deadline(std::chrono::seconds(60));
    while (!engine.expired()) {
        if (deadline.hasExpired()) {
            Platform::Core::Log::line("app", "the engine is still held at the end of the application");
            return;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!engine.expired()) QThread::msleep(1);
    }
}

// Quitting during an export cancels it and lets it end (its worker stops within about 0.1 s) while the
// engine and the executor still exist, so no file is left half-written and no worker outlives the engine.
void App::finishExport() {
    auto& exports = context_.engine->exportAPI();
    if (!exports.cancelExport()) return;
    QDeadlineTimer deadline(std::chrono::seconds(30));
    while (exports.isExporting() && !deadline.hasExpired()) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

// A save (or another command) still running ends while the engine and the main executor exist: its file is
// written whole and its worker does not hop back to an executor that is gone.
void App::finishCommands() {
    auto& dispatcher = context_.engine->dispatcher();
    QDeadlineTimer deadline(std::chrono::seconds(30));
    while (dispatcher.tasksInFlight() > 0 && !deadline.hasExpired()) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

MainWindowView& App::openMainWindow() {
    auto* window = new MainWindowView(context_);
    window->setAttribute(Qt::WA_DeleteOnClose);
    mainWindows_.emplace_back(window);
    window->resize(1280, 780);
    window->show();
    if (mainWindows_.size() == 1) autoSaver_->offerRecovery(window);
    return *window;
}

QWidget* App::window(const QString& identifier) const {
    const auto found = singles_.find(identifier);
    return found == singles_.end() ? nullptr : found->second.data();
}

QWidget* App::openWindow(const QString& identifier) {
    if (auto* existing = window(identifier)) {
        existing->show();
        existing->raise();
        existing->activateWindow();
        return existing;
    }
    QWidget* made = nullptr;
    using Kind = DetachedPanelWindow::Kind;
    using Panel = DetachedPanels::Panel;
    std::optional<Panel> detached;
    if (identifier == "detached-inspector") made = new DetachedPanelWindow(Kind::inspector, context_.engine);
    else if (identifier == "detached-browser") made = new DetachedPanelWindow(Kind::browser, context_.engine);
    else if (identifier == "detached-scopes") made = new DetachedPanelWindow(Kind::scopes, context_.engine);
    else if (identifier == "detached-multicam") made = new MulticamViewerView(context_.engine);
    else if (identifier == "settings") made = new SettingsView(*context_.settings, *context_.shortcuts);
    else if (identifier == "keyboard-shortcuts-reference") made = new KeyboardShortcutsHelpView(*context_.shortcuts);
    if (!made) return nullptr;
    if (identifier == "detached-inspector") detached = Panel::inspector;
    else if (identifier == "detached-browser") detached = Panel::browser;
    else if (identifier == "detached-scopes") detached = Panel::scopes;
    made->setAttribute(Qt::WA_DeleteOnClose);
    singles_[identifier] = made;
    if (detached) {
        // The panel moves into its window; closed (Re-dock), the window gives it back to the main windows.
        detachedPanels_->setDetached(*detached, true);
        connect(made, &QObject::destroyed, detachedPanels_.get(),
                [panels = detachedPanels_.get(), panel = *detached] { panels->setDetached(panel, false); });
    }
    made->show();
    return made;
}

void App::startRemoteControl() {
    ++serverStartRequests_;
    try {
        EngineServices::startRemoteControl(*context_.engine, "127.0.0.1", port_, 10);
    } catch (const std::exception& error) {
        ++serverStartFailures_;
        Platform::Core::Log::line("app", std::string("remote-control server not started: ") + error.what());
    }
}

}  // namespace OrvantaApp
