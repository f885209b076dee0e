// Writes PNGs of the main window in each workspace (its timeline holding real clips of generated media on
// Writes PNGs of the main window in each workspace (its timeline holding real clips of generated media on
// several tracks, markers, a selection with two effects and a disabled clip; the media browser listing the
// imported files; the viewer showing the frame at the playhead), the Edit workspace again with the inspector on
// its Effects tab, the timeline region alone, the viewer region alone, the scopes panel with each scope of that
// frame, the Settings tabs and the shortcut reference window into $ORVANTA_SCREENSHOT_DIR (docs/screenshots
// when run by hand); skipped when the variable is unset.
#include <gtest/gtest.h>

#include <QPixmap>
#include <QSettings>
#include <QTabWidget>
#include <QTest>

#include <cstdlib>

#include "AppTestSupport.h"
#include "EngineHarness.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Inspector/InspectorView.h"
#include "OrvantaApp/MainWindowView.h"
#include "OrvantaApp/Scopes/ScopeView.h"
#include "OrvantaApp/Viewer/ProgramSurfaceView.h"
#include "OrvantaApp/Viewer/ViewerView.h"
#include "OrvantaApp/WorkspaceManager.h"

using namespace OrvantaApp;
using CoreMediaPlus::Rational;

namespace {

class ScreenshotTest : public OrvantaAppTesting::AppTest {};

// A small edit: three generated movies on two video tracks and one audio track, markers in three
// colours, one clip selected, one disabled, one at double speed, the playhead inside the second clip.
void buildEdit(OrvantaAppTesting::EngineHarness& harness) {
    using CoreMediaPlus::TrackType;
    const auto assets =
        harness.importFiles({harness.makeVideo("beach.mov", 6, true), harness.makeVideo("interview.mov", 8, true),
                             harness.makeVideo("city at night.mov", 5)});
    auto& timeline = harness.timeline();
    const auto v1 = harness.addTrack(TrackType::video);
    const auto v2 = harness.addTrack(TrackType::video);
    const auto a1 = harness.addTrack(TrackType::audio);
    const auto first = harness.addClip(v1, Rational(0, 1), Rational(6, 1), assets[0].id);
    const auto second = harness.addClip(v1, Rational(6, 1), Rational(8, 1), assets[1].id);
    harness.addClip(v1, Rational(15, 1), Rational(5, 1), assets[2].id);
    const auto overlay = harness.addClip(v2, Rational(4, 1), Rational(4, 1), assets[2].id);
    harness.addClip(a1, Rational(0, 1), Rational(6, 1), assets[0].id);
    const auto speedy = harness.addClip(a1, Rational(6, 1), Rational(8, 1), assets[1].id);
    timeline.requestSpeedChange(speedy, 2.0);
    timeline.requestSetClipEnabled(overlay, false);
    using Color = TimelineKit::TimelineMarker::Color;
    timeline.requestAddMarker("Intro", Rational(1, 1), TimelineKit::MarkerType::standard, Color::green, "");
    timeline.requestAddMarker("Cut here", Rational(12, 1), TimelineKit::MarkerType::standard, Color::red, "");
    timeline.requestAddMarker("", Rational(18, 1), TimelineKit::MarkerType::standard, Color::blue, "");
    const auto subtitles = timeline.requestAddSubtitleTrack("Subtitles");
    const auto& style = TimelineKit::SubtitleStyle::defaultStyle();
    timeline.requestAddSubtitleCue(subtitles, "Welcome to the beach", Rational(1, 1), Rational(5, 1), style);
    timeline.requestAddSubtitleCue(subtitles, "Later that night", Rational(15, 1), Rational(19, 1), style);
    CoreMediaPlus::SelectionState selection;
    selection.selectedClipIDs = {second};
    timeline.setSelection(selection);
    (void)first;
    auto& effects = harness.engine().effects();
    harness.await(effects.addEffect(second, "builtin.gaussianBlur", "Gaussian Blur"));
    harness.await(effects.addEffect(second, "builtin.removeBackground", "Remove Background"));
    const auto removal = effects.effects(second)->effects().back()->id();
    harness.await(effects.setParameter(second, removal, "backgroundMode", CoreMediaPlus::ParameterValue::ofInt(1)));
    harness.seek(Rational(19, 2));
}

}  // namespace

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
    OrvantaAppTesting::EngineHarness harness(app->context().engine);
    buildEdit(harness);
    OrvantaAppTesting::runEventsUntil([] { return false; }, std::chrono::milliseconds(200));
    // Each workspace builds its own viewer: wait for its picture (and, in Color, the scopes of it).
    const auto pictureShown = [&] {
        auto* viewer = window.findChild<ViewerView*>("pane.viewer");
        auto* surface = viewer ? viewer->programSurface() : nullptr;
        return surface && surface->presentedCount() > 0 &&
               app->engine().scopeDataProvider().pixels(RenderEngine::ScopeType::waveform).has_value();
    };
    for (auto type : allWorkspaceTypes) {
        window.workspace().switchTo(type);
        // The Edit workspace shows the inspector beside the viewer, on the selected clip.
        if (type == WorkspaceType::edit && !window.workspace().configuration().showInspector)
            window.workspace().toggleInspector();
        OrvantaAppTesting::runEventsUntil(pictureShown, std::chrono::seconds(20));
        OrvantaAppTesting::runEventsUntil([] { return false; }, std::chrono::milliseconds(300));
        save(window, "main-" + QString::fromLatin1(rawValue(type).data()).toLower());
        if (type == WorkspaceType::edit) {
            save(*window.findChild<QWidget*>("region.timeline"), "timeline");
            save(*window.findChild<QWidget*>("region.viewer"), "viewer");
            window.findChild<InspectorView*>("pane.inspector")->setTab(InspectorTab::effects);
            OrvantaAppTesting::runEventsUntil([] { return false; }, std::chrono::milliseconds(100));
            save(window, "main-edit-inspector-effects");
        }
        if (type == WorkspaceType::color) {
            auto* scopes = window.findChild<ScopeView*>("pane.scopes");
            for (auto scope : RenderEngine::allScopeTypes) {
                scopes->selectScope(scope);
                save(*scopes, "scopes-" + QString::fromLatin1(RenderEngine::rawValue(scope).data()).toLower());
            }
        }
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
