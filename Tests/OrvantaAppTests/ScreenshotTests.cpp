// Writes PNGs of the main window in each workspace (its timeline holding real clips of generated media on
// several tracks, markers, a selection with two effects and a disabled clip; the media browser listing the
// imported files; the viewer showing the frame at the playhead), the Edit workspace again with the inspector on
// its Effects tab, the timeline region alone, the viewer region alone, the scopes panel with each scope of that
// frame, the Settings tabs and the shortcut reference window into $ORVANTA_SCREENSHOT_DIR (docs/screenshots
// when run by hand), and the mixer and deliver pages at work; skipped when the variable is unset.
#include <gtest/gtest.h>

#include <QPixmap>
#include <QSlider>
#include <QSettings>
#include <QTabWidget>
#include <QTest>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <cstdlib>

#include "AppTestSupport.h"
#include "EngineHarness.h"
#include "OrvantaAPI/Facades/EffectsAPI.h"
#include "OrvantaAPI/Facades/ExportAPI.h"
#include "OrvantaAPI/Facades/TransitionAPI.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Deliver/DeliverView.h"
#include "OrvantaApp/Color/ColorGradingView.h"
#include "OrvantaApp/Inspector/InspectorView.h"
#include "OrvantaApp/MainWindowView.h"
#include "OrvantaApp/Mixer/AudioMixerView.h"
#include "OrvantaApp/Mixer/MixerChannelStrip.h"
#include "OrvantaApp/Timeline/ClipMediaCache.h"
#include "OrvantaApp/Timeline/TimelineLanesView.h"
#include "OrvantaApp/Scopes/ScopeView.h"
#include "OrvantaApp/Viewer/ProgramSurfaceView.h"
#include "OrvantaApp/Viewer/ViewerView.h"
#include "OrvantaApp/WorkspaceManager.h"
#include "RenderEngine/Scopes/ScopeDataProvider.h"
#include "Support/MediaFixtures.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"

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
    // The first two clips meet at 5 s with media to spare on both sides, joined by a dissolve.
    const auto first = harness.addClip(v1, Rational(0, 1), Rational(5, 1), assets[0].id);
    const auto second = *timeline.requestAddClip(assets[1].id, v1, Rational(5, 1), Rational(1, 1), Rational(8, 1));
    harness.addClip(v1, Rational(15, 1), Rational(5, 1), assets[2].id);
    const auto overlay = harness.addClip(v2, Rational(4, 1), Rational(4, 1), assets[2].id);
    // A sound that swells and fades, so its waveform shows its shape.
    const auto music = TestSupport::makeExpressionAudio(harness.folder() / "music.wav",
                                                        "'0.9*sin(2*PI*330*t)*abs(sin(PI*t/2))*(1+sin(2*PI*3*t))/2'",
                                                        48000, 6, "pcm_s16le");
    harness.addClip(a1, Rational(0, 1), Rational(6, 1), harness.importFiles({music}).front().id);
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
    const auto joined =
        harness.await(harness.engine().transitions().addTransition(first, second, "crossDissolve", Rational(1, 1)));
    EXPECT_FALSE(joined.isFailure());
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
    // Each workspace builds its own timeline panel, which loads its clips' frames and sound overviews.
    const auto waitForClipMedia = [&] {
        for (auto* lanes : window.findChildren<TimelineLanesView*>()) {
            OrvantaAppTesting::runEventsUntil([&] {
                lanes->grab();
                return lanes->mediaCache().pendingLoads() == 0;
            });
        }
    };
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
        OrvantaAppTesting::runEventsUntil([] { return false; }, std::chrono::milliseconds(100));
        // The Color workspace grades the selected clip: lift towards red, a little more gain.
        if (type == WorkspaceType::color) {
            auto* page = window.findChild<ColorGradingView*>("pane.colorGrading");
            QWidget& pad = page->wheel(0).pad();
            QTest::mousePress(&pad, Qt::LeftButton, {}, pad.rect().center() + QPoint(pad.height() / 4, 0));
            QTest::mouseRelease(&pad, Qt::LeftButton);
            page->wheel(2).masterSlider().setValue(150);
            OrvantaAppTesting::runEventsUntil([] { return false; }, std::chrono::milliseconds(100));
        }
        waitForClipMedia();
        OrvantaAppTesting::runEventsUntil(pictureShown, std::chrono::seconds(20));
        // The first viewer may show the frame from before the last edits: wait for the player they rebuild and
        // for the picture it shows.
        if (type == allWorkspaceTypes.front()) {
            auto* surface = window.findChild<ViewerView*>("pane.viewer")->programSurface();
            const auto shown = surface->presentedCount();
            OrvantaAppTesting::runEventsUntil([&] { return !app->engine().playbackRebuildPending(); },
                                              std::chrono::seconds(20));
            OrvantaAppTesting::runEventsUntil([&] { return surface->presentedCount() > shown; },
                                              std::chrono::seconds(10));
        }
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

// The Audio workspace while the edit plays (the master meters on the sound of its audio track) and the
// Deliver workspace during a 4K export.
TEST_F(ScreenshotTest, WritesTheMixerAndDeliverPagesAtWork) {
    const char* target = std::getenv("ORVANTA_SCREENSHOT_DIR");
    if (!target) GTEST_SKIP() << "ORVANTA_SCREENSHOT_DIR is not set";
    const QString dir = QString::fromLocal8Bit(target);
    auto& window = app->openMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    OrvantaAppTesting::EngineHarness harness(app->context().engine);
    buildEdit(harness);
    harness.seek(Rational(1, 1));

    window.workspace().switchTo(WorkspaceType::audio);
    OrvantaAppTesting::runEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    auto* mixer = window.findChild<AudioMixerView*>("pane.audioMixer");
    ASSERT_TRUE(mixer);
    mixer->strips().at(1)->fader().setValue(450);
    app->engine().transport().play();
    ASSERT_TRUE(OrvantaAppTesting::runEventsUntil(
        [&] { return std::max(mixer->master().levelLeft(), mixer->master().levelRight()) > 0.05f; }));
    ASSERT_TRUE(window.grab().save(dir + "/audio-mixer-playing.png"));
    app->engine().transport().pause();

    TestSupport::TempDir out{"orvanta-screenshot-export"};
    window.workspace().switchTo(WorkspaceType::deliver);
    OrvantaAppTesting::runEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    auto* deliver = window.findChild<DeliverView*>("pane.deliver");
    ASSERT_TRUE(deliver);
    deliver->resolutionPicker().setCurrentIndex(deliver->resolutionPicker().findText("4K UHD"));
    deliver->outputPath().setText(QString::fromStdString((out.path() / "beach cut.mp4").string()));
    deliver->startButton().click();
    ASSERT_TRUE(OrvantaAppTesting::runEventsUntil([&] { return app->engine().exportAPI().progress() > 0.15f; },
                                                  std::chrono::seconds(300)));
    QCoreApplication::processEvents();
    ASSERT_TRUE(window.grab().save(dir + "/deliver-exporting.png"));
    deliver->cancelButton().click();
    ASSERT_TRUE(OrvantaAppTesting::runEventsUntil([&] { return !app->engine().exportAPI().isExporting(); }));
}
