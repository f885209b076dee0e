// The source viewer's own transport in the real main window: it plays the loaded clip without moving the
// program's playhead, takes J/K/L, Space, I and O while it has the focus, and marks in and out points as
// times of the source, kept within the media.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include "OrvantaAPI/Facades/ViewerAPI.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/MainWindowView.h"
#include "OrvantaApp/Timeline/TimelineLanesView.h"
#include "OrvantaApp/Timeline/TimelinePanelView.h"
#include "OrvantaApp/Timeline/TimelineRows.h"
#include "OrvantaApp/Viewer/SourceSurfaceView.h"
#include "OrvantaApp/Viewer/SourceTransportBar.h"
#include "OrvantaApp/Viewer/ViewerView.h"
#include "PanelTestSupport.h"
#include "ViewerKit/TransportController.h"

using namespace OrvantaApp;
using CoreMediaPlus::Rational;
using OrvantaAppTesting::runEventsUntil;

namespace {

class SourceViewerTest : public OrvantaAppTesting::PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        viewer = window->findChild<ViewerView*>("pane.viewer");
        ASSERT_NE(viewer, nullptr);
        viewer->setViewerMode(ViewerMode::dual);
        const auto asset = harness->importVideo("source.mov", 3);
        app->engine().viewer().loadSource(asset.url, asset.id);
        ASSERT_TRUE(
            runEventsUntil([&] { return viewer->sourceSurface() && viewer->sourceSurface()->presentedFrame(); }));
        source = viewer->sourceSurface();
        transport = viewer->sourceTransport();
        ASSERT_NE(transport, nullptr);
    }
    ViewerView* viewer = nullptr;
    SourceSurfaceView* source = nullptr;
    SourceTransportBar* transport = nullptr;
};

}  // namespace

TEST_F(SourceViewerTest, PlaysTheLoadedClipOnItsOwnTransport) {
    harness->seek(Rational(28, 1));  // the program's playhead, far past the source's end
    EXPECT_EQ(source->duration(), Rational(3, 1));
    EXPECT_TRUE(transport->isEnabled());
    EXPECT_EQ(transport->playPauseButton()->accessibleName(), "Play source");

    QTest::mouseClick(transport->playPauseButton(), Qt::LeftButton);
    EXPECT_EQ(transport->playPauseButton()->accessibleName(), "Pause source");
    const auto firstFrames = source->presentedCount();
    ASSERT_TRUE(runEventsUntil([&] { return source->currentTime() > Rational(1, 4); }));
    ASSERT_TRUE(runEventsUntil([&] { return source->presentedCount() > firstFrames; })) << "new frames are drawn";
    QTest::mouseClick(transport->playPauseButton(), Qt::LeftButton);
    EXPECT_EQ(source->rate(), 0);
    EXPECT_EQ(engine().transport().currentTime(), Rational(28, 1)) << "the program's playhead stays";
    EXPECT_FALSE(engine().transport().isPlaying());

    // The scrub bar moves through the source.
    transport->scrubBar()->setValue(2000);
    ASSERT_TRUE(runEventsUntil([&] { return source->currentTime() == Rational(2, 1); }));
    EXPECT_EQ(transport->timeText(), "00:00:02:00");
}

TEST_F(SourceViewerTest, KeysAndMarksBelongToTheSourceWhileItHasTheFocus) {
    harness->seek(Rational(28, 1));
    source->setFocus();
    ASSERT_TRUE(runEventsUntil([&] { return source->hasFocus(); }));
    // From the middle of the media, so that neither end stops the shuttle between two presses on a slow machine.
    source->seek(Rational(3, 2));
    ASSERT_TRUE(runEventsUntil([&] { return source->currentTime() == Rational(3, 2); }));
    const struct {
        Qt::Key key;
        double rate;
    } presses[] = {{Qt::Key_L, 1},  {Qt::Key_L, 2}, {Qt::Key_K, 0},     {Qt::Key_J, -1},
                   {Qt::Key_J, -2}, {Qt::Key_K, 0}, {Qt::Key_Space, 1}, {Qt::Key_Space, 0}};
    for (const auto& press : presses) {
        QTest::keyClick(source, press.key);
        EXPECT_EQ(source->rate(), press.rate) << QKeySequence(press.key).toString().toStdString();
    }
    EXPECT_FALSE(engine().transport().isPlaying()) << "the program did not play";
    EXPECT_EQ(engine().viewer().shuttleSpeed(), 0);

    // I marks the source time; O past the end marks the media's end.
    source->seek(Rational(3, 2));
    ASSERT_TRUE(runEventsUntil([&] { return source->currentTime() == Rational(3, 2); }));
    QTest::keyClick(source, Qt::Key_I);
    EXPECT_EQ(engine().viewer().sourceInPoint(), Rational(3, 2));
    EXPECT_FALSE(engine().viewer().inPoint().has_value()) << "the timeline's in point is not touched";
    source->seek(Rational(10, 1));
    ASSERT_TRUE(runEventsUntil([&] { return source->currentTime() == Rational(3, 1); }));
    QTest::mouseClick(viewer->outButton(), Qt::LeftButton);
    EXPECT_EQ(engine().viewer().sourceOutPoint(), Rational(3, 1));
}

// Space plays the viewer the user last clicked: the source after a click on it, the program after a click on
// the timeline's ruler, its lanes or the program picture.
TEST_F(SourceViewerTest, SpacePlaysTheViewerOrTimelineLastClicked) {
    harness->placeVideo("program.mov", 6, Rational(0, 1));
    auto* timeline = window->findChild<TimelinePanelView*>("pane.timeline");
    ASSERT_NE(timeline, nullptr);
    auto& lanes = timeline->lanes();
    settle();
    const auto pressSpace = [] {
        auto* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_Space);
    };
    // Whoever plays is paused again before the next click, so each Space starts one of them.
    const auto pauseBoth = [&] {
        if (source->rate() != 0) source->pause();
        if (engine().transport().isPlaying()) engine().transport().pause();
    };
    enum class Clicked { source, ruler, lane, program };
    for (const auto clicked :
         {Clicked::source, Clicked::ruler, Clicked::source, Clicked::lane, Clicked::source, Clicked::program}) {
        SCOPED_TRACE(static_cast<int>(clicked));
        pauseBoth();
        switch (clicked) {
        case Clicked::source:
            QTest::mouseClick(source, Qt::LeftButton, {}, source->rect().center());
            break;
        case Clicked::ruler:
            QTest::mouseClick(&lanes, Qt::LeftButton, {}, QPoint(40, TimelineLayout::rulerHeight / 2));
            break;
        case Clicked::lane:  // below the last track: an empty part of the lanes
            QTest::mouseClick(&lanes, Qt::LeftButton, {}, QPoint(300, lanes.height() - 4));
            break;
        case Clicked::program:
            QTest::mouseClick(viewer->programPanel(), Qt::LeftButton, {}, viewer->programPanel()->rect().center());
            break;
        }
        pressSpace();
        const bool sourcePlays = clicked == Clicked::source;
        EXPECT_EQ(source->rate() != 0, sourcePlays);
        EXPECT_EQ(engine().transport().isPlaying(), !sourcePlays);
        pressSpace();
        EXPECT_EQ(source->rate(), 0);
        EXPECT_FALSE(engine().transport().isPlaying());
    }
    settlePlayback();
}
