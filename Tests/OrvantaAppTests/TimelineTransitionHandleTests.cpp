// The handles at the timeline's edit points, in the real main window against the real engine and generated
// media: a double-click adds a one-second cross dissolve, a drag changes its length in one undoable step
// that keeps the transition's id and kind, and the tooltips name the transition.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QMouseEvent>
#include <QTest>

#include "OrvantaAPI/Facades/TransitionAPI.h"
#include "OrvantaAPI/Facades/UndoCoordinator.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaApp/Timeline/TimelineLanesView.h"
#include "OrvantaApp/Timeline/TimelinePanelView.h"
#include "OrvantaApp/Timeline/TransitionHandles.h"
#include "ProjectModel/Project.h"
#include "TimelineKit/TimelineModel.h"
#include "TimelinePaneTestSupport.h"

using namespace OrvantaApp;
using CoreMediaPlus::Rational;
using CoreMediaPlus::TrackType;
using EffectsEngine::TransitionInstance;
using EffectsEngine::TransitionType;
namespace Layout = OrvantaApp::TimelineLayout;

namespace {

class TimelineTransitionHandleTest : public OrvantaAppTesting::TimelinePaneTest {
protected:
    std::vector<TransitionInstance> transitions() { return engine().transitions().transitions(); }
    /// Lets the lanes' tasks (the commands a gesture started) finish.
    void finishGestures() {
        settle();
        waitForTasks();
        settle();
    }
};

TEST(TransitionHandles, HelpTextNamesTheKindAndLength) {
    const auto a = Platform::Core::Uuid::random();
    const auto b = Platform::Core::Uuid::random();
    const auto id = Platform::Core::Uuid::random();
    EXPECT_EQ(TransitionHandles::helpText(std::nullopt), QString("Edit point \u2014 double-click to add transition"));
    EXPECT_EQ(TransitionHandles::helpText(TransitionInstance(id, TransitionType::dipToBlack(), Rational(1, 2), a, b)),
              "Dip Black (0.50s)");
    EXPECT_EQ(
        TransitionHandles::helpText(TransitionInstance(id, TransitionType::crossDissolve(), Rational(1, 1), a, b)),
        "Dissolve (1.00s)");
}

TEST_F(TimelineTransitionHandleTest, DoubleClickAddsADissolveAndADragChangesItsLengthInOneStep) {
    const auto movie = harness->importVideo("movie.mov", 10);
    const auto track = harness->addTrack(TrackType::video);
    auto& timeline = OrvantaAPI::liveTimeline(engine());
    ASSERT_TRUE(timeline.requestAddClip(movie.id, track, Rational(0, 1), Rational(0, 1), Rational(4, 1)));
    ASSERT_TRUE(timeline.requestAddClip(movie.id, track, Rational(4, 1), Rational(4, 1), Rational(8, 1)));
    panel().setZoom(40);
    settle();
    const int middle = Layout::rowTop(0) + Layout::trackHeight / 2;

    // The edit point at 4 s is x = 160; its diamond's left edge sits there.
    QTest::mouseDClick(&lanes(), Qt::LeftButton, {}, QPoint(165, middle));
    finishGestures();
    ASSERT_EQ(transitions().size(), 1u);
    const auto added = transitions().front();
    EXPECT_EQ(added.type(), TransitionType::crossDissolve());
    EXPECT_EQ(added.duration(), Rational(1, 1));

    // The bar now spans 140–180 with the diamond at its right end; a second double-click adds nothing.
    QTest::mouseDClick(&lanes(), Qt::LeftButton, {}, QPoint(180, middle));
    finishGestures();
    EXPECT_EQ(transitions().size(), 1u);

    // Dragging the diamond 20 points right at zoom 40: half a second longer, the same transition.
    const auto steps = engine().undoCoordinator().undoSteps().size();
    QTest::mousePress(&lanes(), Qt::LeftButton, {}, QPoint(180, middle));
    for (int step = 1; step <= 4; ++step) QTest::mouseMove(&lanes(), QPoint(180 + 5 * step, middle));
    QTest::mouseRelease(&lanes(), Qt::LeftButton, {}, QPoint(200, middle));
    finishGestures();
    ASSERT_EQ(transitions().size(), 1u);
    EXPECT_EQ(transitions().front().id(), added.id());
    EXPECT_EQ(transitions().front().type(), added.type());
    EXPECT_EQ(transitions().front().duration(), Rational(3, 2));
    EXPECT_EQ(engine().undoCoordinator().undoSteps().size(), steps + 1);
    EXPECT_EQ(TransitionHandles::helpText(transitions().front()), "Dissolve (1.50s)");

    // One undo gives the second back.
    pressUndo();
    ASSERT_EQ(transitions().size(), 1u);
    EXPECT_EQ(transitions().front().id(), added.id());
    EXPECT_EQ(transitions().front().duration(), Rational(1, 1));

    // A drag past the left end keeps one frame.
    QTest::mousePress(&lanes(), Qt::LeftButton, {}, QPoint(180, middle));
    for (int step = 1; step <= 4; ++step) QTest::mouseMove(&lanes(), QPoint(180 - 25 * step, middle));
    QTest::mouseRelease(&lanes(), Qt::LeftButton, {}, QPoint(80, middle));
    finishGestures();
    const auto rate = engine().project().settings.frameRate;
    EXPECT_EQ(transitions().front().duration(), Rational(rate.denominator(), rate.numerator()));
}

TEST_F(TimelineTransitionHandleTest, EditPointsAreAccessibleAndShowTheirKindUnderThePointer) {
    const auto movie = harness->importVideo("movie.mov", 10);
    const auto track = harness->addTrack(TrackType::video);
    auto& timeline = OrvantaAPI::liveTimeline(engine());
    const auto first = timeline.requestAddClip(movie.id, track, Rational(0, 1), Rational(0, 1), Rational(2, 1));
    ASSERT_TRUE(timeline.requestAddClip(movie.id, track, Rational(2, 1), Rational(2, 1), Rational(4, 1)));
    ASSERT_TRUE(timeline.requestAddClip(movie.id, track, Rational(4, 1), Rational(4, 1), Rational(6, 1)));
    panel().setZoom(40);
    settle();
    const int middle = Layout::rowTop(0) + Layout::trackHeight / 2;
    // A dissolve at 2 s (x = 80), a plain edit point at 4 s (x = 160).
    QTest::mouseDClick(&lanes(), Qt::LeftButton, {}, QPoint(85, middle));
    finishGestures();
    ASSERT_EQ(transitions().size(), 1u);

    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&lanes());
    ASSERT_NE(element, nullptr);
    QStringList names, descriptions;
    for (int i = 0; i < element->childCount(); ++i) {
        names << element->child(i)->text(QAccessible::Name);
        descriptions << element->child(i)->text(QAccessible::Description);
    }
    EXPECT_TRUE(names.contains("Dissolve transition")) << names.join(", ").toStdString();
    EXPECT_TRUE(names.contains("Edit point")) << names.join(", ").toStdString();
    EXPECT_TRUE(descriptions.contains("At 00:00:04:00; double-click to add a cross dissolve"))
        << descriptions.join(" | ").toStdString();

    // Under the pointer the diamond is drawn in its hover state, and the dissolve's bar names its kind.
    const QImage before = lanes().grab().toImage();
    // Straight to the lanes: the double-click's tooltip window would take moves routed by position.
    const auto hover = [&](QPoint at) {
        QMouseEvent move(QEvent::MouseMove, at, lanes().mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&lanes(), &move);
        settle();
    };
    hover(QPoint(100, middle));  // the dissolve's diamond, at the end of its bar
    EXPECT_EQ(lanes().hoveredEditPoint(), *first);
    EXPECT_EQ(lanes().cursor().shape(), Qt::PointingHandCursor);
    const QImage hovered = lanes().grab().toImage();
    int changed = 0;
    for (int x = 60; x < 106; ++x)
        for (int y = Layout::rowTop(0); y < Layout::rowTop(0) + Layout::trackHeight; ++y)
            if (before.pixelColor(x, y) != hovered.pixelColor(x, y)) ++changed;
    EXPECT_GT(changed, 40) << "the bar shows its name and the diamond lights up";
    hover(QPoint(300, middle));
    EXPECT_FALSE(lanes().hoveredEditPoint().has_value());
}

}  // namespace
