/*
 * Starts one QApplication for the test process and builds the App that a test drives, its dialogs
 * answered by callbacks that read the fixture's fields. The global environment redirects the
 * user's folders before the first test; the AppTest constructor then opens the ini file, applies a
 * shortcut preset and calls makeApp. The main window comes later, at the first call of window().
 * Waiting is done by pumping Qt events in processUntil, because a blocked main thread would stall
 * the App.
 */
#include <gtest/gtest.h>

#include "AppTestSupport.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <cstdlib>

#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaApp/KeyboardShortcutManager.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/MainWindowView.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAppTesting {

namespace {

// One QApplication for the whole test process, on the offscreen platform unless one is chosen, with the
// user's folders pointed into a temporary folder so that no real preference is read or written.
class QtEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        home_ = std::make_unique<TestSupport::TempDir>("orvanta-app-home");
        // Set before the QApplication exists, so that paths Qt looks up from then on lie in the
        // temporary folder.
        setenv("XDG_CONFIG_HOME", (home_->path() / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home_->path() / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home_->path() / "cache").c_str(), 1);
        // QApplication keeps a reference to argc and the argv pointer, so both must outlive SetUp.
        static int argc = 1;
        static char name[] = "OrvantaAppTests";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<QApplication>(argc, argv);
        QApplication::setOrganizationName("Orvanta");
        QApplication::setApplicationName("OrvantaTests");
    }
    void TearDown() override {
        application_.reset();
        home_.reset();
    }

private:
    std::unique_ptr<TestSupport::TempDir> home_;
    std::unique_ptr<QApplication> application_;
};

// gtest takes ownership of the environment; the variable is there to make the registration run
// during static initialisation.
[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

bool processUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        // The condition is tested before the clock, so one that already holds returns true without
        // processing an event.
        if (timer.elapsed() > 60'000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

AppTest::AppTest() {
    settings =
        std::make_unique<QSettings>(QString::fromStdString((folder / "settings.ini").string()), QSettings::IniFormat);
    OrvantaApp::KeyboardShortcutManager::shared().applyPreset(OrvantaApp::NLEPreset::davinciResolve);
    makeApp();
}

void AppTest::makeApp(std::optional<std::chrono::milliseconds> autoSaveInterval) {
    OrvantaApp::AppOptions options;
    options.remoteControlPort = 0;
    // A plain pointer: settings is declared before app, so it is destroyed after it.
    options.settings = settings.get();
    options.silentAudio = true;
    options.chooseFolder = [this](QWidget*, const std::filesystem::path& start) {
        openStartedIn = start;
        return chosenFolder;
    };
    options.chooseNewProjectFolder = [this](QWidget*, const std::filesystem::path&, const QString&) {
        return chosenFolder;
    };
    options.askToSaveChanges = [this](QWidget*, const QString& name) {
        ++saveQuestions;
        askedName = name;
        return saveAnswer;
    };
    options.confirm = [this](QWidget*, const QString&, const QString&) {
        ++confirmations;
        return confirmAnswer;
    };
    // Both flags are read here, and the constructor has already made one App, so a test that sets
    // a flag must call makeApp again.
    if (!realRecoveryQuestion)
        options.askToRecover = [this](QWidget*, const QString&) {
            ++recoveryQuestions;
            return recoveryAnswer;
        };
    if (!realQuit) options.quit = [this] { ++quits; };
    options.recoveryFolder = folder / "recovery";
    options.autoSaveInterval = autoSaveInterval;
    options.chooseFile = [this](QWidget*, const QString&, const QString&, bool) { return chosenFile; };
    app = std::make_unique<OrvantaApp::App>(std::move(options));
}

OrvantaApp::MainWindowView& AppTest::window() {
    if (!main) {
        main = &app->openMainWindow();
        QApplication::setActiveWindow(main);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(main));
        EXPECT_TRUE(processUntil([this] { return app->engine().handlersRegistered(); }));
    }
    return *main;
}

TimelineKit::TimelineModel& AppTest::timeline() { return OrvantaAPI::liveTimeline(app->engine()); }

AppTest::~AppTest() {
    app.reset();
    QCoreApplication::processEvents();
    // processEvents does not carry out deleteLater requests outside a running event loop, so they
    // are delivered explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace OrvantaAppTesting
