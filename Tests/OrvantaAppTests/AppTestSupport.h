#pragma once
// Shared pieces of the application tests: a QApplication on the offscreen platform made once for the
// process (with its settings in a temporary folder), and a fixture holding one App whose preferences
// live in a fresh ini file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "OrvantaApp/App.h"
#include "Support/TempDir.h"

namespace OrvantaAppTesting {

/// Processes Qt events until `done()` holds or about five seconds of event processing have passed.
bool processUntil(const std::function<bool()>& done);

class AppTest : public ::testing::Test {
protected:
    AppTest();
    ~AppTest() override;

    TestSupport::TempDir folder{"orvanta-app-test"};
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<OrvantaApp::App> app;
    std::optional<std::filesystem::path> chosenFolder;  // what the stub folder chooser answers
    std::optional<std::filesystem::path> chosenFile;    // what the stub file chooser answers
};

}  // namespace OrvantaAppTesting
