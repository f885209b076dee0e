// The timeline panel in the real main window, against the real engine and generated media: scrubbing,
// zoom and scrolling, selection clicks, moves and trims, the context menus, drops and the editing
// toolbar. Widgets are driven with QTest events; the checks read the models.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QAction>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>

#include "OrvantaAPI/Facades/SelectionAPI.h"
#include "OrvantaAPI/Facades/SnapAPI.h"
#include "OrvantaAPI/Facades/UndoCoordinator.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/AppMenuCommands.h"
#include "OrvantaApp/Common/Icons.h"
#include "OrvantaApp/Common/TimeMapping.h"
#include "OrvantaApp/EngineServices.h"
#include "OrvantaApp/MainWindowView.h"
#include "OrvantaApp/MediaBrowser/MediaAssetTransfer.h"
#include "OrvantaApp/Timeline/TimelineLanesView.h"
#include "OrvantaApp/Timeline/TimelinePanelView.h"
#include "OrvantaApp/Timeline/ToolbarView.h"
#include "OrvantaApp/Timeline/TrackHeaderColumn.h"
#include "ProjectModel/Project.h"
#include "Support/TempDir.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"
#include "WindowTestSupport.h"

using namespace OrvantaApp;
using CoreMediaPlus::Rational;
using CoreMediaPlus::TrackType;
using OrvantaAppTesting::runEventsUntil;
using Platform::Core::Uuid;
namespace Layout = OrvantaApp::TimelineLayout;

namespace {

// Fixture for tests that send mouse, wheel and drag events to the lanes and then read the timeline
// model. Two waits matter after a gesture: `settle` lets the panel catch up with the model, and
// `waitForTasks` lets the commands that the lanes started run to their end. Reading the model or
// the rows without the fitting wait can show the state from before the gesture.
class TimelinePanelTest : public OrvantaAppTesting::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A failed ASSERT in the base class only returns from the base's SetUp, so this check
        // keeps the lookups below from using a window that was not set up.
        if (HasFatalFailure()) return;
        // The panes are found by object name, and the pointers are kept for the whole test. A test
        // that makes the window build new panes would have to look them up again.
        panel = window->findChild<TimelinePanelView*>("pane.timeline");
        toolbar = window->findChild<ToolbarView*>("pane.timelineToolbar");
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(toolbar, nullptr);
    }
    TimelineLanesView& lanes() { return panel->lanes(); }
    /// Lets the panel take in the model's changes (its refresh runs on the next turn).
    void settle() {
        // Two rounds, so that events posted while the first one handles the refresh are handled as
        // well before the caller looks at the panel.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    /// A point on the clip's body, `into` points from its left edge, in the lanes' coordinates.
    QPoint onClip(const Uuid& clipID, double into = 20) {
        // The rows and the scroll offset come from the panel, not the model, so a track added just
        // before this call needs a refresh to have a row here.
        settle();
        const auto clip = timeline().clip(clipID);
        const auto& rows = lanes().rows();
        // A track without a row leaves `row` at the row count, which puts the point below the last
        // row. The vertical scroll offset is not subtracted either, so the point fits only while
        // the rows are unscrolled vertically.
        std::size_t row = 0;
        while (row < rows.size() && rows[row].trackID != clip->trackID()) ++row;
        // Content x minus the sideways scroll gives the widget x. A clip at 2 s with zoom 40, no
        // scroll and `into` 20 gives 80 - 0 + 20 = 100.
        const double x = TimeMapping::xForTime(clip->startTime(), lanes().zoom()) - lanes().scrollOffset() + into;
        return QPoint(static_cast<int>(x), Layout::rowTop(row) + Layout::trackHeight / 2);
    }
    // Sends a press, four moves and a release, all at the same height. Multiplying before dividing
    // makes the last move land exactly on `dx`: for 10 points the moves are at 2, 5, 7 and 10. It
    // settles but does not wait for tasks.
    void drag(const QPoint& from, int dx, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mousePress(&lanes(), Qt::LeftButton, modifiers, from);
        for (int step = 1; step <= 4; ++step) QTest::mouseMove(&lanes(), from + QPoint(dx * step / 4, 0));
        QTest::mouseRelease(&lanes(), Qt::LeftButton, modifiers, from + QPoint(dx, 0));
        settle();
    }
    // Finds the action by the title the engine gives for the next undo, so it also checks that the
    // Edit menu shows that title. A failed ASSERT leaves only this helper, and the calling test
    // goes on.
    void undoThroughTheMenu() {
        auto* undo =
            window->menus().action("Edit", QString::fromStdString(EngineServices::undoMenuTitle(app->engine())));
        ASSERT_NE(undo, nullptr);
        ASSERT_TRUE(undo->isEnabled());
        // Counted before the trigger, because the undo may end later and a shrinking step count is
        // the sign that it has.
        const auto steps = app->engine().undoCoordinator().undoSteps().size();
        undo->trigger();
        ASSERT_TRUE(runEventsUntil([&] { return app->engine().undoCoordinator().undoSteps().size() < steps; }));
        settle();
    }
    // Searches depth first through submenus, so "2.00x" is found inside "Speed" without naming the
    // submenu. An action's own title is compared before its submenu is entered. It returns null
    // when nothing matches, and callers that dereference the result directly rely on the title
    // being there.
    QAction* item(QMenu& menu, const QString& title) {
        for (auto* action : menu.actions()) {
            if (action->text() == title) return action;
            if (action->menu())
                if (auto* inner = item(*action->menu(), title)) return inner;
        }
        return nullptr;
    }
    /// A drag entering the lanes at `at`, moving there and dropped: the drop indicator follows, then goes.
    void drop(QPoint at, QMimeData& mime) {
        // The enter event alone must already place the indicator, as no move event is sent here.
        // The events go straight to the lanes, and the insert itself runs as a task, so callers
        // use `waitForTasks` before they look at the clips.
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&lanes(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        // The indicator is held in content coordinates, so the scroll offset is added to the
        // widget x: a drop at x = 200 with the lanes scrolled by 60 expects 260.
        EXPECT_EQ(lanes().dropIndicator(), std::optional<double>(at.x() + lanes().scrollOffset()));
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&lanes(), &dropped);
        EXPECT_FALSE(lanes().dropIndicator().has_value());
    }
    // Covers only commands started through the lanes. For changes started from the window's menus
    // or the toolbar, the tests wait on the model itself.
    void waitForTasks() {
        ASSERT_TRUE(runEventsUntil([&] { return lanes().tasks().running() == 0; }));
    }
    // Keeps the order in which the model returns the clips, and the tests compare it with lists in
    // ascending time.
    std::vector<Rational> startsOn(const Uuid& track) {
        std::vector<Rational> starts;
        for (const auto& clip : timeline().clipsOnTrack(track)) starts.push_back(clip->startTime());
        return starts;
    }

    // Both are children of the window, which owns them; they are null until SetUp has found them.
    TimelinePanelView* panel = nullptr;
    ToolbarView* toolbar = nullptr;
};

}  // namespace

TEST_F(TimelinePanelTest, TheRulerScrubsTheTransport) {
    // The x positions below count on this zoom: 100 points at 40 points per second is 2.5 s.
    ASSERT_DOUBLE_EQ(panel->zoom(), 40);
    QTest::mouseClick(&lanes(), Qt::LeftButton, {}, QPoint(100, 10));
    ASSERT_TRUE(runEventsUntil([&] { return app->engine().transport().currentTime() == Rational(5, 2); }));
    settle();
    // The corner shows minutes, seconds and frames without hours. 2.5 s at 24 frames per second is
    // 2 s and 12 frames.
    EXPECT_EQ(panel->headers().timecode(), "00:02:12");

    // Dragged left of the origin: time 0.
    QTest::mousePress(&lanes(), Qt::LeftButton, {}, QPoint(100, 10));
    QTest::mouseMove(&lanes(), QPoint(40, 10));
    // The first move, to x = 40, passes through 1 s. This one would be -0.75 s, which the scrub
    // holds at the start of the timeline.
    QTest::mouseMove(&lanes(), QPoint(-30, 10));
    QTest::mouseRelease(&lanes(), Qt::LeftButton, {}, QPoint(-30, 10));
    ASSERT_TRUE(runEventsUntil([&] { return app->engine().transport().currentTime() == Rational(0, 1); }));
    settle();
    EXPECT_EQ(panel->headers().timecode(), "00:00:00");
}

// The corner of the timeline and the program viewer name the same frame at every frame start, whatever the
// project's rate (a count at 24 per second put the corner a frame behind on a 25 fps project).
TEST_F(TimelinePanelTest, TheCornerTimecodeEqualsTheViewersAtFrameStartsOfEveryRate) {
    auto* viewerTimecode = window->findChild<QLabel*>("viewer.timecode");
    ASSERT_NE(viewerTimecode, nullptr);
    for (const Rational rate : {Rational(24000, 1001), Rational(25, 1), Rational(30000, 1001)}) {
        SCOPED_TRACE(rate.seconds());
        // `auto` makes a copy, so the rate is changed on the copy and reaches the engine only
        // through `setProject`.
        auto project = app->engine().project();
        project.settings.frameRate = rate;
        app->engine().setProject(std::move(project));
        // Several of these sit on either side of a full second at 24, 25 or 30 frames. Frame 24 at
        // 25 fps shows why: it starts at 0.96 s, and 0.96 × 24 is 23.04, so counting at the wrong
        // rate would name frame 23.
        for (const std::int64_t frame : {0, 1, 23, 24, 25, 29, 30, 199, 1799, 1800, 17982, 86000}) {
            SCOPED_TRACE(frame);
            // Exact rational division keeps the time on the frame start. Frame 1 at 24000/1001 is
            // 1001/24000 s, which a rounded decimal could place just before the frame.
            const Rational at = Rational(frame, 1) / rate;
            harness->seek(at);
            const auto expected = QString::fromStdString(TimeMapping::timecode(at, rate));
            // The viewer's label is waited for first, then the panel gets its own refresh, since
            // the two are updated separately.
            ASSERT_TRUE(runEventsUntil([&] { return viewerTimecode->text() == expected; }));
            settle();
            // `mid(3)` cuts the hours and their colon, which the corner leaves out. Nothing is
            // lost: even frame 86000 at the slowest rate is under the 86400 frames that make an
            // hour of timecode at 24 per second.
            EXPECT_EQ(panel->headers().timecode(), expected.mid(3));
        }
    }
}

TEST_F(TimelinePanelTest, ZoomStopsAt10And200AndTheScrollRangeFollowsTheContent) {
    auto& slider = panel->zoomSlider();
    EXPECT_EQ(slider.accessibleName(), "Timeline zoom");
    // The slider's own actions check the ends of its range, while `setZoom(500)` below checks that
    // a value from code is held to the same upper limit.
    slider.triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_DOUBLE_EQ(panel->zoom(), 10);
    slider.triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_DOUBLE_EQ(panel->zoom(), 200);
    panel->setZoom(500);
    EXPECT_DOUBLE_EQ(panel->zoom(), 200);
    panel->setZoom(40);

    const auto track = harness->addTrack(TrackType::video);
    harness->addClip(track, Rational(0, 1), Rational(60, 1));
    settle();
    const int visible = lanes().width();
    for (const double zoom : {10.0, 40.0, 200.0}) {
        panel->setZoom(zoom);
        settle();
        // The content is the 60 s clip plus 200 points of room after it, but never narrower than
        // the lanes. That gives 800 points at zoom 10, 2600 at zoom 40 and 12200 at zoom 200.
        const double content = std::max<double>(visible, 60 * zoom + 200);
        EXPECT_DOUBLE_EQ(panel->contentWidth(), content) << zoom;
        // Only the part that does not fit can be scrolled, so the range is 0 when the content is
        // no wider than the lanes.
        EXPECT_EQ(panel->scrollBar().maximum(), static_cast<int>(std::max(0.0, content - visible))) << zoom;
        EXPECT_EQ(panel->scrollBar().pageStep(), visible) << zoom;
    }
}

TEST_F(TimelinePanelTest, TheHeaderColumnStaysInPlaceWhileTheLanesScroll) {
    const auto video = harness->addTrack(TrackType::video);
    harness->addTrack(TrackType::audio);
    harness->addClip(video, Rational(0, 1), Rational(120, 1));
    settle();
    ASSERT_EQ(panel->headers().headers().size(), 2u);
    EXPECT_EQ(panel->headers().headers()[1]->accessibleName(), "Audio track: A1");
    // Both pictures are taken before the scroll. The header picture must stay equal pixel for
    // pixel, and the lanes' picture must change, or the first check would pass with nothing
    // scrolled.
    const QImage before = panel->headers().grab().toImage();
    const QImage lanesBefore = lanes().grab().toImage();
    // The 120 s clip makes the content 120 × 40 + 200 = 5000 points wide, which leaves a range to
    // scroll. Half of it moves the lanes well away from the start.
    panel->scrollBar().setValue(panel->scrollBar().maximum() / 2);
    settle();
    ASSERT_GT(lanes().scrollOffset(), 0);
    EXPECT_EQ(panel->headers().grab().toImage(), before);
    EXPECT_NE(lanes().grab().toImage(), lanesBefore) << "the lanes did scroll";
    EXPECT_EQ(panel->headers().width(), Layout::headerWidth);
}

TEST_F(TimelinePanelTest, ClicksSelectClipsWithShiftAndCtrl) {
    // At zoom 40 the clips cover 0 to 80, 120 to 200 and 240 to 320 points, so a click 30 points
    // into one is clear of its edges and of its neighbours.
    const auto track = harness->addTrack(TrackType::video);
    const Uuid a = harness->addClip(track, Rational(0, 1), Rational(2, 1));
    const Uuid b = harness->addClip(track, Rational(3, 1), Rational(2, 1));
    const Uuid c = harness->addClip(track, Rational(6, 1), Rational(2, 1));
    using Set = std::unordered_set<Uuid>;
    const struct {
        const char* what;
        Set before;
        Uuid clicked;
        Qt::KeyboardModifiers modifiers;
        Set after;
    } cases[] = {
        {"plain click among three selected", {a, b, c}, b, Qt::NoModifier, {b}},
        {"Shift adds", {a}, b, Qt::ShiftModifier, {a, b}},
        {"Shift on a selected clip keeps it", {a, b}, b, Qt::ShiftModifier, {a, b}},
        {"Ctrl removes a selected clip", {a, b}, b, Qt::ControlModifier, {a}},
        {"Ctrl adds an unselected clip", {a}, c, Qt::ControlModifier, {a, c}},
        {"Shift wins over Ctrl", {a, b}, b, Qt::ShiftModifier | Qt::ControlModifier, {a, b}},
        {"plain click on the only selected clip", {a}, a, Qt::NoModifier, {a}},
    };
    for (const auto& test : cases) {
        CoreMediaPlus::SelectionState selection;
        selection.selectedClipIDs = test.before;
        // A track is selected beforehand to show that a click on a clip clears the track
        // selection, whatever the modifiers.
        selection.selectedTrackIDs = {track};
        timeline().setSelection(selection);
        QTest::mouseClick(&lanes(), Qt::LeftButton, test.modifiers, onClip(test.clicked, 30));
        EXPECT_EQ(timeline().selection().selectedClipIDs, test.after) << test.what;
        EXPECT_TRUE(timeline().selection().selectedTrackIDs.empty()) << test.what;
    }
    // A click on an empty part of the lane empties the selection.
    QTest::mouseClick(&lanes(), Qt::LeftButton, {}, QPoint(static_cast<int>(9.5 * 40), Layout::rowTop(0) + 20));
    // The click at 9.5 s is x = 380, past the last clip's end at 8 s, which is x = 320.
    EXPECT_TRUE(timeline().selection().selectedClipIDs.empty());
}

// A click looks only at the clips reaching its point: anywhere along a track of 10,000 clips it selects the clip
// under it, and a clip shorter than a point, drawn 4 points wide, is hit on any of its 4 points.
TEST_F(TimelinePanelTest, AClickAnywhereAlongATenThousandClipTrackHitsTheClipUnderIt) {
    const auto track = harness->addTrack(TrackType::video);
    std::vector<Uuid> clips;
    // Each clip is 40 points wide with a gap of 40 after it, so 39 points in is still the clip and
    // 60 points in is the gap. The last of them ends at 19999 s, two seconds before the short
    // clip.
    for (int i = 0; i < 10'000; ++i) clips.push_back(harness->addClip(track, Rational(2 * i, 1), Rational(1, 1)));
    const Uuid tiny = harness->addClip(track, Rational(20'001, 1), Rational(1, 100));  // 0.4 points at zoom 40
    ASSERT_EQ(lanes().zoom(), 40);
    const struct {
        const char* what;
        Uuid clip;
        double into;
        std::optional<Uuid> hit;
    } cases[] = {
        {"the first clip", clips.front(), 20, clips.front()},
        {"a clip halfway", clips[5'000], 20, clips[5'000]},
        {"the last point of the last long clip", clips.back(), 39, clips.back()},
        {"the gap after it", clips.back(), 60, std::nullopt},
        {"the fourth point of the short clip", tiny, 3, tiny},
        {"past the short clip's points", tiny, 5, std::nullopt},
    };
    settle();
    for (const auto& test : cases) {
        const auto start = TimeMapping::xForTime(timeline().clip(test.clip)->startTime(), lanes().zoom());
        // Brings the clip to about 100 points from the left edge: clip 5,000 starts at 10000 s, x
        // = 400000, so the bar goes to 399900. The first clip would give a negative value and is
        // held at 0. Near the end the bar may stop at its maximum, with the clip further right,
        // and `onClip` allows for that by reading the real offset.
        panel->scrollBar().setValue(static_cast<int>(std::max(0.0, start - 100)));
        CoreMediaPlus::SelectionState selection;
        // Another clip is selected first, so that a click on nothing shows as a selection that was
        // emptied rather than one that was empty all along.
        selection.selectedClipIDs = {clips[1]};
        timeline().setSelection(selection);
        const QPoint at = onClip(test.clip, test.into);
        // A point outside the widget would make the click meaningless, above all for the cases
        // that expect no hit.
        ASSERT_TRUE(lanes().rect().contains(at)) << test.what;
        QTest::mouseClick(&lanes(), Qt::LeftButton, {}, at);
        const std::unordered_set<Uuid> expected = test.hit ? std::unordered_set{*test.hit} : std::unordered_set<Uuid>{};
        EXPECT_EQ(timeline().selection().selectedClipIDs, expected) << test.what;
    }
}

TEST_F(TimelinePanelTest, TheLaneMenuAddsAMarkerAtThePlayheadAsOneUndoStep) {
    const auto track = harness->addTrack(TrackType::video);
    const Uuid clip = harness->addClip(track, Rational(0, 1), Rational(2, 1));
    harness->seek(Rational(5, 2));
    auto menu = lanes().laneMenu(track);
    // Nothing has been copied in this test, so there is nothing to paste.
    ASSERT_FALSE(item(*menu, "Paste")->isEnabled());
    item(*menu, "Add Marker at Playhead")->trigger();
    // The marker is added by a command that may end after the trigger returns, so the test waits
    // for the model to hold it.
    ASSERT_TRUE(runEventsUntil([&] { return !timeline().markerManager().markers().empty(); }));
    const auto markers = timeline().markerManager().sortedMarkers();
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].time, Rational(5, 2));
    EXPECT_EQ(markers[0].color, TimelineKit::TimelineMarker::Color::blue);
    EXPECT_EQ(markers[0].name, "");
    EXPECT_EQ(EngineServices::undoMenuTitle(app->engine()), "Undo Add Marker");

    // Selecting takes effect at once and makes no undo step: the undo that follows still takes
    // back the marker.
    item(*menu, "Select All on Track")->trigger();
    EXPECT_EQ(timeline().selection().selectedClipIDs, std::unordered_set<Uuid>{clip});
    undoThroughTheMenu();
    EXPECT_TRUE(timeline().markerManager().markers().empty());
}

TEST_F(TimelinePanelTest, DraggingAClipMovesItAndCtrlZTakesItBack) {
    // The same moves with snapping on and off: no other edge is within the snap distance of any of them.
    for (const bool snapping : {false, true}) {
        SCOPED_TRACE(snapping ? "snapping on" : "snapping off");
        app->engine().snap().setEnabled(snapping);
        // The pass ends with the trim tool chosen, so the second pass must go back to the
        // selection tool before it drags.
        window->setSelectedTool(EditingTool::selection);
        // Each pass works on a new track, since the clips of the first pass stay where it left
        // them, at 0 s and 8 s.
        const auto track = harness->addTrack(TrackType::video);
        const Uuid clip = harness->addClip(track, Rational(2, 1), Rational(3, 1));
        const Uuid other = harness->addClip(track, Rational(8, 1), Rational(2, 1));

        drag(onClip(clip), 4);
        EXPECT_EQ(timeline().clip(clip)->startTime(), Rational(2, 1)) << "a 4-point drag is no move";

        // 10 points at zoom 40 is 0.25 s, which is 6 whole frames at 24 per second, so rounding to
        // a frame does not change the result.
        drag(onClip(clip), 10);
        EXPECT_EQ(timeline().clip(clip)->startTime(), Rational(9, 4));
        EXPECT_EQ(EngineServices::undoMenuTitle(app->engine()), "Undo Move Clip");
        // Ctrl+Z reaches the Edit menu's Undo.
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        // The key press only starts the undo, so the test waits until the clip is back at its old
        // time.
        ASSERT_TRUE(runEventsUntil([&] { return timeline().clip(clip)->startTime() == Rational(2, 1); }));

        drag(onClip(clip), 5 * 40);  // onto the clip at 8
        // The clip would cover 7 s to 10 s while the other holds 8 s to 10 s. The refused move
        // leaves both where they were, rather than stopping at the other clip's edge as a trim
        // does.
        EXPECT_EQ(timeline().clip(clip)->startTime(), Rational(2, 1)) << "a move onto another clip is refused";
        EXPECT_EQ(timeline().clip(other)->startTime(), Rational(8, 1));

        // 160 points to the left is 4 s, which would put the start at -2 s. The move is held at 0
        // and still carried out.
        drag(onClip(clip), -3 * 40 - 40);
        EXPECT_EQ(timeline().clip(clip)->startTime(), Rational(0, 1)) << "never before time 0";

        window->setSelectedTool(EditingTool::trim);
        // 60 points into a clip 120 points wide is its middle, out of reach of both trim handles.
        drag(onClip(clip, 60), 40);
        EXPECT_EQ(timeline().clip(clip)->startTime(), Rational(0, 1)) << "the trim tool does not move clips";
    }
}

TEST_F(TimelinePanelTest, TrimHandlesMoveTheEdgesWithinTheModelsLimits) {
    // The source is 8 s long, so the trims below meet the neighbour or the one-frame minimum
    // before they run out of media.
    const auto asset = harness->importVideo("source.mov", 8);
    const auto track = harness->addTrack(TrackType::video);
    const Uuid clip = harness->addClip(track, Rational(2, 1), Rational(3, 1), asset.id);
    const Uuid next = harness->addClip(track, Rational(7, 1), Rational(1, 1), asset.id);
    window->setSelectedTool(EditingTool::trim);
    const double width = 3 * 40;
    const auto rate = app->engine().project().settings.frameRate;
    // One frame is the rate turned upside down: 24/1 gives 1/24 s, and 30000/1001 gives 1001/30000
    // s.
    const Rational frame(rate.denominator(), rate.numerator());

    // The press is 2 points inside the trailing edge, on its handle. 40 points is 1 s, so the end
    // goes from 5 s to 6 s.
    drag(onClip(clip, width - 2), 40);  // trailing edge +1 s
    EXPECT_EQ(timeline().clip(clip)->endTime(), Rational(6, 1));
    drag(onClip(clip, 2), 20);  // leading edge +0.5 s
    EXPECT_EQ(timeline().clip(clip)->startTime(), Rational(5, 2));
    // A trim of the leading edge moves the source in point by the same 0.5 s, so the frames that
    // stay keep their place in time.
    EXPECT_EQ(timeline().clip(clip)->sourceIn(), Rational(1, 2));
    drag(onClip(clip, 2), 1);
    EXPECT_EQ(timeline().clip(clip)->startTime(), Rational(5, 2)) << "a 1-point drag on a handle does not trim";

    // The two trims left the clip at 2.5 s to 6 s, 140 points wide, so the trailing handle has to
    // be worked out anew from the present duration.
    const double now = TimeMapping::seconds(timeline().clip(clip)->duration()) * 40;
    drag(onClip(clip, now - 2), 20 * 40);  // far past the next clip
    // The drag asks for 20 s more and is held at the neighbour's start. The clip then uses the
    // source from 0.5 s to 5 s, well within its 8 s, so the neighbour is what stops it.
    EXPECT_EQ(timeline().clip(clip)->endTime(), Rational(7, 1)) << "stops at the next clip";

    drag(onClip(clip, 2), 10 * 40);  // far past the trailing edge
    // The drag asks for 12.5 s, past the clip's own end. The start stops one frame before that
    // end, so a trim cannot leave a clip without length.
    EXPECT_EQ(timeline().clip(clip)->startTime(), Rational(7, 1) - frame) << "one frame short of the end";
    EXPECT_EQ(timeline().clip(clip)->endTime(), Rational(7, 1));
    EXPECT_EQ(timeline().clip(next)->startTime(), Rational(7, 1));
}

TEST_F(TimelinePanelTest, EveryClipMenuItemActsThroughItsAction) {
    // The three clips touch, at 0, 2 and 4 s, so each deletion below shows clearly whether the
    // later clips moved.
    const auto track = harness->addTrack(TrackType::video);
    const Uuid first = harness->addClip(track, Rational(0, 1), Rational(2, 1));
    const Uuid second = harness->addClip(track, Rational(2, 1), Rational(2, 1));
    const Uuid third = harness->addClip(track, Rational(4, 1), Rational(2, 1));

    auto menu = lanes().clipMenu(second);
    QStringList titles;
    for (auto* action : menu->actions()) titles << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(titles, QStringList({"Cut", "Copy", "-", "Delete", "Ripple Delete", "-", "Split at Playhead", "-",
                                   "Disable Clip", "-", "Speed"}));

    item(*menu, "Cut")->trigger();
    EXPECT_EQ(timeline().selection().selectedClipIDs, std::unordered_set<Uuid>{second});
    EXPECT_EQ(timeline().clipsOnTrack(track).size(), 3u) << "Cut only selects";

    // Split at Playhead: disabled at the clip's start and end, enabled inside.
    const std::pair<Rational, bool> splits[] = {
        {Rational(2, 1), false}, {Rational(4, 1), false}, {Rational(3, 1), true}};
    // The menu is built again for each time, since the item is enabled according to where the
    // playhead was when the menu was made.
    for (const auto& [time, enabled] : splits) {
        harness->seek(time);
        EXPECT_EQ(item(*lanes().clipMenu(second), "Split at Playhead")->isEnabled(), enabled) << time;
    }
    // This relies on the loop's last entry having left the playhead at 3 s, inside the clip. With
    // the entries in another order the item could be disabled here.
    item(*lanes().clipMenu(second), "Split at Playhead")->trigger();
    waitForTasks();
    ASSERT_EQ(timeline().clipsOnTrack(track).size(), 4u);
    // 3.5 s lies in the right half, 3 s to 4 s, which gets a new ID. The left half keeps the old
    // one, and the ripple delete below uses that.
    const auto right = timeline().clipAt(Rational(7, 2), track);
    EXPECT_NE(right->id(), second);
    EXPECT_EQ(right->startTime(), Rational(3, 1));

    // Disable and its undo.
    item(*lanes().clipMenu(first), "Disable Clip")->trigger();
    // The change runs as a command, so the flag is waited for. The next menu, built after it,
    // offers the opposite title.
    ASSERT_TRUE(runEventsUntil([&] { return !timeline().clip(first)->isEnabled(); }));
    EXPECT_EQ(item(*lanes().clipMenu(first), "Enable Clip")->text(), "Enable Clip");
    undoThroughTheMenu();
    EXPECT_TRUE(timeline().clip(first)->isEnabled());

    // Delete leaves a gap; Ripple Delete closes it.
    item(*lanes().clipMenu(first), "Delete")->trigger();
    waitForTasks();
    EXPECT_EQ(startsOn(track), (std::vector<Rational>{Rational(2, 1), Rational(3, 1), Rational(4, 1)}));
    // `second` is now only the left half, 2 s to 3 s. Taking out that second of time moves the
    // clips at 3 s and 4 s back to 2 s and 3 s.
    item(*lanes().clipMenu(second), "Ripple Delete")->trigger();
    waitForTasks();
    EXPECT_EQ(startsOn(track), (std::vector<Rational>{Rational(2, 1), Rational(3, 1)}));
    EXPECT_EQ(timeline().clip(third)->startTime(), Rational(3, 1));

    // Speed goes through the command.
    item(*lanes().clipMenu(third), "2.00x")->trigger();
    waitForTasks();
    EXPECT_EQ(timeline().clip(third)->speed(), 2.0);
    // The 2 s clip keeps its source range and plays it twice as fast, so it fills 1 s.
    EXPECT_EQ(timeline().clip(third)->duration(), Rational(1, 1));
}

TEST_F(TimelinePanelTest, DroppedAssetsAndFilesBecomeInsertEdits) {
    const auto track = harness->addTrack(TrackType::video);
    const auto asset = harness->importVideo("library.mov", 2);

    // An in-application asset at x = 200 (zoom 40): one insert at 5 s.
    QMimeData payload;
    MediaAssetTransfer::of(asset).writeTo(payload);
    const QPoint onLane(200, Layout::rowTop(0) + 10);
    // The lanes need a row for the new track before a drop can find it; the point itself comes
    // from the row number alone.
    settle();
    drop(onLane, payload);
    waitForTasks();
    ASSERT_EQ(timeline().clipsOnTrack(track).size(), 1u);
    EXPECT_EQ(timeline().clipsOnTrack(track)[0]->startTime(), Rational(5, 1));
    // The source out point at 2 s shows that the whole asset was inserted.
    EXPECT_EQ(timeline().clipsOnTrack(track)[0]->sourceOut(), Rational(2, 1));
    EXPECT_EQ(EngineServices::undoMenuTitle(app->engine()), "Undo Insert Edit");

    // Three files at 10 s, one after another.
    const auto second = harness->addTrack(TrackType::video);
    // The second track also needs its row before the drop on row 1.
    settle();
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(harness->makeVideo("a.mov", 4).string())),
                   QUrl::fromLocalFile(QString::fromStdString(harness->makeVideo("b.mov", 2.5).string())),
                   QUrl::fromLocalFile(QString::fromStdString(harness->makeVideo("c.mov", 6).string()))});
    // Counted after the first asset was imported and before the drop, so the difference is exactly
    // what the drop brings in.
    const auto before = app->engine().allImportedAssets().size();
    drop(QPoint(400, Layout::rowTop(1) + 10), files);
    waitForTasks();
    // The clips keep the order of the list and each starts where the one before it ends: 10 s,
    // then 10 + 4 = 14 s, then 14 + 2.5 = 16.5 s.
    EXPECT_EQ(startsOn(second), (std::vector<Rational>{Rational(10, 1), Rational(14, 1), Rational(33, 2)}));
    EXPECT_EQ(app->engine().allImportedAssets().size(), before + 3);

    // One corrupt file among three: nothing is imported or inserted.
    TestSupport::writeFile(harness->folder() / "broken.mov", "not a movie at all");
    QMimeData mixed;
    mixed.setUrls({QUrl::fromLocalFile(QString::fromStdString(harness->makeVideo("d.mov", 1).string())),
                   QUrl::fromLocalFile(QString::fromStdString((harness->folder() / "broken.mov").string())),
                   QUrl::fromLocalFile(QString::fromStdString(harness->makeVideo("e.mov", 1).string()))});
    // The drag is still accepted, and the refusal comes only when the files are read. The broken
    // file is second in the list, so the readable one before it must not be left imported either.
    drop(QPoint(40, Layout::rowTop(1) + 10), mixed);
    waitForTasks();
    EXPECT_EQ(timeline().clipsOnTrack(second).size(), 3u);
    EXPECT_EQ(app->engine().allImportedAssets().size(), before + 3);
}

// The natural path from the media browser to a lane crosses the ruler. The events go through the
// application as a real drag's do: a widget that ignores the enter gets no move or drop for that drag.
TEST_F(TimelinePanelTest, ADragThatEntersOverTheRulerOrASubtitleLaneLandsWhereItIsDropped) {
    // The video track becomes row 0 and the subtitle track row 1; the points below depend on that
    // order.
    const auto track = harness->addTrack(TrackType::video);
    timeline().requestAddSubtitleTrack("Subtitles");
    const auto asset = harness->importVideo("library.mov", 2);
    settle();
    ASSERT_EQ(lanes().rows().size(), 2u);
    QMimeData payload;
    MediaAssetTransfer::of(asset).writeTo(payload);
    // Sends one move and tells whether the lanes would take a drop at that point, which is
    // separate from having accepted the drag when it entered.
    const auto move = [&](QPoint at) {
        QDragMoveEvent moved(at, Qt::CopyAction, &payload, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&lanes(), &moved);
        return moved.isAccepted();
    };
    const QPoint overRuler(120, Layout::rulerHeight / 2);
    const QPoint overSubtitles(160, Layout::rowTop(1) + 10);
    const QPoint overLane(200, Layout::rowTop(0) + 10);
    // Each pass ends with a leave event, so the second entry point starts with no drag in progress
    // and no indicator.
    for (const QPoint entry : {overRuler, overSubtitles}) {
        SCOPED_TRACE(entry.y());
        QDragEnterEvent enter(entry, Qt::CopyAction, &payload, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&lanes(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_FALSE(lanes().dropIndicator().has_value());  // nothing lands here
        EXPECT_FALSE(move(entry));
        // On the lane the indicator stands under the pointer; back over the ruler it goes.
        EXPECT_TRUE(move(overLane));
        // The lanes are not scrolled, so the indicator's content x equals the pointer's x.
        EXPECT_EQ(lanes().dropIndicator(), std::optional<double>(200));
        EXPECT_FALSE(move(overRuler));
        EXPECT_FALSE(lanes().dropIndicator().has_value());
        EXPECT_TRUE(move(overLane + QPoint(40, 0)));
        EXPECT_EQ(lanes().dropIndicator(), std::optional<double>(240));
        QDragLeaveEvent left;
        QCoreApplication::sendEvent(&lanes(), &left);
        EXPECT_FALSE(lanes().dropIndicator().has_value());
    }
    // A last drag enters over the ruler and is followed through to a drop on the lane, at x = 200,
    // which is 5 s at zoom 40.
    QDragEnterEvent enter(overRuler, Qt::CopyAction, &payload, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&lanes(), &enter);
    ASSERT_TRUE(move(overLane));
    QDropEvent dropped(QPointF(overLane), Qt::CopyAction, &payload, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&lanes(), &dropped);
    EXPECT_TRUE(dropped.isAccepted());
    waitForTasks();
    ASSERT_TRUE(runEventsUntil([&] { return timeline().clipsOnTrack(track).size() == 1; }));
    EXPECT_EQ(timeline().clipsOnTrack(track)[0]->startTime(), Rational(5, 1));
}

TEST_F(TimelinePanelTest, TheToolbarChoosesToolsTogglesSnappingAndAddsTracks) {
    EXPECT_TRUE(toolbar->toolButton(EditingTool::selection)->isChecked());
    EXPECT_EQ(toolbar->toolButton(EditingTool::blade)->accessibleDescription(),
              "Activate the blade editing tool. Shortcut: B");
    EXPECT_EQ(toolbar->toolButton(EditingTool::trim)->toolTip(), "Trim (T)");
    // The blade cuts: it has the scissors; the trim has the edit point.
    EXPECT_STREQ(ToolbarView::symbol(EditingTool::blade), "scissors");
    EXPECT_STREQ(ToolbarView::symbol(EditingTool::trim), "trim.edit.point");
    // Compares icons as 16 × 16 pictures, so the test checks what the button shows and not only
    // the name of its symbol.
    const auto drawn = [&](EditingTool tool) { return toolbar->toolButton(tool)->icon().pixmap(16, 16).toImage(); };
    EXPECT_EQ(drawn(EditingTool::blade), Icons::icon("scissors").pixmap(16, 16).toImage());
    EXPECT_NE(drawn(EditingTool::trim), drawn(EditingTool::blade));
    // A click on a button must reach the window and, through it, the lanes. Choosing a tool on the
    // window further down checks the way back to the buttons.
    QTest::mouseClick(toolbar->toolButton(EditingTool::trim), Qt::LeftButton);
    EXPECT_EQ(window->selectedTool(), EditingTool::trim);
    EXPECT_EQ(lanes().tool(), EditingTool::trim);
    EXPECT_FALSE(toolbar->toolButton(EditingTool::selection)->isChecked());
    EXPECT_TRUE(toolbar->toolButton(EditingTool::trim)->isChecked());
    window->setSelectedTool(EditingTool::blade);
    EXPECT_TRUE(toolbar->toolButton(EditingTool::blade)->isChecked());

    // The starting state is read, not assumed, so the checks hold whether snapping is on or off by
    // default.
    const bool snapping = app->engine().snap().isEnabled();
    EXPECT_EQ(toolbar->snappingButton()->isChecked(), snapping);
    QTest::mouseClick(toolbar->snappingButton(), Qt::LeftButton);
    EXPECT_EQ(app->engine().snap().isEnabled(), !snapping);
    EXPECT_EQ(toolbar->snappingButton()->isChecked(), !snapping);
    app->engine().snap().setEnabled(snapping);  // from elsewhere: the button follows
    EXPECT_EQ(toolbar->snappingButton()->isChecked(), snapping);

    // Two video tracks exist already, so the one the menu adds must be named V3, and the audio
    // count must stay at 1.
    harness->addTrack(TrackType::video);
    harness->addTrack(TrackType::video);
    harness->addTrack(TrackType::audio);
    auto* menu = toolbar->addTrackButton()->menu();
    item(*menu, "Add Video Track")->trigger();
    // The toolbar starts this command, so the test waits on the model instead of on the lanes'
    // tasks.
    ASSERT_TRUE(runEventsUntil([&] { return timeline().videoTracks().size() == 3u; }));
    EXPECT_EQ(timeline().videoTracks()[2]->name(), "V3");
    EXPECT_EQ(timeline().audioTracks().size(), 1u);
    EXPECT_EQ(EngineServices::undoMenuTitle(app->engine()), "Undo Add Track");
}

TEST_F(TimelinePanelTest, APlayheadMoveRepaintsOnlyThePlayheadOverTheKeptLayer) {
    const auto video = harness->addTrack(TrackType::video);
    harness->addClip(video, Rational(0, 1), Rational(2, 1));
    settle();
    // `repaint` paints at once, unlike `update`, so the counter read next already includes this
    // paint.
    lanes().repaint();
    const int layers = lanes().staticLayerPaints();
    ASSERT_GT(layers, 0);

    harness->seek(Rational(5, 1));  // x = 200 at zoom 40, on the empty part of the lane
    settle();
    lanes().repaint();
    EXPECT_EQ(lanes().staticLayerPaints(), layers) << "a playhead move keeps the static layer";
    // This picture comes from the kept layer with the playhead drawn over it. The probe at x = 200
    // lies past the clip's end at x = 80, so its red can come only from the playhead.
    const QImage cached = lanes().grab().toImage();
    const QColor playhead = cached.pixelColor(200, Layout::rowTop(0) + Layout::trackHeight / 2);
    EXPECT_GT(playhead.red(), 200);
    EXPECT_LT(playhead.green(), 100);
    // What the kept layer shows is what a fresh paint shows.
    lanes().invalidateStaticLayer();
    // Dropping the layer makes this grab build it anew. A difference would mean that the kept
    // layer had gone out of date or held something of the playhead.
    EXPECT_EQ(lanes().grab().toImage(), cached);

    // An edit draws the layer again.
    const int beforeEdit = lanes().staticLayerPaints();
    // The count above is read after the grabs, which paint too, so a higher number at the end can
    // come only from this edit.
    harness->addClip(video, Rational(3, 1), Rational(1, 1));
    settle();
    lanes().repaint();
    EXPECT_GT(lanes().staticLayerPaints(), beforeEdit);
}

TEST_F(TimelinePanelTest, TracksTallerThanThePanelScrollVerticallyWithTheirHeaders) {
    std::vector<Uuid> tracks;
    for (int i = 0; i < 14; ++i) tracks.push_back(harness->addTrack(TrackType::video));
    harness->addClip(tracks.back(), Rational(0, 1), Rational(4, 1));
    settle();
    // A second round lets work queued by the first finish before the heights and the bar's range
    // are read.
    settle();
    auto& vertical = panel->verticalScrollBar();
    const double hidden = Layout::verticalScrollRange(lanes().rows().size(), lanes().height());
    ASSERT_GT(hidden, 0) << "the window is too tall for the test";
    EXPECT_TRUE(vertical.isVisible());
    // The bar holds whole numbers, so the hidden height is rounded up; rounding down could leave a
    // fraction of the last row out of reach.
    EXPECT_EQ(vertical.maximum(), static_cast<int>(std::ceil(hidden)));

    const auto wheel = [&](QPoint angle, Qt::KeyboardModifiers modifiers) {
        // An angle of 120 is one notch of a usual mouse wheel in Qt, and one notch scrolls by 60
        // points here. The empty pixel delta makes the lanes work from the angle, as with a plain
        // mouse.
        const QPointF at(100, 100);
        QWheelEvent event(at, lanes().mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                          false);
        QCoreApplication::sendEvent(&lanes(), &event);
        settle();
    };
    // A plain wheel scrolls the rows and the headers together; the ruler and the sideways offset stay.
    wheel(QPoint(0, -120), Qt::NoModifier);
    EXPECT_EQ(vertical.value(), 60);
    EXPECT_DOUBLE_EQ(lanes().verticalScrollOffset(), 60);
    EXPECT_EQ(panel->headers().scrollOffset(), 60);
    // The header widgets themselves move up by the scrolled distance, which keeps each one beside
    // its row.
    EXPECT_EQ(panel->headers().headers()[0]->y(), -60);
    EXPECT_DOUBLE_EQ(lanes().scrollOffset(), 0);

    // Shift+wheel scrolls sideways.
    harness->addClip(tracks[0], Rational(0, 1), Rational(600, 1));
    // The new 600 s clip widens the content to 24200 points; the 4 s clip alone could have left
    // nothing to scroll sideways.
    settle();
    wheel(QPoint(0, -120), Qt::ShiftModifier);
    // The event carries the same vertical angle as before, and only the modifier sends it to the
    // sideways offset.
    EXPECT_DOUBLE_EQ(lanes().scrollOffset(), 60);
    EXPECT_EQ(vertical.value(), 60);

    // At the bottom, the last track's clip is under the pointer where its row is drawn.
    panel->scrollBar().setValue(0);
    // The sideways scroll was put back to 0 first, so that x = 20 falls on the last track's clip,
    // which covers 0 to 160 points.
    vertical.setValue(vertical.maximum());
    settle();
    std::size_t lastRow = 0;
    while (lanes().rows()[lastRow].trackID != tracks.back()) ++lastRow;
    // `rowTop` gives the position in the unscrolled content, so the scrolled distance is taken off
    // to get the position on screen.
    const int lastRowTop = Layout::rowTop(lastRow) - vertical.value();
    // The extra point allows for the bar's maximum having been rounded up.
    EXPECT_LT(lastRowTop + Layout::trackHeight, lanes().height() + 1);
    const auto hit = lanes().clipAt(QPointF(20, lastRowTop + Layout::trackHeight / 2));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->trackID(), tracks.back());
    // Under the ruler there is no row, even with rows scrolled beneath it.
    EXPECT_EQ(lanes().clipAt(QPointF(20, 10)), nullptr);
    EXPECT_EQ(panel->headers().headers()[lastRow]->mapTo(&panel->headers(), QPoint(0, 0)).y(), lastRowTop);
}

TEST_F(TimelinePanelTest, PaintedClipsMarkersAndThePlayheadAreAccessibleElements) {
    const auto video = harness->addTrack(TrackType::video);
    const auto first = harness->addClip(video, Rational(2, 1), Rational(4, 1));
    // This clip ends at 9.5 s. Its name shows whole seconds with the fraction cut off, 8s to 9s,
    // while the description gives the exact duration as 1 s and 12 frames.
    const auto second = harness->addClip(video, Rational(8, 1), Rational(3, 2));
    harness->addClip(video, Rational(3000, 1), Rational(1, 1));  // far out of view
    timeline().requestAddMarker("Chorus", Rational(7, 1), TimelineKit::MarkerType::standard,
                                TimelineKit::TimelineMarker::Color::red, "");
    CoreMediaPlus::SelectionState selection;
    selection.selectedClipIDs = {second};
    timeline().setSelection(selection);
    harness->seek(Rational(1, 1));
    settle();

    QAccessibleInterface* lanesElement = QAccessible::queryAccessibleInterface(&lanes());
    ASSERT_NE(lanesElement, nullptr);
    EXPECT_EQ(lanesElement->text(QAccessible::Name), "Timeline lanes");
    // The clip at 3000 s would stand at x = 120000, so it gets no element. The order checked below
    // is clips by time, then the marker, then the playhead.
    ASSERT_EQ(lanesElement->childCount(), 4) << "two clips in view, one marker, the playhead";
    struct Expected {
        QString name;
        QString description;
        QAccessible::Role role;
        bool selected;
    };
    const Expected expected[] = {
        {"V 2s\u20136s", "Video clip, start 00:00:02:00, duration 00:00:04:00", QAccessible::Button, false},
        {"V 8s\u20139s", "Video clip, start 00:00:08:00, duration 00:00:01:12", QAccessible::Button, true},
        {"Marker: Chorus", "Marker at 00:00:07:00", QAccessible::StaticText, false},
        {"Playhead", "At 00:00:01:00", QAccessible::Indicator, false},
    };
    for (int i = 0; i < 4; ++i) {
        QAccessibleInterface* element = lanesElement->child(i);
        ASSERT_NE(element, nullptr) << i;
        EXPECT_EQ(element->text(QAccessible::Name), expected[i].name) << i;
        EXPECT_EQ(element->text(QAccessible::Description), expected[i].description) << i;
        EXPECT_EQ(element->role(), expected[i].role) << i;
        EXPECT_EQ(element->state().selected, expected[i].selected) << i;
        EXPECT_EQ(element->parent(), lanesElement) << i;
        EXPECT_EQ(lanesElement->indexOfChild(element), i);
        // Accessibility rectangles are in screen coordinates, so the widget's own area is mapped
        // to the screen before the comparison.
        EXPECT_TRUE(QRect(lanes().mapToGlobal(QPoint(0, 0)), lanes().size()).contains(element->rect())) << i;
    }
    // The first clip's element sits where the clip is drawn, and is what a point on it finds.
    const QRect firstBox = lanesElement->child(0)->rect();
    // 2 s at zoom 40 is x = 80, and the 4 s duration makes the box 160 points wide.
    EXPECT_EQ(firstBox.left(), lanes().mapToGlobal(QPoint(80, 0)).x());
    EXPECT_EQ(firstBox.width(), 160);
    const QPoint onFirst = lanes().mapToGlobal(onClip(first, 30));
    EXPECT_EQ(lanesElement->childAt(onFirst.x(), onFirst.y()), lanesElement->child(0));
    // The same element object across queries; a disabled clip says so.
    QAccessibleInterface* before = lanesElement->child(0);
    ASSERT_TRUE(timeline().requestSetClipEnabled(first, false));
    settle();
    // Compares the pointers, not the contents: the element survives the model change, so a client
    // that holds it can go on reading it, and its state follows the clip.
    EXPECT_EQ(lanesElement->child(0), before);
    EXPECT_TRUE(before->state().disabled);
}

TEST_F(TimelinePanelTest, SubtitleCuesAreYellowBoxesWithTheirTextWhenThereIsRoom) {
    harness->addTrack(TrackType::video);
    const auto track = timeline().requestAddSubtitleTrack("Subtitles");
    const auto& style = TimelineKit::SubtitleStyle::defaultStyle();
    ASSERT_TRUE(timeline().requestAddSubtitleCue(track, "Hello there", Rational(2, 1), Rational(5, 1), style));
    ASSERT_TRUE(timeline().requestAddSubtitleCue(track, "Hi", Rational(6, 1), Rational(13, 2), style));
    settle();
    ASSERT_EQ(lanes().rows().size(), 2u);
    ASSERT_EQ(lanes().rows()[1].type, TrackType::subtitle);
    const int middle = Layout::rowTop(1) + Layout::trackHeight / 2;

    // Columns that hold the cue's yellow (text pixels aside) and the count of dark text pixels in a span.
    const auto isYellow = [](QColor c) { return c.red() > 200 && c.green() > 150 && c.blue() < 150; };
    // Leaves 6 points at the top and bottom of the row out, so that only the inside of the box is
    // counted. `to` is not included.
    const auto darkPixels = [&](const QImage& image, int from, int to) {
        int dark = 0;
        for (int x = from; x < to; ++x)
            for (int y = Layout::rowTop(1) + 6; y < Layout::rowTop(1) + Layout::trackHeight - 6; ++y)
                if (image.pixelColor(x, y).lightness() < 120) ++dark;
        return dark;
    };
    QImage image = lanes().grab().toImage();
    // The 2–5 s cue at zoom 40: a box from x = 80 to 200, with its text.
    EXPECT_FALSE(isYellow(image.pixelColor(77, middle)));
    // The probes stand 3 points to either side of the box's edges, which leaves room for its
    // border. Inside the box they sit 8 points below the row's top, because at the middle they
    // could hit a dark pixel of the text.
    EXPECT_TRUE(isYellow(image.pixelColor(83, Layout::rowTop(1) + 8)));
    EXPECT_TRUE(isYellow(image.pixelColor(197, Layout::rowTop(1) + 8)));
    EXPECT_FALSE(isYellow(image.pixelColor(203, middle)));
    EXPECT_GT(darkPixels(image, 80, 200), 10);
    // The 0.5 s cue: 20 points wide at zoom 40, no text; 50 points at zoom 100, with its text.
    EXPECT_TRUE(isYellow(image.pixelColor(250, Layout::rowTop(1) + 8)));
    // The cue runs from 6 s to 6.5 s, so at zoom 40 its box covers 240 to 260 points, the span
    // counted here.
    EXPECT_EQ(darkPixels(image, 240, 260), 0);
    panel->setZoom(100);
    settle();
    image = lanes().grab().toImage();
    // At zoom 100 the same cue covers 600 to 650 points, and the wider box has room for its text.
    EXPECT_GT(darkPixels(image, 600, 650), 5);

    // Each cue is an accessible element.
    QAccessibleInterface* lanesElement = QAccessible::queryAccessibleInterface(&lanes());
    ASSERT_NE(lanesElement, nullptr);
    QStringList names;
    for (int i = 0; i < lanesElement->childCount(); ++i) names << lanesElement->child(i)->text(QAccessible::Name);
    // The element's name holds the cue's text itself, so it does not depend on the box being wide
    // enough to show it.
    EXPECT_TRUE(names.contains("Subtitle: Hello there")) << names.join(", ").toStdString();
    EXPECT_TRUE(names.contains("Subtitle: Hi"));
}
