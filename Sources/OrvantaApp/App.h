#pragma once
// App: the top of the application. It makes the process's one OrvantaEngine (project "Untitled"), the
// one UpdateManager, and the windows: any number of main windows (the first opened at start), the four
// single panel windows "detached-inspector", "detached-browser", "detached-scopes", "detached-multicam",
// the Settings window ("settings") and the keyboard-shortcut reference window
// ("keyboard-shortcuts-reference"). A single window opened again is brought forward, never doubled; while a
// detached panel's window is open, the main windows leave that panel out (DetachedPanels).
// Each time a main window comes on screen the remote-control server is asked to start (127.0.0.1, the
// configured port, at most 10 connections); a failure is logged and the window works on without it.
#include <QObject>
#include <QPointer>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <map>
#include <memory>
#include <vector>

#include "OrvantaApp/AppContext.h"
#include "OrvantaApp/UpdateManager.h"

class QSettings;
class QWidget;

namespace Platform::Core {
class MainExecutorScope;
}

namespace OrvantaApp {

class AutoSaver;
class DetachedPanels;
class MainWindowView;
class PlaybackPreferences;
class QtMainExecutor;

struct AppOptions {
    std::uint16_t remoteControlPort = 8080;
    /// The updater behind "Check for Updates..."; none gives the Linux updater, which cannot check.
    std::unique_ptr<Updater> updater;
    /// Where preferences live; none means the application's QSettings.
    QSettings* settings = nullptr;
    /// Replace the modal dialogs (tests): the folder chooser of Open, the name-and-location chooser of Save As,
    /// the "Save changes" question and the yes/no questions.
    decltype(AppContext::chooseFolder) chooseFolder;
    decltype(AppContext::chooseNewProjectFolder) chooseNewProjectFolder;
    decltype(AppContext::askToSaveChanges) askToSaveChanges;
    decltype(AppContext::confirm) confirm;
    /// Replaces the "Recover Unsaved Work" question (tests).
    decltype(AppContext::askToRecover) askToRecover;
    /// Replaces the end of the application's event loop once quitting is decided (tests).
    std::function<void()> quit;
    /// Where a never-saved project's auto-save goes; none: AutoSaver::defaultRecoveryFolder().
    std::optional<std::filesystem::path> recoveryFolder;
    /// Replaces the auto-save preference's minutes (tests).
    std::optional<std::chrono::milliseconds> autoSaveInterval;
    /// Replaces the file chooser of the interchange imports and exports (tests).
    decltype(AppContext::chooseFile) chooseFile;
    /// The engine's audio goes to the null sink (tests and headless runs).
    bool silentAudio = false;
    /// The engine's audio goes to a running JACK server instead of ALSA's default output (`--jack`).
    bool jackAudio = false;
    /// Pre-renders the frames around the playhead into the frame cache the program player reads, so that
    /// heavy effects play smoothly once rendered; the editor turns it on, tests leave it off.
    bool backgroundRendering = false;
    /// The bytes of composed frames kept for playback (`--frame-cache-mb`); none: the engine's default.
    std::optional<std::int64_t> frameCacheBytes;
};

class App final : public QObject {
    Q_OBJECT
public:
    /// Needs a QApplication; installs its main executor unless one is installed already.
    explicit App(AppOptions options = {});
    ~App() override;

    OrvantaAPI::OrvantaEngine& engine() { return *context_.engine; }
    AppContext& context() { return context_; }
    /// Opens a new main window (shown).
    MainWindowView& openMainWindow();
    const std::vector<QPointer<MainWindowView>>& mainWindows() const { return mainWindows_; }
    /// Opens or brings forward the single window with this identifier; null for an unknown identifier.
    QWidget* openWindow(const QString& identifier);
    /// The single window with this identifier when it exists.
    QWidget* window(const QString& identifier) const;
    AutoSaver& autoSaver() { return *autoSaver_; }
    /// How many times a main window asked for the server and how many starts failed.
    int serverStartRequests() const { return serverStartRequests_; }
    int serverStartFailures() const { return serverStartFailures_; }

private:
    void installDialogs(AppOptions& options);
    void quit();
    void finishExport();
    void finishCommands();
    void awaitEngineEnd(const std::weak_ptr<OrvantaAPI::OrvantaEngine>& engine);
    void startRemoteControl();

    std::unique_ptr<QtMainExecutor> executor_;
    std::unique_ptr<Platform::Core::MainExecutorScope> executorScope_;
    std::unique_ptr<QSettings> ownSettings_;
    AppContext context_;
    std::unique_ptr<UpdateManager> updates_;
    std::unique_ptr<AutoSaver> autoSaver_;
    std::unique_ptr<PlaybackPreferences> playbackPreferences_;
    std::unique_ptr<DetachedPanels> detachedPanels_;
    std::function<void()> endEventLoop_;
    std::uint16_t port_;
    std::vector<QPointer<MainWindowView>> mainWindows_;
    std::map<QString, QPointer<QWidget>> singles_;
    /// Quit was chosen and the user decided about the work: the recovery copy goes when the editor ends.
    bool quitDecided_ = false;
    int serverStartRequests_ = 0;
    int serverStartFailures_ = 0;
};

}  // namespace OrvantaApp
