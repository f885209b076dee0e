// Editing in the timeline window as an editor expects it, through the real panel under the offscreen
// platform: the first drop on a new project, times that land on whole frames at every zoom, the project's
// rate taken from the first clip and the preference, the blade tool, live trims and their grip, snapping
// that leaves short moves alone and a move onto another clip refused with where it would overlap, stills that
// trim to any length.
#include <gtest/gtest.h>

#include <QCursor>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QStatusBar>
#include <QTest>
#include <QUrl>

#include "OrvantaAPI/Facades/EditingAPI.h"
#include "OrvantaAPI/Facades/ExportAPI.h"
#include "OrvantaAPI/Facades/ProjectAPI.h"
#include "OrvantaAPI/Facades/SnapAPI.h"
#include "OrvantaAPI/Facades/UndoCoordinator.h"
#include "OrvantaAPI/Facades/ViewerAPI.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Common/TimeMapping.h"
#include "OrvantaApp/EngineServices.h"
#include "OrvantaApp/MainWindowView.h"
#include "OrvantaApp/MediaBrowser/MediaAssetTransfer.h"
#include "OrvantaApp/Timeline/TimelineLanesView.h"
#include "OrvantaApp/Timeline/TimelinePainter.h"
#include "OrvantaApp/Timeline/TimelinePanelView.h"
#include "Platform/Media/MediaAsset.h"
#include "ProjectModel/Project.h"
#include "Support/MediaFixtures.h"
#include "TimelineKit/TimelineModel.h"
#include "TimelinePaneTestSupport.h"
#include "ViewerKit/TransportController.h"

using namespace OrvantaApp;
using CoreMediaPlus::Rational;
using CoreMediaPlus::TrackType;
using OrvantaAppTesting::runEventsUntil;
using Platform::Core::Uuid;
namespace Layout = OrvantaApp::TimelineLayout;

namespace {

class TimelineEditingTest : public OrvantaAppTesting::TimelinePaneTest {
protected:
    Rational rate() { return engine().project().settings.frameRate; }
    /// The viewport y of the middle of a track's row.
    int rowMiddle(const Uuid& track) { return rowTop(track) + Layout::trackHeight / 2; }
    /// The viewport x of a time.
    double xOf(const Rational& time) { return TimeMapping::xForTime(time, lanes().zoom()) - lanes().scrollOffset(); }
    void drag(QPoint from, int dx) {
        QTest::mousePress(&lanes(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step) QTest::mouseMove(&lanes(), from + QPoint(dx * step / 4, 0));
        QTest::mouseRelease(&lanes(), Qt::LeftButton, {}, from + QPoint(dx, 0));
        settle();
    }
    void drop(QPoint at, QMimeData& mime) {
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&lanes(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&lanes(), &dropped);
        ASSERT_TRUE(dropped.isAccepted());
        waitForTasks();
        settle();
    }
    static QMimeData* fileDrag(const std::filesystem::path& file) {
        auto* mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
        return mime;
    }
    void undo() {
        const auto steps = engine().undoCoordinator().undoSteps().size();
        ASSERT_TRUE(harness->await(engine().editing().undo()));
        ASSERT_LT(engine().undoCoordinator().undoSteps().size(), steps);
        settle();
    }
    /// The frame start under a content x at the zoom, computed apart from the panel: floor(x ÷ zoom × rate).
    static Rational frameUnder(double x, double zoom, const Rational& rate) {
        const auto frames = static_cast<std::int64_t>(std::floor(x / zoom * rate.seconds() + 1e-9));
        return Rational(frames, 1) * Rational(rate.denominator(), rate.numerator());
    }
    /// The frame start nearest to a time in seconds.
    static Rational nearest(double seconds, const Rational& rate) {
        const auto frames = static_cast<std::int64_t>(std::floor(seconds * rate.seconds() + 0.5));
        return Rational(frames, 1) * Rational(rate.denominator(), rate.numerator());
    }
};

}  // namespace

TEST_F(TimelineEditingTest, AFileDroppedOnANewProjectsTimelineLandsOnV1InOneUndoStep) {
    ASSERT_TRUE(timeline().videoTracks().empty());
    ASSERT_TRUE(timeline().audioTracks().empty());
    settle();
    ASSERT_TRUE(lanes().rows().empty());
    const auto movie = harness->makeVideo("first.mov", 2, true);

    std::unique_ptr<QMimeData> files(fileDrag(movie));
    drop(QPoint(200, Layout::rulerHeight + 30), *files);
    ASSERT_EQ(timeline().videoTracks().size(), 1u);
    ASSERT_EQ(timeline().audioTracks().size(), 1u);
    EXPECT_EQ(timeline().videoTracks()[0]->name(), "V1");
    EXPECT_EQ(timeline().audioTracks()[0]->name(), "A1");
    const auto placed = timeline().clipsOnTrack(timeline().videoTracks()[0]->id());
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0]->startTime(), Rational(5, 1));
    EXPECT_EQ(placed[0]->sourceOut(), Rational(2, 1));
    EXPECT_EQ(EngineServices::undoMenuTitle(engine()), "Undo Insert Edit");
    settle();
    EXPECT_EQ(lanes().rows().size(), 2u) << "the panel shows the new tracks";

    // One undo takes back the clip and the tracks it made.
    undo();
    EXPECT_TRUE(timeline().videoTracks().empty());
    EXPECT_TRUE(timeline().audioTracks().empty());
    EXPECT_FALSE(engine().editing().canUndo());

    // A sound-only file goes on A1.
    const auto tone = TestSupport::makeToneAudio(harness->folder() / "tone.wav", {.seconds = 1.0});
    std::unique_ptr<QMimeData> sound(fileDrag(tone));
    drop(QPoint(40, Layout::rulerHeight + 10), *sound);
    ASSERT_EQ(timeline().audioTracks().size(), 1u);
    EXPECT_EQ(timeline().clipsOnTrack(timeline().audioTracks()[0]->id()).size(), 1u);
    EXPECT_TRUE(timeline().clipsOnTrack(timeline().videoTracks()[0]->id()).empty());
}

TEST_F(TimelineEditingTest, EveryTimeThePointerSetsLandsOnAFrameAtEveryZoom) {
    engine().snap().setEnabled(false);  // the exact frames under the pointer; snapping has its own test
    const auto video = harness->addTrack(TrackType::video);
    const auto dropLane = harness->addTrack(TrackType::video);
    const auto asset = harness->importVideo("drop.mov", 1);
    const Rational fps = rate();
    const Rational clipStart(1, 1), clipLength(40, 1);
    const Uuid clip = harness->addClip(video, clipStart, clipLength);
    const int positions[] = {7, 37, 101, 163};

    for (const double zoom : {10.0, 40.0, 200.0}) {
        panel().setZoom(zoom);
        settle();
        const int middle = rowMiddle(video);
        for (const int px : positions) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << ", " << px << " points");
            // A ruler click: the frame under the pointer.
            QTest::mouseClick(&lanes(), Qt::LeftButton, {}, QPoint(px, 10));
            waitForTasks();
            EXPECT_EQ(engine().transport().currentTime(), frameUnder(px, zoom, fps));

            // A move by px points: the nearest frame.
            const QPoint onBody(static_cast<int>(xOf(clipStart)) + 60, middle);
            drag(onBody, px);
            EXPECT_EQ(timeline().clip(clip)->startTime(), nearest(1 + px / zoom, fps));
            ASSERT_TRUE(timeline().requestClipMove(clip, video, clipStart));
            settle();

            // A trim of the leading edge by px points.
            drag(QPoint(static_cast<int>(xOf(clipStart)) + 2, middle), px);
            EXPECT_EQ(timeline().clip(clip)->startTime(), nearest(1 + px / zoom, fps));
            ASSERT_TRUE(timeline().requestClipResize(clip, CoreMediaPlus::TrimEdge::leading, clipStart));
            settle();

            // A blade click at px points into the clip.
            window->setSelectedTool(EditingTool::blade);
            const double cutX = xOf(clipStart) + px;
            QTest::mouseClick(&lanes(), Qt::LeftButton, {}, QPoint(static_cast<int>(cutX), middle));
            waitForTasks();
            window->setSelectedTool(EditingTool::selection);
            const auto parts = timeline().clipsOnTrack(video);
            const Rational cut = frameUnder(cutX + lanes().scrollOffset(), zoom, fps);
            if (cut == clipStart) {
                // The frame under the pointer is the clip's first: there is nothing before it to cut off.
                EXPECT_EQ(parts.size(), 1u);
            } else {
                ASSERT_EQ(parts.size(), 2u);
                EXPECT_EQ(parts[1]->startTime(), cut);
                undo();
            }

            // An in-application drop.
            QMimeData payload;
            MediaAssetTransfer::of(asset).writeTo(payload);
            drop(QPoint(px, rowMiddle(dropLane)), payload);
            const auto dropped = timeline().clipsOnTrack(dropLane);
            ASSERT_EQ(dropped.size(), 1u);
            EXPECT_EQ(dropped[0]->startTime(), frameUnder(px, zoom, fps));
            undo();
        }
    }
}

TEST_F(TimelineEditingTest, TheFirstClipSetsTheProjectsRateAndSizeAndTheExportFollows) {
    ASSERT_EQ(rate(), Rational(24, 1));
    TestSupport::VideoFixtureOptions options;
    options.width = 352;
    options.height = 288;
    options.frameRate = "25";
    options.seconds = 1.2;
    options.drawIndex = false;
    const auto movie = TestSupport::makeIndexedVideo(harness->folder() / "pal.mp4", options);
    std::unique_ptr<QMimeData> files(fileDrag(movie));
    drop(QPoint(120, Layout::rulerHeight + 30), *files);
    EXPECT_EQ(rate(), Rational(25, 1));
    EXPECT_EQ(engine().project().settings.videoParams.width, 352);
    EXPECT_EQ(engine().project().settings.videoParams.height, 288);
    const auto placed = timeline().clipsOnTrack(timeline().videoTracks()[0]->id());
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0]->startTime(), Rational(3, 1));
    auto* format = window->statusBar()->findChild<QLabel*>("projectFormat");
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->text(), QString::fromUtf8("352\u00d7288 \u00b7 25 fps"));

    // A second file does not change the format again.
    TestSupport::VideoFixtureOptions ntsc = options;
    ntsc.frameRate = "30";
    std::unique_ptr<QMimeData> second(fileDrag(TestSupport::makeIndexedVideo(harness->folder() / "ntsc.mp4", ntsc)));
    drop(QPoint(400, rowMiddle(timeline().videoTracks()[0]->id())), *second);
    EXPECT_EQ(rate(), Rational(25, 1));

    // The export is made at the project's rate.
    const auto out = harness->folder() / "out.mp4";
    // At the project's size and, with no rate asked for, at its rate.
    const OrvantaAPI::ExportAPI::Settings small{.width = 352, .height = 288, .frameRate = std::nullopt};
    ASSERT_FALSE(harness->await(engine().exportAPI().exportTo(out, Platform::Media::ExportPreset::h264_1080p, small))
                     .isFailure());
    const auto info = Platform::Media::MediaAsset(out).info();
    ASSERT_FALSE(info->videoTracks.empty());
    EXPECT_EQ(info->videoTracks[0].frameRate, (Platform::Media::FrameRate{25, 1}));

    // The rate is saved with the project and read back.
    const auto saved = harness->folder() / "project";
    ASSERT_FALSE(harness->await(engine().projectAPI().save(saved)).isFailure());
    ASSERT_FALSE(harness->await(engine().projectAPI().newProject("Other")).isFailure());
    EXPECT_EQ(rate(), Rational(24, 1));
    ASSERT_FALSE(harness->await(engine().projectAPI().load(saved)).isFailure());
    EXPECT_EQ(rate(), Rational(25, 1));
}

// A rate no export and no project file takes stays out of the project: the first clip gives its size only.
TEST_F(TimelineEditingTest, AFirstClipFasterThanExportsTakeGivesItsSizeOnly) {
    TestSupport::VideoFixtureOptions options;
    options.width = 160;
    options.height = 120;
    options.frameRate = "300";
    options.seconds = 0.2;
    options.drawIndex = false;
    std::unique_ptr<QMimeData> files(fileDrag(TestSupport::makeIndexedVideo(harness->folder() / "fast.mp4", options)));
    drop(QPoint(120, Layout::rulerHeight + 30), *files);
    ASSERT_EQ(timeline().allClips().size(), 1u);
    EXPECT_EQ(rate(), Rational(24, 1));
    EXPECT_EQ(engine().project().settings.videoParams.width, 160);
    EXPECT_EQ(engine().project().settings.videoParams.height, 120);
}

TEST_F(TimelineEditingTest, ANewProjectTakesTheDefaultFrameRatePreference) {
    const std::pair<int, Rational> choices[] = {
        {25, Rational(25, 1)}, {29, Rational(30000, 1001)}, {23, Rational(24000, 1001)}, {60, Rational(60, 1)}};
    for (const auto& [choice, expected] : choices) {
        settings->setValue("defaultFrameRate", choice);
        harness->seek(Rational(3, 1));
        bool reported = false;
        EngineServices::newProject(engine(), [&](bool, const std::string&) { reported = true; });
        ASSERT_TRUE(runEventsUntil([&] { return reported; }));
        EXPECT_EQ(rate(), expected) << choice;
        EXPECT_EQ(engine().transport().currentTime(), Rational::zero()) << "a new project starts at its beginning";
    }
}

TEST_F(TimelineEditingTest, TheBladeToolCutsTheClipUnderThePointerAtThatFrame) {
    const auto video = harness->addTrack(TrackType::video);
    const Uuid clip = harness->addClip(video, Rational(1, 1), Rational(4, 1));
    window->setSelectedTool(EditingTool::blade);
    settle();
    // 2.3 s at zoom 40 lies in frame 55 (2.2917 s … 2.3333 s).
    QTest::mouseClick(&lanes(), Qt::LeftButton, {}, QPoint(92, rowMiddle(video)));
    waitForTasks();
    const auto parts = timeline().clipsOnTrack(video);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0]->id(), clip);
    EXPECT_EQ(parts[0]->endTime(), Rational(55, 24));
    EXPECT_EQ(parts[1]->startTime(), Rational(55, 24));
    EXPECT_EQ(EngineServices::undoMenuTitle(engine()), "Undo Split Clip");
    EXPECT_EQ(lanes().cursor().shape(), Qt::SplitHCursor);
}

TEST_F(TimelineEditingTest, ATrimShowsTheClipLiveAndAnyClipsEdgeGrabsIt) {
    const auto video = harness->addTrack(TrackType::video);
    const Uuid clip = harness->addClip(video, Rational(1, 1), Rational(3, 1));    // 40 … 160 at zoom 40
    const Uuid narrow = harness->addClip(video, Rational(6, 1), Rational(3, 8));  // 240 … 255
    engine().snap().setEnabled(false);
    const int middle = rowMiddle(video);
    ASSERT_TRUE(timeline().selection().selectedClipIDs.empty());

    // The cursor over an unselected clip: resize over its edges (8 points; a third of a narrow clip).
    const struct {
        int x;
        Qt::CursorShape shape;
    } hovers[] = {{41, Qt::SizeHorCursor},  {47, Qt::SizeHorCursor},  {49, Qt::ArrowCursor},
                  {100, Qt::ArrowCursor},   {153, Qt::SizeHorCursor}, {159, Qt::SizeHorCursor},
                  {244, Qt::SizeHorCursor}, {248, Qt::ArrowCursor},   {251, Qt::SizeHorCursor}};
    for (const auto& hover : hovers) {
        QTest::mouseMove(&lanes(), QPoint(hover.x, middle));
        EXPECT_EQ(lanes().cursor().shape(), hover.shape) << hover.x;
    }

    // Dragged 6 points inside the trailing edge: the clip is drawn at its new width before the release.
    const auto isClip = [](QColor c) { return c.blue() > 150 && c.red() < 120; };
    const int probeY = middle + 16;
    ASSERT_FALSE(isClip(lanes().grab().toImage().pixelColor(190, probeY)));
    QTest::mousePress(&lanes(), Qt::LeftButton, {}, QPoint(154, middle));
    QTest::mouseMove(&lanes(), QPoint(174, middle));
    QTest::mouseMove(&lanes(), QPoint(194, middle));
    settle();
    EXPECT_EQ(timeline().clip(clip)->endTime(), Rational(4, 1)) << "the model changes on release";
    const QImage during = lanes().grab().toImage();
    EXPECT_TRUE(isClip(during.pixelColor(190, probeY)));
    EXPECT_FALSE(isClip(during.pixelColor(206, probeY)));
    QTest::mouseRelease(&lanes(), Qt::LeftButton, {}, QPoint(194, middle));
    settle();
    EXPECT_EQ(timeline().clip(clip)->endTime(), Rational(5, 1));

    // The narrow clip's leading edge, 4 points in, dragged 4 points on: 6.1 s, the nearest frame 146/24.
    drag(QPoint(244, middle), 4);
    EXPECT_EQ(timeline().clip(narrow)->startTime(), Rational(73, 12));
}

TEST_F(TimelineEditingTest, MovesAtZoom200MoveByTheDraggedDistanceUnlessAnotherClipsEdgeIsNear) {
    const auto video = harness->addTrack(TrackType::video);
    const Uuid moved = harness->addClip(video, Rational(1, 1), Rational(1, 1));
    const Uuid other = harness->addClip(video, Rational(3, 1), Rational(1, 1));
    harness->seek(Rational(50, 1));
    panel().setZoom(200);
    settle();
    const int middle = rowMiddle(video);
    const auto onMoved = [&] {
        return QPoint(static_cast<int>(xOf(timeline().clip(moved)->startTime())) + 100, middle);
    };
    const Rational frame(1, 24);
    for (const bool snapping : {true, false}) {
        SCOPED_TRACE(snapping ? "snapping on" : "snapping off");
        engine().snap().setEnabled(snapping);
        ASSERT_TRUE(timeline().requestClipMove(moved, video, Rational(1, 1)));
        settle();
        // 10 points is 0.05 s: one frame on, not back onto the clip's own start.
        drag(onMoved(), 10);
        EXPECT_EQ(timeline().clip(moved)->startTime(), Rational(1, 1) + frame);
        drag(onMoved(), -10);
        EXPECT_EQ(timeline().clip(moved)->startTime(), Rational(1, 1));
        // Its end brought 5 points short of the other clip's start: onto it with snapping, else 5 points short.
        drag(onMoved(), 195);
        EXPECT_EQ(timeline().clip(moved)->endTime(), snapping ? Rational(3, 1) : Rational(3, 1) - frame);
        ASSERT_TRUE(timeline().requestClipMove(moved, video, Rational(1, 1)));
        settle();
        // 20 points (more than the snap distance) short: the dragged distance, whatever the switch.
        drag(onMoved(), 180);
        EXPECT_EQ(timeline().clip(moved)->endTime(), Rational(3, 1) - Rational(2, 1) * frame);
    }
    EXPECT_EQ(timeline().clip(other)->startTime(), Rational(3, 1));
}

TEST_F(TimelineEditingTest, AMoveDraggedOntoAnotherClipIsRefusedWithTheTrackAndTimeInTheStatusBar) {
    const auto video = harness->addTrack(TrackType::video);
    const Uuid moved = harness->addClip(video, Rational(1, 1), Rational(1, 1));
    harness->addClip(video, Rational(3, 1), Rational(1, 1));
    engine().snap().setEnabled(false);
    panel().setZoom(100);
    settle();
    // 250 points is 2.5 s: the moved clip would start at 3.5 s, half-way into the other one.
    drag(QPoint(static_cast<int>(xOf(Rational(3, 2))), rowMiddle(video)), 250);
    EXPECT_EQ(timeline().clip(moved)->startTime(), Rational(1, 1));
    EXPECT_EQ(window->statusBar()->currentMessage().toStdString(),
              "Move refused: The clip would overlap V1 at 00:00:03:12");
}

TEST_F(TimelineEditingTest, AStillsClipTrimsToAnyLength) {
    const auto still = TestSupport::makeStillImage(harness->folder() / "title.png");
    const auto asset = harness->importFiles({still}).front();
    ASSERT_TRUE(asset.isStillImage);
    const auto video = harness->addTrack(TrackType::video);
    const Uuid clip = harness->addClip(video, Rational(0, 1), asset.duration, asset.id);
    ASSERT_EQ(timeline().clip(clip)->endTime(), Rational(5, 1));
    window->setSelectedTool(EditingTool::trim);
    settle();
    drag(QPoint(198, rowMiddle(video)), 160);  // +4 s
    EXPECT_EQ(timeline().clip(clip)->endTime(), Rational(9, 1));
}

TEST_F(TimelineEditingTest, TheTimelinesInAndOutMarksAreDrawnOnTheRuler) {
    const auto video = harness->addTrack(TrackType::video);
    harness->addClip(video, Rational(0, 1), Rational(10, 1));
    const QColor mark = TimelinePainter::inOutColor();
    const auto isMark = [&](QColor c) {
        return std::abs(c.red() - mark.red()) < 40 && std::abs(c.green() - mark.green()) < 50 && c.blue() < 90;
    };
    const int strip = Layout::rulerHeight - 3;
    EXPECT_FALSE(isMark(lanes().grab().toImage().pixelColor(80, 1)));

    // I and O in the window mark the playhead's time.
    harness->seek(Rational(2, 1));
    QTest::keyClick(window, Qt::Key_I);
    harness->seek(Rational(4, 1));
    QTest::keyClick(window, Qt::Key_O);
    ASSERT_EQ(engine().viewer().inPoint(), Rational(2, 1));
    ASSERT_EQ(engine().viewer().outPoint(), Rational(4, 1));
    harness->seek(Rational(9, 1));  // the playhead out of the way
    settle();
    const QImage image = lanes().grab().toImage();
    EXPECT_TRUE(isMark(image.pixelColor(80, 1))) << "the in bracket at 2 s";
    EXPECT_TRUE(isMark(image.pixelColor(159, 1))) << "the out bracket at 4 s";
    EXPECT_FALSE(isMark(image.pixelColor(120, 1)));
    EXPECT_NE(image.pixelColor(120, strip), image.pixelColor(200, strip)) << "the marked range is shaded";
    EXPECT_FALSE(isMark(image.pixelColor(200, 1)));
}

TEST_F(TimelineEditingTest, PlaybackStopsPausedAtTheEndOfTheTimeline) {
    harness->placeVideo("short.mov", 1, Rational(0, 1));
    ASSERT_TRUE(runEventsUntil([&] { return engine().transport().currentPlayer() != nullptr; }));
    harness->seek(Rational(3, 4));
    engine().transport().play();
    ASSERT_TRUE(runEventsUntil([&] { return !engine().transport().isPlaying(); }));
    EXPECT_EQ(engine().transport().transportState(), ViewerKit::TransportState::paused());
    EXPECT_GE(engine().transport().currentTime(), Rational(1, 1) - Rational(1, 24));
}

// A clip is labelled with its asset's name, and an asset that changes (a relink to a file of another name) is
// labelled anew, though the number of assets stays the same.
TEST_F(TimelineEditingTest, ClipLabelsFollowTheirAssetsFileName) {
    const auto video = harness->addTrack(TrackType::video);
    auto asset = harness->importVideo("before.mov", 1);
    const Uuid clip = harness->addClip(video, Rational(0, 1), Rational(1, 1), asset.id);
    const TimelinePainter painter(engine());
    EXPECT_EQ(painter.displayName(*timeline().clip(clip), true), "before");
    asset.name = "after";
    engine().registerImportedAssets({asset});
    EXPECT_EQ(painter.displayName(*timeline().clip(clip), true), "after");
}
