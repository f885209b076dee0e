// The colour page and its wheel control in the Color workspace of a real main window.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "OrvantaAPI/Facades/ColorGradingAPI.h"
#include "OrvantaAPI/Stores/ColorGradingStore.h"
#include "OrvantaApp/Color/ColorGradingView.h"
#include "OrvantaApp/WorkspaceManager.h"
#include "PanelTestSupport.h"

namespace {

using OrvantaApp::ColorGradingView;
using OrvantaApp::WheelState;
using Platform::Core::Uuid;

// The expected offsets follow r = min(width, height) / 2 - 4, measured from the pad's centre. For
// 108 x 108 the centre is 54 and r is 50, so a press at 79 gives 25 / 50 = 0.5, and one at 154
// gives 2, which is pulled back to 1. An 8 x 8 pad has r = 0 and a 6 x 40 pad r = -1, so neither
// has an offset.
TEST(ColorWheelPadMapping, PressesMapToOffsetsInsideTheUnitDisk) {
    struct Case {
        double width, height, x, y;
        std::optional<QPointF> expected;
    };
    const Case cases[] = {
        {108, 108, 54, 54, QPointF(0, 0)},      // the centre
        {108, 108, 79, 79, QPointF(0.5, 0.5)},  // r = 50
        {108, 108, 154, 54, QPointF(1, 0)},     // far outside: pulled onto the rim
        {108, 108, 84, 94, QPointF(0.6, 0.8)},  // on the rim already
        {200, 120, 156, 60, QPointF(1, 0)},     // d = 120, r = 56, centred in the wider pad
        {200, 120, 100, 32, QPointF(0, -0.5)},  // up is negative
        {8, 8, 5, 5, std::nullopt},             // no radius: ignored, no NaN or infinity
        {6, 40, 3, 20, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = OrvantaApp::wheelOffsetAt(c.width, c.height, QPointF(c.x, c.y));
        // Comparing presence first, with an ASSERT, keeps the lines below from reading an empty
        // optional.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.width << "x" << c.height;
        if (!got) continue;
        EXPECT_NEAR(got->x(), c.expected->x(), 1e-9);
        EXPECT_NEAR(got->y(), c.expected->y(), 1e-9);
    }
}

class ColorPageTest : public OrvantaAppTesting::PanelTest {
protected:
    // Switches to the Color workspace before looking the pane up, so a test can prepare a
    // selection or a stored node first and then see how the page loads it.
    ColorGradingView& page() {
        window->workspace().switchTo(OrvantaApp::WorkspaceType::color);
        auto* view = pane<ColorGradingView>("pane.colorGrading");
        EXPECT_NE(view, nullptr);
        return *view;
    }
    /// A press on the wheel's pad at (dx, dy) radii from its centre.
    static void pressPad(OrvantaApp::ColorWheelControl& wheel, double dx, double dy) {
        QWidget& pad = wheel.pad();
        // The same radius as in the mapping test above, so dx = 1 lands on the rim. Rounding to
        // whole pixels shifts the press slightly, which is why the drag test compares with a
        // tolerance of 0.03.
        const double r = std::min(pad.width(), pad.height()) / 2.0 - 4;
        QTest::mousePress(
            &pad, Qt::LeftButton, {},
            QPoint(int(std::lround(pad.width() / 2.0 + dx * r)), int(std::lround(pad.height() / 2.0 + dy * r))));
        QTest::mouseRelease(&pad, Qt::LeftButton);
    }
};

TEST_F(ColorPageTest, WithoutASelectionThePlaceholderShowsAndResetWritesNothing) {
    auto& view = page();
    EXPECT_TRUE(view.showsPlaceholder());
    EXPECT_TRUE(view.placeholder().isVisible());
    // A reset with no clip must not create a grading graph, so the store has to stay empty after
    // the click.
    QTest::mouseClick(&view.resetButton(), Qt::LeftButton);
    EXPECT_TRUE(engine().colorGradingStore().clipIDs().empty());
    EXPECT_EQ(view.resetButton().accessibleName(), "Reset color wheels");
}

TEST_F(ColorPageTest, SelectingReadsOnlyAndADragWritesTheTwelveParameters) {
    const Uuid first = selectedClip();
    auto& view = page();
    ASSERT_FALSE(view.showsPlaceholder());
    EXPECT_EQ(view.currentClip(), first);
    EXPECT_TRUE(engine().colorGradingStore().clipIDs().empty());  // selecting creates no graph

    pressPad(view.wheel(0), 1, 0);  // lift towards red
    const auto graph = engine().colorGrading().graph(first);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->root()->name(), "Root");
    const auto node = OrvantaApp::findColorWheelNode(graph->root());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->name(), "Color Wheels");
    const auto& p = node->effectParameters();
    // The second argument differs from the value expected in each of these checks, so a parameter
    // that was not written cannot pass by its fallback. A press at (1, 0) gives red 1, green -0.5
    // and blue 0 for lift, while gamma and gain keep their neutral 1.
    EXPECT_NEAR(p.floatValue("liftR", 0), 1, 0.03);
    EXPECT_NEAR(p.floatValue("liftG", 0), -0.5, 0.03);
    EXPECT_NEAR(p.floatValue("liftB", 1), 0, 0.03);
    EXPECT_EQ(p.floatValue("gammaR", 0), 1);
    EXPECT_EQ(p.floatValue("gainB", 0), 1);
    EXPECT_EQ(p.floatValue("gainMaster", 1), 0);

    // The gain master slider writes its value as it is.
    view.wheel(2).masterSlider().setValue(250);
    // The slider counts in thousandths: 250 is stored as 0.25.
    EXPECT_EQ(node->effectParameters().floatValue("gainMaster", 0), 0.25);
    EXPECT_EQ(view.wheel(2).valueLabel().text(), "0.25");

    // Another clip: neutral wheels, no graph made for it; back to the first: its values are shown again.
    const auto track = harness->addTrack(CoreMediaPlus::TrackType::video);
    const Uuid second = harness->addClip(track, CoreMediaPlus::Rational(0, 1), CoreMediaPlus::Rational(2, 1));
    select(second);
    EXPECT_EQ(view.currentClip(), second);
    EXPECT_EQ(view.values().lift, WheelState{});
    EXPECT_EQ(engine().colorGrading().graph(second), nullptr);
    select(first);
    EXPECT_NEAR(view.values().lift.offsetX, 1, 0.03);
    EXPECT_EQ(view.values().gain.master, 0.25);
    EXPECT_EQ(engine().colorGradingStore().clipIDs().size(), 1u);
}

TEST_F(ColorPageTest, ResetWritesNeutralWheelsAndAStoredNodeLoadsAsItIs) {
    const Uuid clip = selectedClip();
    const auto nodeID = *engine().colorGrading().addColorWheelNode(clip);
    CoreMediaPlus::ParameterValues stored;
    stored.set("gammaR", CoreMediaPlus::ParameterValue::ofFloat(1.2));
    stored.set("gammaG", CoreMediaPlus::ParameterValue::ofFloat(0.3));
    stored.set("gammaB", CoreMediaPlus::ParameterValue::ofFloat(0.8));
    stored.set("gammaMaster", CoreMediaPlus::ParameterValue::ofFloat(0.1));
    engine().colorGrading().setNodeParameters(clip, nodeID, stored);

    auto& view = page();
    EXPECT_EQ(view.colorWheelNodeID(), nodeID);
    // The offsets are red and blue less the neutral 1: 1.2 - 1 = 0.2 and 0.8 - 1 = -0.2. The
    // stored green of 0.3 has no part in them, so checking it afterwards shows whether loading
    // rewrote the node.
    EXPECT_NEAR(view.values().gamma.offsetX, 0.2, 1e-9);
    EXPECT_NEAR(view.values().gamma.offsetY, -0.2, 1e-9);
    EXPECT_NEAR(view.values().gamma.master, 0.1, 1e-9);
    const auto node = OrvantaApp::findColorWheelNode(engine().colorGrading().graph(clip)->root());
    EXPECT_EQ(node->effectParameters().floatValue("gammaG", 0), 0.3);  // loading wrote nothing back

    QTest::mouseClick(&view.resetButton(), Qt::LeftButton);
    const auto& p = node->effectParameters();
    // Neutral is 0 for the lift channels and the three masters, and 1 for the gamma and gain
    // channels. The fallback 9 is neither, so a missing parameter fails the check.
    for (const char* name : {"liftR", "liftG", "liftB", "liftMaster", "gammaMaster", "gainMaster"})
        EXPECT_EQ(p.floatValue(name, 9), 0) << name;
    for (const char* name : {"gammaR", "gammaG", "gammaB", "gainR", "gainG", "gainB"})
        EXPECT_EQ(p.floatValue(name, 9), 1) << name;
    // Reset changes the values of the existing node; it does not replace the node with a new one.
    EXPECT_EQ(view.colorWheelNodeID(), nodeID);
}

}  // namespace
