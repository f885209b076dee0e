/*
 * Shows three color wheels for the selected clip and writes their positions into a color wheel
 * node of that clip's grade. Timeline changes reach refresh, which picks the clip and calls load
 * to set the wheels from the stored node. Edits run the other way: beginGesture keeps the grade as
 * it was, push writes all wheels through the grading facade, and endGesture records before and
 * after as one undo step. While gestureBefore_ holds a grade, a gesture is open and grade
 * notifications do not reload the wheels. The engine is held weakly, so the methods that need it
 * do nothing once it is gone.
 */
#include "OrvantaApp/Color/ColorGradingView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "EffectsEngine/ColorNode.h"
#include "OrvantaAPI/Commands/GestureCommands.h"
#include "OrvantaAPI/Facades/ColorGradingAPI.h"
#include "OrvantaAPI/Facades/SelectionAPI.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Common/PanelWidgets.h"
#include "OrvantaApp/Common/RepaintBridge.h"
#include "OrvantaApp/EngineServices.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaApp {

using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::ParameterValues;

namespace {

/// The three channel values and the master of one wheel; `base` is 0 for lift and 1 for gamma and gain.
void writeWheel(ParameterValues& values, const char* name, const WheelState& wheel, double base) {
    const std::string prefix(name);
    values.set(prefix + "R", ParameterValue::ofFloat(wheel.offsetX + base));
    // Green has no offset of its own; it is minus the mean of the other two. With offsetX 0.2,
    // offsetY 0.1 and base 1, red is 1.2, green 0.85 and blue 1.1.
    values.set(prefix + "G", ParameterValue::ofFloat(-(wheel.offsetX + wheel.offsetY) / 2 + base));
    values.set(prefix + "B", ParameterValue::ofFloat(wheel.offsetY + base));
    values.set(prefix + "Master", ParameterValue::ofFloat(wheel.master));
}

// Undoes writeWheel: a stored red of 1.2 with base 1 gives offsetX 0.2. Green is not read, being
// derived from the other two. A missing channel falls back to the base and so reads as offset 0.
WheelState readWheel(const ParameterValues& values, const char* name, double base) {
    const std::string prefix(name);
    return {values.floatValue(prefix + "R", base) - base, values.floatValue(prefix + "B", base) - base,
            values.floatValue(prefix + "Master", 0)};
}

}  // namespace

ParameterValues WheelValues::parameters() const {
    ParameterValues values;
    writeWheel(values, "lift", lift, 0);
    writeWheel(values, "gamma", gamma, 1);
    writeWheel(values, "gain", gain, 1);
    return values;
}

// The bases must match those in parameters(). A neutral gamma is stored as 1, so reading it with
// base 0 would show an offset of 1.
WheelValues WheelValues::from(const ParameterValues& parameters) {
    return {readWheel(parameters, "lift", 0), readWheel(parameters, "gamma", 1), readWheel(parameters, "gain", 1)};
}

// Searches depth first and tests a node before its children, so the first wheel node in list order
// wins. Null comes back for a null root or when no such node exists.
std::shared_ptr<EffectsEngine::ColorWheelNode> findColorWheelNode(
    const std::shared_ptr<EffectsEngine::ColorNode>& node) {
    if (!node) return nullptr;
    if (auto wheel = std::dynamic_pointer_cast<EffectsEngine::ColorWheelNode>(node)) return wheel;
    if (const auto* list = node->nodeList()) {
        for (const auto& child : *list) {
            if (auto hit = findColorWheelNode(child)) return hit;
        }
    }
    return nullptr;
}

ColorGradingView::ColorGradingView(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent)
    : QWidget(parent), engine_(engine) {
    setObjectName("pane.colorGrading");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QHBoxLayout* header = nullptr;
    layout->addWidget(PanelWidgets::headerBar("Color Wheels", this, &header));
    header->addStretch(1);
    reset_ = new QPushButton("Reset", this);
    reset_->setFlat(true);
    reset_->setAccessibleName("Reset color wheels");
    reset_->setAccessibleDescription("Reset lift, gamma, and gain color wheels to their default values");
    header->addWidget(reset_);
    layout->addWidget(PanelWidgets::divider(this));

    auto* body = new QWidget(this);
    stack_ = new QStackedLayout(body);
    placeholder_ = PanelWidgets::emptyState("paintpalette", "", "Select a clip to grade", body);
    placeholder_->setObjectName("colorGrading.placeholder");
    stack_->addWidget(placeholder_);
    wheelRow_ = new QWidget(body);
    auto* row = new QHBoxLayout(wheelRow_);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(16);
    const char* labels[] = {"Lift", "Gamma", "Gain"};
    for (int i = 0; i < 3; ++i) {
        wheels_[i] = new ColorWheelControl(labels[i], wheelRow_);
        row->addWidget(wheels_[i], 1);
        // The grade must be kept before push changes it. During a drag later calls of beginGesture
        // do nothing, so the whole drag shares one starting grade; an edit made without dragging
        // ends its gesture at once and becomes its own undo step. The cast needs lift, gamma and
        // gain to be Gesture values 0, 1 and 2, in the order of the labels.
        connect(wheels_[i], &ColorWheelControl::edited, this, [this, i] {
            beginGesture();
            push();
            if (!wheels_[i]->isDragging()) endGesture(static_cast<Gesture>(i));
        });
        connect(wheels_[i], &ColorWheelControl::gestureEnded, this, [this, i] { endGesture(static_cast<Gesture>(i)); });
    }
    stack_->addWidget(wheelRow_);
    layout->addWidget(body, 1);

    connect(reset_, &QPushButton::clicked, this, [this] { reset(); });
    bridge_ = std::make_unique<RepaintBridge>(*this, [this] { refresh(); });
    bridge_->watch(engine->timeline().changed());
    // An undo or redo of a grade shows at once; the page's own writes during a gesture need no reload.
    gradeConnection_ = engine->colorGrading().changed().connect([this](const Platform::Core::Uuid& clip) {
        if (loaded_ && !gestureBefore_ && clip == shownClip_) load(shownClip_);
    });
    refresh();
}

ColorGradingView::~ColorGradingView() = default;

WheelValues ColorGradingView::values() const { return {wheels_[0]->state(), wheels_[1]->state(), wheels_[2]->state()}; }

bool ColorGradingView::showsPlaceholder() const { return stack_->currentWidget() == placeholder_; }

void ColorGradingView::refresh() {
    const auto engine = engine_.lock();
    if (!engine) return;
    std::optional<Platform::Core::Uuid> current;
    const auto& ids = engine->timeline().selection().selectedClipIDs;
    // With several clips selected, the first in the set's order is shown. An ID whose clip is no
    // longer in the timeline counts as no selection.
    if (!ids.empty() && engine->timeline().clip(*ids.begin())) current = *ids.begin();
    // Timeline changes that keep the same clip do not reload, so the wheels are left as they
    // stand.
    if (!loaded_ || current != shownClip_) load(current);
    stack_->setCurrentWidget(current ? wheelRow_ : placeholder_);
}

// Without a clip, graph or wheel node the wheels go to neutral and nodeID_ stays empty. Loading
// does not create a node; that waits for the first push.
void ColorGradingView::load(const std::optional<Platform::Core::Uuid>& clip) {
    loaded_ = true;
    shownClip_ = clip;
    nodeID_.reset();
    WheelValues shown;
    if (const auto engine = engine_.lock(); engine && clip) {
        if (const auto graph = engine->colorGrading().graph(*clip)) {
            if (const auto node = findColorWheelNode(graph->root())) {
                nodeID_ = node->id();
                shown = WheelValues::from(node->effectParameters());
            }
        }
    }
    wheels_[0]->setState(shown.lift);
    wheels_[1]->setState(shown.gamma);
    wheels_[2]->setState(shown.gain);
}

void ColorGradingView::push() {
    const auto engine = engine_.lock();
    if (!engine || !shownClip_) return;
    auto& grading = engine->colorGrading();
    // A node found earlier may have gone with its graph: then a new one is made.
    if (nodeID_) {
        const auto graph = grading.graph(*shownClip_);
        if (!graph || !graph->findNode(*nodeID_)) nodeID_.reset();
    }
    if (!nodeID_) nodeID_ = grading.addColorWheelNode(*shownClip_);
    // Writes all three wheels whichever one moved. If no node could be added, nothing is written.
    if (nodeID_) grading.setNodeParameters(*shownClip_, *nodeID_, values().parameters());
}

// Runs as a gesture of its own. If one is already open, beginGesture keeps the earlier grade, so
// the undo step goes back to before that gesture.
void ColorGradingView::reset() {
    beginGesture();
    for (auto* wheel : wheels_) wheel->setState({});
    push();
    endGesture(Gesture::reset);
}

// A gesture shows live (push writes through the facade); its end records the change as one undo step.
void ColorGradingView::beginGesture() {
    const auto engine = engine_.lock();
    if (!engine || !shownClip_ || gestureBefore_) return;
    // Kept apart from shownClip_, which may change with the selection before the gesture ends; the
    // step is recorded for the clip it began on.
    gestureClip_ = *shownClip_;
    gestureBefore_ = engine->colorGrading().storedGrade(*shownClip_);
}

void ColorGradingView::endGesture(Gesture gesture) {
    if (!gestureBefore_) return;
    const auto before = std::move(*gestureBefore_);
    // Moving the value out leaves the optional engaged, so it has to be reset. A second end then
    // returns at once, and grade notifications can reload the wheels again.
    gestureBefore_.reset();
    const auto engine = engine_.lock();
    if (!engine) return;
    auto after = engine->colorGrading().storedGrade(gestureClip_);
    // A gesture that left the grade as it was adds no undo step.
    if (after == before) return;
    OrvantaAPI::SetColorGradeFields fields{.clipID = gestureClip_, .grade = std::move(after), .previousGrade = before};
    CommandBus::AnyCommand step;
    // The four commands carry the same fields, clip with new and previous grade; only the command
    // type tells which control made the change.
    switch (gesture) {
    case Gesture::lift:
        step = CommandBus::makeCommand(OrvantaAPI::AdjustLiftWheelCommand(std::move(fields)));
        break;
    case Gesture::gamma:
        step = CommandBus::makeCommand(OrvantaAPI::AdjustGammaWheelCommand(std::move(fields)));
        break;
    case Gesture::gain:
        step = CommandBus::makeCommand(OrvantaAPI::AdjustGainWheelCommand(std::move(fields)));
        break;
    case Gesture::reset:
        step = CommandBus::makeCommand(OrvantaAPI::ResetColorWheelsCommand(std::move(fields)));
        break;
    }
    EngineServices::recordStep(*engine, std::move(step));
}

}  // namespace OrvantaApp
