// Writes PNGs of the main window in each workspace, the Settings tabs and the shortcut reference window
// into $ORVANTA_SCREENSHOT_DIR (docs/screenshots when run by hand); skipped when the variable is unset.
#include <gtest/gtest.h>

#include <QPixmap>
#include <QSettings>
#include <QTabWidget>
#include <QTest>

#include <cstdlib>

#include "AppTestSupport.h"
#include "OrvantaApp/MainWindowView.h"
#include "OrvantaApp/WorkspaceManager.h"

using namespace OrvantaApp;

class ScreenshotTest : public OrvantaAppTesting::AppTest {};

TEST_F(ScreenshotTest, WritesTheWindows) {
    const char* target = std::getenv("ORVANTA_SCREENSHOT_DIR");
    if (!target) GTEST_SKIP() << "ORVANTA_SCREENSHOT_DIR is not set";
    const QString dir = QString::fromLocal8Bit(target);
    const auto save = [&](QWidget& widget, const QString& name) {
        QCoreApplication::processEvents();
        ASSERT_TRUE(widget.grab().save(dir + "/" + name + ".png")) << name.toStdString();
    };
    auto& window = app->openMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (auto type : allWorkspaceTypes) {
        window.workspace().switchTo(type);
        save(window, "main-" + QString::fromLatin1(rawValue(type).data()).toLower());
    }
    auto* settings = app->openWindow("settings");
    auto* tabs = settings->findChild<QTabWidget*>("settingsTabs");
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        save(*settings, "settings-" + tabs->tabText(i).toLower());
    }
    save(*app->openWindow("keyboard-shortcuts-reference"), "keyboard-shortcuts");
    save(*app->openWindow("detached-multicam"), "multicam-viewer");
}
