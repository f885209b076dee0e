#pragma once
// Shared pieces of the application tests: a QApplication on the offscreen platform made once for the
// process (with its settings in a temporary folder), and a fixture holding one App whose preferences
// live in a fresh ini file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "OrvantaApp/App.h"
#include "OrvantaApp/RecoveryQuestion.h"
#include "Support/TempDir.h"

namespace TimelineKit {
class TimelineModel;
}

namespace OrvantaAppTesting {

/// Processes Qt events until `done()` holds, or gives up after a minute: wide enough for a sanitizer build on
/// busy cores (no test expects it to give up).
bool processUntil(const std::function<bool()>& done);

class AppTest : public ::testing::Test {
protected:
    AppTest();
    ~AppTest() override;

    /// Makes the App (the constructor does, a test may make a second after dropping the first), its dialogs
    /// answered by the stubs below; `autoSaveInterval` shortens the auto-save interval.
    void makeApp(std::optional<std::chrono::milliseconds> autoSaveInterval = std::nullopt);

    TestSupport::TempDir folder{"orvanta-app-test"};
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<OrvantaApp::App> app;
    std::optional<std::filesystem::path> chosenFolder;  // what the stub folder choosers answer
    std::filesystem::path openStartedIn;                // where the Open chooser last started
    OrvantaApp::SaveChangesAnswer saveAnswer = OrvantaApp::SaveChangesAnswer::cancel;
    int saveQuestions = 0;  // how often "Save changes to …?" was asked
    QString askedName;      // the project name it named
    bool confirmAnswer = false;
    int confirmations = 0;
    OrvantaApp::RecoveryAnswer recoveryAnswer = OrvantaApp::RecoveryAnswer::discard;
    int recoveryQuestions = 0;  // how often "Recover Unsaved Work" was asked
    int quits = 0;              // how often the App ended its event loop
    /// Set before `makeApp`: the App asks the real "Recover Unsaved Work" question, and ends the real event loop
    /// on Quit, instead of the stubs above.
    bool realRecoveryQuestion = false;
    bool realQuit = false;

    std::optional<std::filesystem::path> chosenFile;  // what the stub file chooser answers

    /// The App's main window, opened on first use and returned once it is shown and the engine's handlers are
    /// registered. A test that makes a second App sets `main` back to null first.
    OrvantaApp::MainWindowView& window();
    OrvantaApp::MainWindowView* main = nullptr;
    TimelineKit::TimelineModel& timeline();
};

}  // namespace OrvantaAppTesting
