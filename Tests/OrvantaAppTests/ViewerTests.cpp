// The viewer area, the program and source surfaces, the comparison overlay, the transport bar and the
// scopes panel in the real main window against the real engine, with a generated clip whose every frame
// has its own grey level: the checks probe the drawn pixels and read the models.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "OrvantaAPI/Facades/ViewerAPI.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/MainWindowView.h"
#include "OrvantaApp/Scopes/ScopeView.h"
#include "OrvantaApp/WorkspaceManager.h"
#include "OrvantaApp/Viewer/ABComparisonView.h"
#include "OrvantaApp/Viewer/ProgramSurfaceView.h"
#include "OrvantaApp/Viewer/SourceSurfaceView.h"
#include "OrvantaApp/Viewer/TimecodeDisplay.h"
#include "OrvantaApp/Viewer/TransportBarView.h"
#include "OrvantaApp/Viewer/ViewerView.h"
#include "Platform/Media/Player.h"
#include "ProjectModel/Project.h"
#include "RenderEngine/Scopes/ScopeDataProvider.h"
#include "Support/MediaFixtures.h"
#include "TimelineKit/SubtitleTrackModel.h"
#include "TimelineKit/TimelineModel.h"
#include "OrvantaAPI/Facades/EffectsAPI.h"
#include "OrvantaApp/Viewer/FrameSurface.h"
#include "ViewerKit/TransportController.h"
#include "WindowTestSupport.h"

using namespace OrvantaApp;
using CoreMediaPlus::Rational;
using CoreMediaPlus::TrackType;
using OrvantaAppTesting::runEventsUntil;
using Platform::Core::Uuid;

namespace {

// Frame n of the coded clip (TestSupport::makeDistinctGreysVideo) has luma 30 + (47 n mod 190).
int codedLuma(int frame) { return 30 + (47 * frame) % 190; }
// The grey a limited-range luma shows as.
int shownGrey(int frame) { return static_cast<int>(std::lround((codedLuma(frame) - 16) * 255.0 / 219.0)); }

QColor centreOf(QWidget& widget) {
    const QImage image = widget.grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

bool shows(QWidget& widget, int frame) {
    const QColor c = centreOf(widget);
    const int grey = shownGrey(frame);
    return std::abs(c.red() - grey) <= 10 && std::abs(c.green() - grey) <= 10 && std::abs(c.blue() - grey) <= 10;
}

class ViewerTest : public OrvantaAppTesting::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (HasFatalFailure()) return;
        viewer = window->findChild<ViewerView*>("pane.viewer");
        bar = window->findChild<TransportBarView*>("pane.transportBar");
        ASSERT_NE(viewer, nullptr);
        ASSERT_NE(bar, nullptr);
    }
    /// The coded clip on a new video track from time 0; waits until the program surface shows frame 0.
    void placeCodedClip() {
        clipPath = TestSupport::makeDistinctGreysVideo(harness->folder() / "coded.mp4");
        asset = harness->importFiles({clipPath}).front();
        track = harness->addTrack(TrackType::video);
        clip = harness->addClip(track, Rational(0, 1), Rational(3, 1), asset.id);
        ASSERT_TRUE(runEventsUntil([&] {
            auto* surface = viewer->programSurface();
            return surface && surface->currentPlayer() && surface->presentedFrame() && shows(*surface, 0);
        }));
    }

    ViewerView* viewer = nullptr;
    TransportBarView* bar = nullptr;
    std::filesystem::path clipPath;
    MediaManager::ImportedAsset asset;
    Uuid track, clip;
};

void pressAndWait(QToolButton* button, OrvantaAPI::OrvantaEngine& engine, const Rational& expected) {
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(runEventsUntil([&] { return engine.transport().currentTime() == expected; }))
        << engine.transport().currentTime().numerator() << "/" << engine.transport().currentTime().denominator();
}

}  // namespace

TEST_F(ViewerTest, ANewViewerShowsTheProgramLayoutAndNoMedia) {
    EXPECT_EQ(viewer->viewerMode(), ViewerMode::program);
    EXPECT_EQ(viewer->comparisonMode(), ComparisonMode::off);
    EXPECT_DOUBLE_EQ(viewer->wipePosition(), 0.5);
    EXPECT_TRUE(viewer->comparisonModeButton(ComparisonMode::off)->isChecked());
    EXPECT_EQ(viewer->programSurface(), nullptr) << "an empty timeline shows the placeholder";
    EXPECT_FALSE(viewer->sourcePanel()->isVisible());
    QTest::mouseClick(viewer->viewerModeButton(ViewerMode::dual), Qt::LeftButton);
    EXPECT_TRUE(viewer->sourcePanel()->isVisible());
    EXPECT_FALSE(viewer->comparisonModeButton(ComparisonMode::wipe)->isVisible());
    EXPECT_EQ(viewer->sourceSurface(), nullptr);
    EXPECT_EQ(viewer->inButton()->text(), "› --:--:--:--");
    EXPECT_EQ(bar->durationTimecode()->text(), "00:00:00:00");
}

// At the window's smallest size the Effects workspace leaves the viewer short: "No Media" is still whole and clear
// of the timecode in every workspace.
TEST_F(ViewerTest, NoMediaStaysWholeAndClearOfTheTimecodeInAShortViewer) {
    window->resize(window->minimumSize());
    for (auto type : allWorkspaceTypes) {
        SCOPED_TRACE(rawValue(type).data());
        window->workspace().switchTo(type);
        // The workspace's own viewer (the one it replaced may still wait to be deleted).
        const auto shown = [&](const char* name) -> QWidget* {
            for (auto* widget : window->findChildren<QWidget*>(name))
                if (widget->isVisibleTo(window)) return widget;
            return nullptr;
        };
        ASSERT_TRUE(runEventsUntil([&] { return shown("viewerPlaceholderTitle") && shown("viewer.timecode"); }));
        QCoreApplication::processEvents();
        auto* title = static_cast<QLabel*>(shown("viewerPlaceholderTitle"));
        auto* timecode = shown("viewer.timecode");
        const auto place = [&](QWidget* widget) { return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()); };
        EXPECT_GE(title->height(), title->sizeHint().height());
        EXPECT_FALSE(place(title).intersects(place(timecode)));
    }
}

TEST_F(ViewerTest, PausedSeeksStepsAndEditsShowTheTimelineAsItIs) {
    placeCodedClip();
    auto* surface = viewer->programSurface();
    const auto takenBefore = surface->takenCount();
    harness->seek(Rational(37, 24));
    const auto ticksAfterSeek = surface->tickCount();
    // The next display passes take the sought frame; its picture is made off the GUI thread and drawn when
    // it comes back (how soon depends on the machine, so only the taking is counted in passes).
    ASSERT_TRUE(runEventsUntil([&] { return surface->takenCount() > takenBefore; }));
    EXPECT_LE(surface->tickCount() - ticksAfterSeek, 2u) << "the sought frame is taken by the next display passes";
    ASSERT_TRUE(runEventsUntil([&] { return shows(*surface, 37); }));
    EXPECT_EQ(viewer->programTimecode()->text(), "00:00:01:13");

    pressAndWait(bar->stepForwardButton(), engine(), Rational(38, 24));
    ASSERT_TRUE(runEventsUntil([&] { return shows(*surface, 38); }));

    // Moving the clip one second later puts its frame 14 under the playhead; the rebuild follows the edit.
    const auto rebuilds = engine().playbackRebuildCount();
    ASSERT_TRUE(OrvantaAPI::liveTimeline(engine()).requestClipMove(clip, track, Rational(1, 1)));
    ASSERT_TRUE(runEventsUntil([&] {
        auto* current = viewer->programSurface();
        return engine().playbackRebuildCount() > rebuilds && current && shows(*current, 14);
    }));
    // The scopes were fed the frames the viewer showed.
    ASSERT_TRUE(runEventsUntil(
        [&] { return engine().scopeDataProvider().pixels(RenderEngine::ScopeType::waveform).has_value(); }));
}

// Quitting while a rebuild hands the viewer a new player (whose first frame is sought again) and a seek
// runs: the engine, its players and its timers go with the App, before its main executor.
TEST_F(ViewerTest, TheEngineGoesWithTheAppWhileSeeksAreUnderWay) {
    placeCodedClip();
    const std::weak_ptr<OrvantaAPI::OrvantaEngine> weak = app->context().engine;
    const auto rebuilds = engine().playbackRebuildCount();
    ASSERT_TRUE(OrvantaAPI::liveTimeline(engine()).requestClipMove(clip, track, Rational(1, 1)));
    ASSERT_TRUE(runEventsUntil([&] { return engine().playbackRebuildCount() > rebuilds; }));
    QCoreApplication::processEvents();
    Platform::Core::spawn(Platform::Core::mainExecutor(), engine().transport().seek(Rational(50, 24)));
    harness.reset();
    app.reset();
    EXPECT_TRUE(weak.expired()) << "nothing outside the App holds the engine";
}

// A task holding the engine on a worker when the App goes (the "Before" picture composing) gives it back on the
// main executor only after the App has let go of it and the executor has run on since: the executor stays, with
// the engine's playing program player posting to it, until that hop has run and the engine is gone.
TEST_F(ViewerTest, TheExecutorOutlivesATaskHoldingTheEngineAtTheEnd) {
    placeCodedClip();
    engine().transport().play();
    const std::weak_ptr<OrvantaAPI::OrvantaEngine> weak = app->context().engine;
    Platform::Core::Executor* main = &Platform::Core::mainExecutor();
    std::atomic<bool> handedBack = false;
    // The worker's waits end by a generous deadline, so a fault fails the test instead of hanging it.
    std::atomic<bool> timedOut = false;
    std::thread worker([held = app->context().engine, main, &handedBack, &timedOut]() mutable {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        const auto waiting = [&] {
            if (std::chrono::steady_clock::now() < deadline) return true;
            timedOut = true;
            return false;
        };
        while (held.use_count() > 1 && waiting()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The App has let go: hop to the main executor twice, as a task does, unless the executor is gone.
        for (int hop = 0; hop < 2; ++hop) {
            auto ran = std::make_shared<std::atomic<bool>>(false);
            if (!Platform::Core::hasMainExecutor()) break;
            main->post([ran] { *ran = true; });
            while (!*ran && Platform::Core::hasMainExecutor() && waiting())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        main->post([held = std::move(held), &handedBack]() mutable {
            handedBack = true;
            held.reset();
        });
    });
    harness.reset();
    app.reset();
    worker.join();
    EXPECT_FALSE(timedOut) << "the App let go of the engine and its executor ran the hops";
    EXPECT_TRUE(handedBack) << "the hop back with the engine ran before the executor went";
    EXPECT_TRUE(weak.expired());
}

TEST_F(ViewerTest, ScrubbingEndsOnTheLastPosition) {
    placeCodedClip();
    auto* surface = viewer->programSurface();
    auto& transport = engine().transport();
    for (int frame : {5, 20, 11, 60, 29})
        Platform::Core::spawn(Platform::Core::mainExecutor(), transport.seek(Rational(frame, 24)));
    ASSERT_TRUE(runEventsUntil([&] { return transport.currentTime() == Rational(29, 24) && shows(*surface, 29); }));
    runEventsUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(shows(*surface, 29)) << "no older frame comes back after the last one";
}

TEST_F(ViewerTest, FramesAreLetterboxedIntoTheSurface) {
    EXPECT_EQ(fittedPictureRect(1920, 1080, 1000, 1000), QRectF(0, 218.75, 1000, 562.5));
    EXPECT_EQ(fittedPictureRect(1080, 1920, 1000, 1000), QRectF(218.75, 0, 562.5, 1000));
    EXPECT_TRUE(fittedPictureRect(0, 1080, 1000, 1000).isEmpty());
    FrameSurface surface(std::chrono::milliseconds(1000));
    surface.stopTimer();
    surface.resize(1000, 1000);
    const auto white = [](int w, int h) {
        auto frame = Platform::Media::VideoFrame::allocate(Platform::Media::PixelFormat::bgra8, w, h);
        for (int y = 0; y < h; ++y) std::memset(frame.mutableData(0) + y * frame.plane(0).stride, 255, w * 4u);
        return frame;
    };
    surface.present(white(1920, 1080));
    QImage image = surface.grab().toImage();
    for (int y : {0, 200, 217, 783, 999}) EXPECT_EQ(image.pixelColor(500, y), QColor(Qt::black)) << y;
    for (int y : {220, 500, 780}) EXPECT_EQ(image.pixelColor(500, y), QColor(Qt::white)) << y;
    surface.present(white(1080, 1920));
    image = surface.grab().toImage();
    for (int x : {0, 217, 783, 999}) EXPECT_EQ(image.pixelColor(x, 500), QColor(Qt::black)) << x;
    for (int x : {220, 500, 780}) EXPECT_EQ(image.pixelColor(x, 500), QColor(Qt::white)) << x;
}

// Playing, a picture ready only when the sound is more than two frames past its frame is dropped, not drawn late;
// paused, or in time, it is drawn; after ten dropped in a row one is drawn, so a machine too busy for any picture in
// time still sees it move.
TEST_F(ViewerTest, APictureReadyFarBehindTheSoundIsDroppedUnlessTenInARowWere) {
    FrameSurface surface(std::chrono::milliseconds(1000));
    surface.stopTimer();
    surface.resize(320, 180);
    const auto clock = Platform::Media::monotonicClock();
    const auto playingAt = [&](double seconds, double rate) {
        surface.output()->setTimebase(
            {clock, clock->now(), Platform::Core::MediaTime(std::llround(seconds * 600), 600), rate});
    };
    const auto frameAt = [](double seconds) {
        auto frame = Platform::Media::VideoFrame::allocate(Platform::Media::PixelFormat::bgra8, 64, 36);
        frame.time = Platform::Core::MediaTime(std::llround(seconds * 30), 30);
        frame.duration = Platform::Core::MediaTime(1, 30);
        return frame;
    };
    struct Case {
        const char* name;
        double soundAt;
        double rate;
        double frameAt;
        bool dropped;
    };
    for (const Case& c : {Case{"a second behind, playing", 10, 1, 9, true},
                          Case{"a second behind, paused", 10, 0, 9, false}, Case{"in time, playing", 10, 1, 10, false},
                          Case{"a second behind, shuttling at eight times", 10, 8, 9, false}}) {
        SCOPED_TRACE(c.name);
        playingAt(c.soundAt, c.rate);
        const auto presented = surface.presentedCount(), dropped = surface.droppedCount();
        surface.present(frameAt(c.frameAt));
        EXPECT_EQ(surface.droppedCount() - dropped, c.dropped ? 1u : 0u);
        EXPECT_EQ(surface.presentedCount() - presented, c.dropped ? 0u : 1u);
    }
    playingAt(10, 1);
    const auto presented = surface.presentedCount();
    for (int i = 0; i < 10; ++i) surface.present(frameAt(5));
    EXPECT_EQ(surface.presentedCount(), presented) << "ten late pictures in a row dropped";
    surface.present(frameAt(5));
    EXPECT_EQ(surface.presentedCount(), presented + 1) << "the eleventh is drawn";
}

TEST_F(ViewerTest, TheSourceSurfaceShowsItsOwnFileAndReleasesItsPlayer) {
    placeCodedClip();
    harness->seek(Rational(37, 24));
    viewer->setViewerMode(ViewerMode::dual);
    engine().viewer().loadSource(clipPath, asset.id);
    ASSERT_TRUE(runEventsUntil([&] {
        auto* source = viewer->sourceSurface();
        return source && source->presentedFrame() && shows(*source, 0);
    }));
    auto* source = viewer->sourceSurface();
    EXPECT_EQ(source->loadCount(), 1);
    source->updateSource(clipPath);
    EXPECT_EQ(source->loadCount(), 1) << "the same file is not loaded again";
    const std::weak_ptr<Platform::Media::Player> player = source->player();
    const auto other = TestSupport::makeDistinctGreysVideo(harness->folder() / "other.mp4");
    engine().viewer().loadSource(other, Uuid::random());
    ASSERT_TRUE(runEventsUntil([&] { return source->loadCount() == 2; }));
    EXPECT_EQ(source->player(), player.lock()) << "a new file plays in the same player";

    // The in point is a time of the source, not the program's playhead (at 37/24).
    source->seek(Rational(25, 24));
    ASSERT_TRUE(runEventsUntil([&] { return source->currentTime() == Rational(25, 24); }));
    QTest::mouseClick(viewer->inButton(), Qt::LeftButton);
    EXPECT_EQ(engine().viewer().sourceInPoint(), Rational(25, 24));
    ASSERT_TRUE(runEventsUntil([&] { return viewer->inButton()->text() == "› 00:00:01:01"; }));

    engine().viewer().unloadSource();
    ASSERT_TRUE(runEventsUntil([&] { return viewer->sourceSurface() == nullptr; }));
    EXPECT_TRUE(player.expired()) << "the player goes with its surface";
}

TEST_F(ViewerTest, TheTransportBarStepsAtTheProjectRate) {
    struct Case {
        Rational rate;
        Rational afterTwoSteps;
    };
    for (const Case& c : {Case{Rational(24, 1), Rational(1, 12)}, Case{Rational(25, 1), Rational(2, 25)},
                          Case{Rational(30000, 1001), Rational(2002, 30000)}}) {
        auto project = engine().project();
        project.settings.frameRate = c.rate;
        engine().setProject(project);
        harness->seek(Rational(0, 1));
        pressAndWait(bar->stepBackwardButton(), engine(), Rational(0, 1));
        pressAndWait(bar->stepForwardButton(), engine(), c.afterTwoSteps - c.afterTwoSteps / Rational(2, 1));
        pressAndWait(bar->stepForwardButton(), engine(), c.afterTwoSteps);
        ASSERT_TRUE(runEventsUntil([&] { return bar->currentTimecode()->text() == "00:00:00:02"; }))
            << bar->currentTimecode()->text().toStdString();
    }
    EXPECT_EQ(bar->playPauseButton()->accessibleName(), "Play");
    QTest::mouseClick(bar->playPauseButton(), Qt::LeftButton);
    EXPECT_TRUE(engine().transport().isPlaying());
    ASSERT_TRUE(runEventsUntil([&] { return bar->playPauseButton()->accessibleName() == "Pause"; }));
    QTest::mouseClick(bar->playPauseButton(), Qt::LeftButton);
    EXPECT_FALSE(engine().transport().isPlaying());
    ASSERT_TRUE(runEventsUntil([&] { return bar->playPauseButton()->accessibleName() == "Play"; }));
}

TEST_F(ViewerTest, TheWipeHandleFollowsDragsBeyondItsThreshold) {
    EXPECT_DOUBLE_EQ(wipePositionForDrag(-30, 400), 0);
    EXPECT_DOUBLE_EQ(wipePositionForDrag(430, 400), 1);
    EXPECT_DOUBLE_EQ(wipePositionForDrag(100, 400), 0.25);
    ABComparisonView overlay(app->context().engine, ComparisonMode::wipe, 0.5);
    overlay.resize(400, 300);
    overlay.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&overlay));
    auto* decoration = overlay.findChild<QWidget*>("comparisonDecoration");
    ASSERT_NE(decoration, nullptr);
    const auto send = [&](QEvent::Type type, QPointF at) {
        QMouseEvent event(type, at, decoration->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(decoration, &event);
    };
    send(QEvent::MouseButtonPress, {200, 150});
    send(QEvent::MouseMove, {191, 150});
    EXPECT_DOUBLE_EQ(overlay.wipePosition(), 0.5) << "a 9-point move is not a drag";
    send(QEvent::MouseMove, {100, 150});
    EXPECT_DOUBLE_EQ(overlay.wipePosition(), 0.25);
    EXPECT_DOUBLE_EQ(overlay.dividerX(), 100);
    send(QEvent::MouseMove, {-30, 150});
    EXPECT_DOUBLE_EQ(overlay.wipePosition(), 0);
    send(QEvent::MouseMove, {430, 150});
    EXPECT_DOUBLE_EQ(overlay.wipePosition(), 1);
    send(QEvent::MouseButtonRelease, {430, 150});
    send(QEvent::MouseButtonPress, {50, 150});  // away from the divider: no drag
    send(QEvent::MouseMove, {150, 150});
    EXPECT_DOUBLE_EQ(overlay.wipePosition(), 1);
    ABComparisonView split(app->context().engine, ComparisonMode::splitScreen, 0.2);
    split.resize(400, 300);
    EXPECT_DOUBLE_EQ(split.dividerX(), 200) << "the split line stays in the middle";
}

// "Before" is the program picture without the selected clip's effects; "After" is the program picture.
TEST_F(ViewerTest, TheBeforeSideShowsTheSelectedClipWithoutItsEffects) {
    placeCodedClip();  // frame 0: a dark grey
    Uuid effect;
    ASSERT_FALSE(
        harness->await(engine().effects().addEffect(clip, "builtin.brightness", "Brightness", &effect)).isFailure());
    ASSERT_FALSE(harness
                     ->await(engine().effects().setParameter(clip, effect, "brightness",
                                                             CoreMediaPlus::ParameterValue::ofFloat(0.5)))
                     .isFailure());
    ABComparisonView overlay(app->context().engine, ComparisonMode::splitScreen, 0.5);
    overlay.resize(400, 300);
    overlay.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&overlay));
    const auto greyAt = [&](int x) { return overlay.grab().toImage().pixelColor(x, 150).green(); };
    ASSERT_TRUE(runEventsUntil([&] { return greyAt(300) > shownGrey(0) + 60; })) << "After shows the effect";
    EXPECT_FALSE(overlay.beforeSurface()->isVisible()) << "no clip selected: both sides show the program";

    CoreMediaPlus::SelectionState selection;
    selection.selectedClipIDs.insert(clip);
    OrvantaAPI::liveTimeline(engine()).setSelection(selection);
    ASSERT_TRUE(runEventsUntil([&] {
        return overlay.beforePictureCount() > 0 && std::abs(greyAt(100) - shownGrey(0)) <= 10;
    })) << "Before: "
        << greyAt(100) << ", the clip without its effect: " << shownGrey(0);
    EXPECT_GT(greyAt(300), greyAt(100) + 60) << "After keeps the effect";
}

// The cues of the subtitle tracks are drawn over the program picture while they are active.
TEST_F(ViewerTest, ActiveSubtitleCuesAreDrawnOverTheProgramPicture) {
    placeCodedClip();  // frame 0: a dark grey, no bright pixel
    auto* surface = viewer->programSurface();
    const auto brightPixels = [&] {
        const QImage image = surface->grab().toImage();
        int count = 0;
        for (int y = image.height() / 2; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).lightness() > 200) ++count;
        return count;
    };
    EXPECT_EQ(brightPixels(), 0);
    auto& timeline = OrvantaAPI::liveTimeline(engine());
    const auto track = timeline.requestAddSubtitleTrack("English");
    timeline.requestAddSubtitleCue(track, "Hello there", Rational(0, 1), Rational(1, 1),
                                   TimelineKit::SubtitleStyle::defaultStyle());
    ASSERT_TRUE(runEventsUntil([&] { return surface->shownCues().size() == 1; }));
    EXPECT_EQ(surface->shownCues().front().text, "Hello there");
    EXPECT_TRUE(runEventsUntil([&] { return brightPixels() > 20; })) << "white text at the bottom";

    harness->seek(Rational(3, 2));  // after the cue's end
    EXPECT_TRUE(runEventsUntil([&] { return surface->shownCues().empty(); }));
    harness->seek(Rational(0, 1));
    EXPECT_TRUE(runEventsUntil([&] { return surface->shownCues().size() == 1; }));
    timeline.subtitleTracks().front()->setMuted(true);
    EXPECT_TRUE(runEventsUntil([&] { return surface->shownCues().empty() && brightPixels() == 0; }))
        << "a muted subtitle track shows nothing";
}

TEST_F(ViewerTest, TheScopesPanelStretchesTheProvidersImage) {
    EXPECT_TRUE(scopeImage(std::vector<std::uint8_t>(262144), 256, 256).size() == QSize(256, 256));
    EXPECT_TRUE(scopeImage(std::vector<std::uint8_t>(262143), 256, 256).isNull());
    EXPECT_TRUE(scopeImage({}, 0, 0).isNull());

    // A full-HD window, so the scopes keep room beside the colour page.
    window->resize(1920, 1080);
    window->workspace().switchTo(WorkspaceType::color);
    ScopeView* scopes = nullptr;
    ASSERT_TRUE(runEventsUntil([&] { return (scopes = window->findChild<ScopeView*>("pane.scopes")) != nullptr; }));
    // The scopes at their widest (the viewer, moved in from the Edit layout, keeps its width otherwise).
    auto* upper = window->workspaceLayout().splitters(WorkspaceType::color).at(1);
    upper->setSizes({1920 - 500, 500});
    QCoreApplication::processEvents();
    EXPECT_EQ(scopes->selectedScope(), RenderEngine::ScopeType::waveform);
    EXPECT_TRUE(scopes->display()->image().isNull()) << "no frame: no picture";
    EXPECT_TRUE(scopes->skinToneBox()->isHidden());

    // A grey of 128 fills histogram bin 128 to full height in every channel.
    auto grey = Platform::Media::VideoFrame::allocate(Platform::Media::PixelFormat::bgra8, 64, 36);
    for (int y = 0; y < 36; ++y) std::memset(grey.mutableData(0) + y * grey.plane(0).stride, 128, 64 * 4);
    engine().scopeDataProvider().processFrame(grey);
    QTest::mouseClick(scopes->scopeButton(RenderEngine::ScopeType::histogram), Qt::LeftButton);
    ASSERT_TRUE(runEventsUntil([&] { return !scopes->display()->image().isNull(); }));
    EXPECT_EQ(scopes->display()->image().size(), QSize(512, 256));
    const QRectF area = scopes->display()->displayRect();
    EXPECT_NEAR(area.width() / area.height(), 2.0, 0.02);
    const QImage shown = scopes->display()->grab().toImage();
    const auto at = [&](double fx, double fy) {
        return shown.pixelColor(QPoint(static_cast<int>(area.left() + fx * area.width()),
                                       static_cast<int>(area.top() + fy * area.height())));
    };
    EXPECT_GT(at(128.5 / 256, 0.1).red(), 200);
    EXPECT_LT(at(60.5 / 256, 0.9).red(), 30);

    QTest::mouseClick(scopes->scopeButton(RenderEngine::ScopeType::vectorscope), Qt::LeftButton);
    const QRectF square = scopes->display()->displayRect();
    EXPECT_NEAR(square.width(), square.height(), 1.0);
    EXPECT_FALSE(scopes->skinToneBox()->isHidden());
    EXPECT_FALSE(engine().scopeDataProvider().configuration().showSkinToneLine);
    QTest::mouseClick(scopes->skinToneBox(), Qt::LeftButton);
    EXPECT_TRUE(engine().scopeDataProvider().configuration().showSkinToneLine);
    QTest::mouseClick(scopes->graticuleBox(), Qt::LeftButton);
    EXPECT_FALSE(engine().scopeDataProvider().configuration().showGraticule);
}
