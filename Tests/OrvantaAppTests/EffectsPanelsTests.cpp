// The effects browser, the inspector's Effects tab with its cards and the parameter rows, in the real
// main window against the real engine: filtering, adding to the selected clip and undoing it, the value
// each kind of row shows, a slider drag as one undo step, and the rows of background removal.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

#include "EffectsEngine/EffectInstance.h"
#include "OrvantaAPI/Facades/EffectsAPI.h"
#include "OrvantaAPI/Facades/UndoCoordinator.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/Stores/EffectStackStore.h"
#include "OrvantaApp/EffectsBrowser/EffectsBrowserView.h"
#include "OrvantaApp/Inspector/EffectsInspector.h"
#include "OrvantaApp/Inspector/InspectorView.h"
#include "OrvantaApp/Inspector/ParameterRows.h"
#include "PanelTestSupport.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"

using namespace OrvantaApp;
using CoreMediaPlus::ParameterDescriptor;
using CoreMediaPlus::ParameterValue;
using EffectsEngine::BuiltInEffectCategory;
using OrvantaAppTesting::runEventsUntil;
using Platform::Core::Uuid;

namespace {

// Drives the panels through the real main window and reads results back from the engine. The
// helpers that press or send work asynchronously, so a test lets pending events run (settle,
// waitForSends or runEventsUntil) before it looks at what a panel or the engine holds.
class EffectsPanelsTest : public OrvantaAppTesting::PanelTest {
protected:
    // Switches the sidebar to its effects tab before looking the pane up by name, so a test can
    // call this first without caring which tab was showing.
    EffectsBrowserView& browser() {
        window->setSidebarTab(SidebarTab::effects);
        auto* view = pane<EffectsBrowserView>("pane.effectsBrowser");
        EXPECT_NE(view, nullptr);
        return *view;
    }
    InspectorView& inspector() {
        auto* view = pane<InspectorView>("pane.inspector");
        EXPECT_NE(view, nullptr);
        return *view;
    }
    // Gives a reference to the stack's own list, not a copy. The tests call it afresh after each
    // add, undo or removal instead of holding on to elements whose position may have changed.
    const std::vector<std::shared_ptr<EffectsEngine::EffectInstance>>& effectsOf(const Uuid& clip) {
        return engine().effects().effects(clip)->effects();
    }
    // Passes the plugin ID as the display name too, which is why cards made this way read
    // "Collapse builtin.gaussianBlur", while an effect added from the browser is named "Gaussian
    // Blur". The new effect is taken from the end of the list, so this relies on additions being
    // appended.
    std::shared_ptr<EffectsEngine::EffectInstance> addEffect(const Uuid& clip, const std::string& pluginID) {
        harness->await(engine().effects().addEffect(clip, pluginID, pluginID));
        return effectsOf(clip).back();
    }
    // Stores a value through the engine rather than through a row, to set up a state for the
    // panels to show. The assertion ends this helper alone: after a failure the calling test runs
    // on, with the failure recorded.
    void setParameter(const Uuid& clip, const EffectsEngine::EffectInstance& effect, const std::string& name,
                      ParameterValue value) {
        const auto result = harness->await(engine().effects().setParameter(clip, effect.id(), name, std::move(value)));
        ASSERT_FALSE(result.isFailure()) << result.error().message();
    }
    // The settle between choosing the tab and reading the content lets the inspector swap its
    // widget. The cast yields null when another tab's widget is still in place, which the
    // expectation reports.
    EffectsInspector& effectsTab() {
        inspector().setTab(InspectorTab::effects);
        settle();
        auto* tab = qobject_cast<EffectsInspector*>(inspector().content());
        EXPECT_NE(tab, nullptr);
        return *tab;
    }
    // Controls send their values without waiting for the engine, so this must come between
    // operating a control and reading the effect's parameters. The counter belongs to the sender
    // class, not to one row, so it covers sends from whichever row was used. The settle afterwards
    // lets the panels take in the new values.
    void waitForSends() {
        ASSERT_TRUE(runEventsUntil([] { return ParameterSender::sendsInFlight() == 0; }));
        settle();
    }
};

}  // namespace

TEST(EffectsBrowserFilter, CategoryAndSearchTextBothApply) {
    using C = BuiltInEffectCategory;
    // The names are compared in order, so the table also fixes the order of the list. "ness" finds
    // Brightness, so a match may lie anywhere in the name, and case does not matter. "builtin" and
    // "colorCorrection" find nothing although they occur in plugin IDs and category names: the
    // search looks at display names. Blur with "sharp" is empty because both conditions must hold,
    // while color correction with "con" keeps Contrast and Color Controls.
    const struct {
        std::optional<C> category;
        const char* search;
        std::vector<std::string> names;
    } cases[] = {
        {std::nullopt,
         "",
         {"Brightness", "Contrast", "Saturation", "Color Controls", "Exposure", "Gamma", "Hue Adjust",
          "Temperature & Tint", "Vibrance", "Gaussian Blur", "Sharpen", "Remove Background"}},
        {std::nullopt, "gaussian", {"Gaussian Blur"}},
        {std::nullopt, "GAUSSIAN", {"Gaussian Blur"}},
        {std::nullopt, "Gauss", {"Gaussian Blur"}},
        {std::nullopt, "builtin", {}},
        {std::nullopt, "colorCorrection", {}},
        {std::nullopt, "ness", {"Brightness"}},
        {std::nullopt, " blur", {"Gaussian Blur"}},
        {C::blur, "", {"Gaussian Blur"}},
        {C::blur, "sharp", {}},
        {C::sharpen, "SHARP", {"Sharpen"}},
        {C::colorCorrection, "con", {"Contrast", "Color Controls"}},
        {C::stylize, "", {}},
        {C::distortion, "", {}},
        {C::keying, "back", {"Remove Background"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names;
        for (const auto* descriptor : filteredEffects(c.category, c.search)) names.push_back(descriptor->name);
        EXPECT_EQ(names, c.names) << (c.category ? categoryDisplayName(*c.category).toStdString() : "All") << " / "
                                  << c.search;
    }
}

TEST_F(EffectsPanelsTest, TheBrowserFiltersByPillAndSearchField) {
    auto& view = browser();
    EXPECT_EQ(view.listedNames().size(), 12);
    EXPECT_TRUE(view.pill(std::nullopt).isChecked());
    EXPECT_EQ(view.pill(BuiltInEffectCategory::blur).accessibleName(), "Blur category");
    // isHidden asks about the button's own state; isVisible would also depend on whether its
    // parents are on screen.
    EXPECT_TRUE(view.clearButton().isHidden());

    QTest::keyClicks(&view.searchField(), "g");
    EXPECT_FALSE(view.clearButton().isHidden()) << "the clear button comes with the first character";
    // Four of the twelve names contain a "g" in either case, among them Brightness and Remove
    // Background, where it sits in the middle or at the end of the name.
    EXPECT_EQ(view.listedNames(), (QStringList{"Brightness", "Gamma", "Gaussian Blur", "Remove Background"}));
    QTest::mouseClick(&view.pill(BuiltInEffectCategory::blur), Qt::LeftButton);
    EXPECT_EQ(view.listedNames(), QStringList{"Gaussian Blur"});
    // A checkable button in Qt switches off on a second press unless something such as an
    // exclusive group prevents it. Here that would leave no category chosen.
    QTest::mouseClick(&view.pill(BuiltInEffectCategory::blur), Qt::LeftButton);
    EXPECT_TRUE(view.pill(BuiltInEffectCategory::blur).isChecked()) << "pressing the chosen pill keeps it";
    // Clearing empties the text and leaves the category alone, so the list stays at the one blur
    // effect. All twelve come back once the pill for all categories is pressed as well.
    QTest::mouseClick(&view.clearButton(), Qt::LeftButton);
    EXPECT_TRUE(view.searchField().text().isEmpty());
    EXPECT_TRUE(view.clearButton().isHidden());
    EXPECT_EQ(view.listedNames(), QStringList{"Gaussian Blur"});
    QTest::mouseClick(&view.pill(std::nullopt), Qt::LeftButton);
    EXPECT_EQ(view.listedNames().size(), 12);
}

// The category bar is wider than the sidebar and shows no scroll bar: a mouse wheel over it brings the last pill
// into view, and a click on it filters.
TEST_F(EffectsPanelsTest, TheWheelBringsThePillsPastTheSidebarsEdgeIntoView) {
    auto& view = browser();
    auto& keying = view.pill(BuiltInEffectCategory::keying);
    auto* bar = keying.parentWidget()->parentWidget();  // the category bar's viewport
    // Maps the pill's rectangle into the viewport's coordinates and asks for the whole of it, so a
    // pill cut off at the edge counts as out of view.
    const auto inView = [&] { return bar->rect().contains(QRect(keying.mapTo(bar, QPoint(0, 0)), keying.size())); };
    ASSERT_FALSE(inView()) << "the sidebar shows every pill: nothing to test";
    // Turned over the first pill.
    auto& first = view.pill(std::nullopt);
    const QPoint over = first.rect().center();
    // Stops at the first notch that shows the pill, and gives up after ten so that a bar that does
    // not scroll fails the assertion below instead of looping forever.
    for (int notch = 0; notch < 10 && !inView(); ++notch) {
        // An angle delta of 120 is one notch of an ordinary wheel, and the negative sign turns it
        // towards the user. The movement is vertical while the bar runs sideways, so the bar has
        // to translate it. The global position is worked out anew each time because the first pill
        // moves as the bar scrolls.
        QWheelEvent wheel(over, first.mapToGlobal(over), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // Sent to the pill, not to the bar, as the pointer would be over a button. Delivery is
        // immediate, so the loop condition can check the new position at once.
        QApplication::sendEvent(&first, &wheel);
    }
    ASSERT_TRUE(inView());
    QTest::mouseClick(&keying, Qt::LeftButton);
    EXPECT_EQ(view.listedNames(), QStringList{"Remove Background"});
}

TEST_F(EffectsPanelsTest, AddButtonsFollowTheSelectionAndEachPressAddsOneInstance) {
    auto& view = browser();
    // No clip is selected yet, so there is nothing an effect could be added to.
    for (auto* add : view.addButtons()) EXPECT_FALSE(add->isEnabled());
    const auto clip = selectedClip();
    settle();
    for (auto* add : view.addButtons()) EXPECT_TRUE(add->isEnabled());

    QTest::keyClicks(&view.searchField(), "gaussian");
    ASSERT_EQ(view.addButtons().size(), 1u);
    auto* add = view.addButtons().front();
    EXPECT_EQ(add->accessibleName(), "Add Gaussian Blur");
    // The two presses come without a wait between them: the second must not be swallowed or merged
    // while the first is still being carried out.
    QTest::mouseClick(add, Qt::LeftButton);
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_TRUE(runEventsUntil([&] { return effectsOf(clip).size() == 2; }));
    EXPECT_EQ(effectsOf(clip)[0]->pluginID(), "builtin.gaussianBlur");
    EXPECT_EQ(effectsOf(clip)[1]->name(), "Gaussian Blur");
    EXPECT_NE(effectsOf(clip)[0]->id(), effectsOf(clip)[1]->id());

    // The ID is kept before the undo, since the entry it is read from is then gone. One undo must
    // leave one effect, which shows that the two quick presses made two separate steps.
    const auto second = effectsOf(clip)[1]->id();
    pressUndo();
    ASSERT_EQ(effectsOf(clip).size(), 1u);
    EXPECT_NE(effectsOf(clip)[0]->id(), second) << "Ctrl+Z removes the last one added";

    // Emptying the selection must disable the button again, although the clip itself still exists
    // and keeps its effect.
    OrvantaAPI::liveTimeline(engine()).setSelection({});
    settle();
    EXPECT_FALSE(view.addButtons().front()->isEnabled());
}

TEST_F(EffectsPanelsTest, EachRowShowsTheStoredValueOfItsKindOrTheDefault) {
    const auto clip = selectedClip();
    // One effect can hold the values of all cases because the descriptors are made up here and
    // passed straight to the rows. Each case has its own parameter name (f1, f2 and so on), so no
    // case sees a value stored for another.
    const auto effect = addEffect(clip, "CIColorPolynomial");
    using P = ParameterDescriptor;
    using V = ParameterValue;
    // The rules in the table: a stored value of the wrong kind is ignored in favour of the
    // default, so an int 3 under a float still shows 0.50. Numbers outside the range are shown as
    // stored (7.50, 42), but color components are clamped, so 2 and -1 become 1.00 and 0.00. A
    // choice index past the end shows empty text. A point has no default display: it shows a dash
    // or the generic text of whatever is stored. A string's default is not shown either; absent
    // reads "None", even with "default.png" declared.
    const struct {
        const char* what;
        P descriptor;
        std::optional<V> stored;
        const char* shown;
    } cases[] = {
        {"float absent", P::Float{"f1", "F", 0.5, 0, 1}, std::nullopt, "0.50"},
        {"float stored", P::Float{"f2", "F", 0.5, 0, 1}, V::ofFloat(0.25), "0.25"},
        {"float of another kind", P::Float{"f3", "F", 0.5, 0, 1}, V::ofInt(3), "0.50"},
        {"float out of range", P::Float{"f4", "F", 0.5, 0, 1}, V::ofFloat(7.5), "7.50"},
        {"int absent", P::Int{"i1", "I", 2, 0, 10}, std::nullopt, "2"},
        {"int stored", P::Int{"i2", "I", 2, 0, 10}, V::ofInt(7), "7"},
        {"int of another kind", P::Int{"i3", "I", 2, 0, 10}, V::ofFloat(3.0), "2"},
        {"int out of range", P::Int{"i4", "I", 2, 0, 10}, V::ofInt(42), "42"},
        {"bool absent", P::Bool{"b1", "B", true}, std::nullopt, "on"},
        {"bool stored", P::Bool{"b2", "B", true}, V::ofBool(false), "off"},
        {"bool of another kind", P::Bool{"b3", "B", true}, V::ofInt(0), "on"},
        {"color absent", P::Color{"c1", "C", 0.25, 0.5, 0.75, 1}, std::nullopt, "0.25, 0.50, 0.75, 1.00"},
        {"color stored", P::Color{"c2", "C", 0.25, 0.5, 0.75, 1}, V::ofColor(1, 0, 0, 0.5), "1.00, 0.00, 0.00, 0.50"},
        {"color of another kind", P::Color{"c3", "C", 0.25, 0.5, 0.75, 1}, V::ofFloat(1), "0.25, 0.50, 0.75, 1.00"},
        {"color out of range", P::Color{"c4", "C", 0.25, 0.5, 0.75, 1}, V::ofColor(2, -1, 0.5, 1),
         "1.00, 0.00, 0.50, 1.00"},
        {"point absent", P::Point{"p1", "P", 0, 0}, std::nullopt, "—"},
        {"point stored", P::Point{"p2", "P", 0, 0}, V::ofPoint(6500, 0), "point(x: 6500.0, y: 0.0)"},
        {"point of another kind", P::Point{"p3", "P", 0, 0}, V::ofInt(3), "int(3)"},
        {"choice absent", P::Choice{"h1", "H", {"a", "b", "c"}, 1}, std::nullopt, "b"},
        {"choice stored", P::Choice{"h2", "H", {"a", "b", "c"}, 1}, V::ofInt(2), "c"},
        {"choice of another kind", P::Choice{"h3", "H", {"a", "b", "c"}, 1}, V::ofFloat(0), "b"},
        {"choice out of range", P::Choice{"h4", "H", {"a", "b", "c"}, 1}, V::ofInt(9), ""},
        {"string absent", P::String{"s1", "S", "default.png"}, std::nullopt, "None"},
        {"string stored", P::String{"s2", "S", ""}, V::ofString("/pictures/backdrops/sky.png"), "sky.png"},
        {"string of another kind", P::String{"s3", "S", ""}, V::ofInt(1), "None"},
        {"string empty", P::String{"s4", "S", ""}, V::ofString(""), "None"},
    };
    // All values are stored before the first row is built, so each row meets its value at
    // construction and needs no refresh to show it.
    for (const auto& c : cases)
        if (c.stored) setParameter(clip, *effect, c.descriptor.name(), *c.stored);
    for (const auto& c : cases) {
        DescriptorParameterRow row(clip, effect, c.descriptor, harness->sharedEngine());
        EXPECT_EQ(row.shownText().toStdString(), c.shown) << c.what;
    }

    // The generic row of an effect without a catalogue entry: a float gets a slider over −2…2, any other
    // kind its generic text, nothing stored a dash.
    const struct {
        std::optional<V> value;
        const char* shown;
        bool slider;
    } generic[] = {{V::ofFloat(3.5), "3.50", true},
                   {V::ofInt(3), "int(3)", false},
                   {V::ofBool(true), "bool(true)", false},
                   {V::ofString("x"), "string(\"x\")", false},
                   {V::ofColor(0.08, 0.09, 0.12, 1), "color(r: 0.08, g: 0.09, b: 0.12, a: 1.0)", false},
                   {V::ofSize(2, 1.5), "size(width: 2.0, height: 1.5)", false},
                   {std::nullopt, "—", false}};
    for (const auto& g : generic) {
        // This row takes its value as an argument, so nothing has to be stored in the effect
        // first.
        EffectParameterRow row(clip, effect->id(), "name", g.value, harness->sharedEngine());
        EXPECT_EQ(row.shownText().toStdString(), g.shown);
        EXPECT_EQ(row.floatControl() != nullptr, g.slider) << g.shown;
        if (row.floatControl()) {
            // The one value with a slider is 3.5, which lies beyond the slider's upper end of 2:
            // the handle stops at the last step while the text still gives the true 3.50.
            EXPECT_EQ(row.floatControl()->slider().value(), FloatSliderControl::steps);
        }
    }
}

TEST_F(EffectsPanelsTest, ControlsSendTheirKindOfValue) {
    const auto clip = selectedClip();
    const auto effect = addEffect(clip, "builtin.removeBackground");
    auto& tab = effectsTab();
    ASSERT_EQ(tab.cards().size(), 1u);
    auto* card = tab.cards().front();
    // Looks the row up by object name at each use. Rows come and go with the background mode, so a
    // pointer kept across a mode change could refer to a row that no longer exists.
    const auto row = [&](const char* name) { return card->findChild<DescriptorParameterRow*>(name); };

    // A choice sends the option's index as an int; the mode row then shows the solid colour row.
    ASSERT_NE(row("parameter.backgroundMode"), nullptr);
    // Emits the signal a combo box gives when a user picks an entry. Setting the current index
    // from code would not emit it, and so would not stand in for a choice by hand.
    row("parameter.backgroundMode")->choice()->activated(1);
    waitForSends();
    EXPECT_EQ(effect->parameters().get("backgroundMode"), std::optional(ParameterValue::ofInt(1)));
    ASSERT_NE(row("parameter.backgroundColor"), nullptr);
    row("parameter.backgroundColor")->pickColor(QColor::fromRgbF(1, 0.5, 0, 1));
    waitForSends();
    const auto color = effect->parameters().get("backgroundColor");
    // Stops the test before the dereference below if nothing was stored or it is of another kind.
    ASSERT_TRUE(color && color->holds<ParameterValue::Color>());
    const auto picked = *color->getIf<ParameterValue::Color>();
    // QColor keeps 16 bits per component, so 0.5 comes back as 32768 / 65535, about 0.500008.
    // Hence a tolerance instead of an exact comparison.
    EXPECT_NEAR(picked.r, 1, 1e-3);
    EXPECT_NEAR(picked.g, 0.5, 1e-3);
    EXPECT_NEAR(picked.b, 0, 1e-3);
    EXPECT_NEAR(picked.a, 1, 1e-3);

    // An image row writes the chosen file's whole path and shows its name.
    DescriptorParameterRow::setImageChooser([](QWidget*) { return std::filesystem::path("/backdrops/beach.png"); });
    row("parameter.backgroundMode")->choice()->activated(3);
    waitForSends();
    ASSERT_NE(row("parameter.backgroundImagePath"), nullptr);
    EXPECT_EQ(row("parameter.backgroundImagePath")->shownText(), "None");
    QTest::mouseClick(row("parameter.backgroundImagePath")->chooseButton(), Qt::LeftButton);
    waitForSends();
    DescriptorParameterRow::setImageChooser({});
    EXPECT_EQ(effect->parameters().get("backgroundImagePath"),
              std::optional(ParameterValue::ofString("/backdrops/beach.png")));
    EXPECT_EQ(row("parameter.backgroundImagePath")->shownText(), "beach.png");

    // A Boolean switch sends its new state.
    QTest::mouseClick(row("parameter.showMatte")->toggle(), Qt::LeftButton);
    waitForSends();
    EXPECT_EQ(effect->parameters().get("showMatte"), std::optional(ParameterValue::ofBool(true)));
}

TEST_F(EffectsPanelsTest, ASliderDragIsOneUndoStep) {
    const auto clip = selectedClip();
    const auto effect = addEffect(clip, "builtin.brightness");
    setParameter(clip, *effect, "brightness", ParameterValue::ofFloat(0.1));
    auto& tab = effectsTab();
    ASSERT_EQ(tab.cards().size(), 1u);
    auto* row = tab.cards().front()->findChild<DescriptorParameterRow*>("parameter.brightness");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->shownText(), "0.10");
    auto& slider = row->floatControl()->slider();
    const int start = slider.value();
    // Both counts are taken after the setup above, so the steps and commands from adding the
    // effect and storing 0.1 do not enter the comparison.
    const auto steps = engine().undoCoordinator().undoSteps().size();
    const int before = executed["effects.setParameter"];

    // Marks the handle as held, which is what makes the moves up to the release one gesture.
    // Without it each position would look like a change of its own.
    slider.setSliderDown(true);
    for (int i = 1; i <= 50; ++i) {
        slider.setSliderPosition(start + i * 4);
        if (i % 10 == 0) settle();  // the panel refreshes mid-drag, as it would on screen
    }
    slider.setSliderDown(false);
    waitForSends();
    // Every position reaches the engine, so the picture can follow the drag, yet the fifty
    // commands together leave a single undo step.
    EXPECT_EQ(executed["effects.setParameter"] - before, 50);
    EXPECT_EQ(engine().undoCoordinator().undoSteps().size(), steps + 1) << "one undo step for the drag";
    const double dragged = effect->parameters().floatValue("brightness", 0);
    // With 1000 steps over −1…1, the value 0.1 sits at step 550. Fifty moves of 4 add 200, giving
    // step 750, and −1 + 2 · 750 / 1000 = 0.5. The end stays below the last step, so no clamping
    // enters the result.
    EXPECT_NEAR(dragged, -1.0 + 2.0 * (start + 200) / FloatSliderControl::steps, 1e-9);
    EXPECT_EQ(row->shownText(), QString::asprintf("%.2f", dragged));

    // One undo must go back to the value from before the drag, not to the last position but one.
    pressUndo();
    EXPECT_EQ(effect->parameters().get("brightness"), std::optional(ParameterValue::ofFloat(0.1)));
    EXPECT_EQ(engine().undoCoordinator().undoSteps().size(), steps);

    // A single step by the keyboard is a step of its own.
    slider.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    waitForSends();
    EXPECT_EQ(engine().undoCoordinator().undoSteps().size(), steps + 1);
}

// A focused slider takes the arrow keys (a hundredth of its range, a thousandth with Shift), also from the
// menu items Step Forward and Step Backward that have the same keys: the playhead stays.
TEST_F(EffectsPanelsTest, ArrowKeysMoveAFocusedSliderAndOtherwiseStepThePlayhead) {
    const auto clip = selectedClip();
    const auto effect = addEffect(clip, "builtin.brightness");
    setParameter(clip, *effect, "brightness", ParameterValue::ofFloat(0.1));
    auto& tab = effectsTab();
    auto* row = tab.cards().front()->findChild<DescriptorParameterRow*>("parameter.brightness");
    ASSERT_NE(row, nullptr);
    auto& slider = row->floatControl()->slider();
    // Focus decides who gets the arrow keys, so the test waits until the slider really has it
    // before pressing any.
    slider.setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(runEventsUntil([&] { return slider.hasFocus(); }));
    // One second in, the playhead has room to move backwards as well as forwards, so a key that
    // leaked to either menu item would show as a changed time.
    harness->seek(CoreMediaPlus::Rational(1, 1));
    // The presses build on one another: step 550 goes to 560 (0.12), 561 (0.122), 551 (0.102) and
    // back to 550 (0.1). Reordering the entries changes the expected values.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        double brightness;  // over −1…1 in 1000 steps, from 0.1 (step 550)
    } presses[] = {{Qt::Key_Right, {}, 0.12},
                   {Qt::Key_Right, Qt::ShiftModifier, 0.122},
                   {Qt::Key_Left, {}, 0.102},
                   {Qt::Key_Left, Qt::ShiftModifier, 0.1}};
    for (const auto& press : presses) {
        SCOPED_TRACE(press.brightness);
        // QTest offers a key press to shortcut handling before the widget gets it, so the menu
        // items do have their chance to take the key here.
        QTest::keyClick(&slider, press.key, press.modifiers);
        waitForSends();
        EXPECT_NEAR(effect->parameters().floatValue("brightness", 0), press.brightness, 1e-9);
        EXPECT_EQ(engine().transport().currentTime(), CoreMediaPlus::Rational(1, 1)) << "the playhead stays";
    }
    settlePlayback();
}

TEST_F(EffectsPanelsTest, CardsExpandSwitchAndRemove) {
    const auto clip = selectedClip();
    auto& tab = effectsTab();
    EXPECT_TRUE(tab.showsEmptyState());
    EXPECT_TRUE(engine().effectStacks().existingStack(clip)) << "showing the tab registers the clip's stack";

    const auto blur = addEffect(clip, "builtin.gaussianBlur");
    const auto custom = addEffect(clip, "CIColorClamp");
    // Stored in reverse alphabetical order, so that the check on row names below can tell sorting
    // from the order of storing.
    setParameter(clip, *custom, "zeta", ParameterValue::ofFloat(1));
    setParameter(clip, *custom, "alpha", ParameterValue::ofInt(2));
    settle();
    ASSERT_EQ(tab.cards().size(), 2u);
    EXPECT_FALSE(tab.showsEmptyState());
    // This pointer is used across several refreshes below, so the card for an effect has to
    // survive them rather than be rebuilt each time.
    auto* card = tab.cards().front();
    EXPECT_EQ(card->expandButton().accessibleName(), "Collapse builtin.gaussianBlur");
    EXPECT_EQ(card->rows().size(), 1u);
    QTest::mouseClick(&card->expandButton(), Qt::LeftButton);
    // Collapsing empties the list of rows and takes effect at once, without a trip to the engine.
    // The button's accessible name tells what the next press will do, so it changes along with it.
    EXPECT_TRUE(card->rows().empty());
    EXPECT_EQ(card->expandButton().accessibleName(), "Expand builtin.gaussianBlur");
    QTest::mouseClick(&card->expandButton(), Qt::LeftButton);
    EXPECT_EQ(card->rows().size(), 1u);

    std::vector<QString> names;
    for (auto* row : tab.cards()[1]->rows()) names.push_back(row->objectName());
    EXPECT_EQ(names, (std::vector<QString>{"parameter.alpha", "parameter.zeta"})) << "by ascending name";

    QTest::mouseClick(&card->enableSwitch(), Qt::LeftButton);
    // Unlike expanding, switching an effect off is carried out by the engine. The test waits for
    // the effect itself to change, then checks that the refreshed card agrees.
    ASSERT_TRUE(runEventsUntil([&] { return !blur->isEnabled(); }));
    settle();
    EXPECT_FALSE(card->enableSwitch().isChecked());

    QTest::mouseClick(&card->removeButton(), Qt::LeftButton);
    ASSERT_TRUE(runEventsUntil([&] { return effectsOf(clip).size() == 1; }));
    settle();
    // The cards are read anew, because the card just used belonged to the removed effect. The one
    // left must hold the very same instance as before, not a copy of it.
    ASSERT_EQ(tab.cards().size(), 1u);
    EXPECT_EQ(tab.cards().front()->effect(), custom);
}

TEST_F(EffectsPanelsTest, BackgroundModeShowsAndHidesTheBackgroundRows) {
    const auto clip = selectedClip();
    const auto effect = addEffect(clip, "builtin.removeBackground");
    auto& tab = effectsTab();
    // Settles first so the card has caught up with the last stored mode. A row that does not apply
    // must be absent from the card altogether; one that was merely hidden would still be found.
    const auto shown = [&](const char* name) {
        settle();
        return tab.cards().front()->findChild<DescriptorParameterRow*>(name) != nullptr;
    };
    // The cases run in order on one effect, and a stored mode stays stored, so the case without a
    // value must come first. It shows the same rows as mode 0. Mode 3 shows the blur row beside
    // the image row, and mode 2 none of the three.
    const struct {
        std::optional<std::int64_t> mode;
        bool blur, color, image;
    } cases[] = {{std::nullopt, true, false, false},
                 {1, false, true, false},
                 {3, true, false, true},
                 {2, false, false, false},
                 {0, true, false, false}};
    for (const auto& c : cases) {
        if (c.mode) setParameter(clip, *effect, "backgroundMode", ParameterValue::ofInt(*c.mode));
        // In failure messages −1 stands for the case with no mode stored.
        const auto mode = c.mode.value_or(-1);
        EXPECT_EQ(shown("parameter.backgroundBlur"), c.blur) << mode;
        EXPECT_EQ(shown("parameter.backgroundColor"), c.color) << mode;
        EXPECT_EQ(shown("parameter.backgroundImagePath"), c.image) << mode;
        EXPECT_TRUE(shown("parameter.backgroundMode")) << mode;
    }
}
