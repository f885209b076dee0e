#pragma once
// The fixture of the tests that work in one real main window of an App: the window opened, active and shown, and
// the engine harness over the App's engine (its handlers registered), taken down before the App.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <memory>

#include "AppTestSupport.h"
#include "EngineHarness.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/MainWindowView.h"

namespace OrvantaAppTesting {

class WindowTest : public AppTest {
protected:
    void SetUp() override {
        window = &app->openMainWindow();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        harness = std::make_unique<EngineHarness>(app->context().engine);
    }
    void TearDown() override { harness.reset(); }

    OrvantaAPI::OrvantaEngine& engine() { return app->engine(); }

    OrvantaApp::MainWindowView* window = nullptr;
    std::unique_ptr<EngineHarness> harness;
};

}  // namespace OrvantaAppTesting
