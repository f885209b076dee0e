/*
 * Builds the editing bar and keeps its checked buttons in line with the current tool and the
 * timeline's snap model. A click on a tool goes through setTool() and then emits toolChosen, while
 * a call to setTool() from outside changes the highlight without emitting, so an owner can pass
 * the choice back without a loop. The snapping button is set from the engine's state, after its
 * own click as well as after a change made elsewhere.
 */
#include "OrvantaApp/Timeline/ToolbarView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

#include "OrvantaAPI/Facades/SnapAPI.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Common/Icons.h"
#include "OrvantaApp/Common/Utf8Text.h"
#include "OrvantaApp/LiquidGlass.h"
#include "OrvantaApp/TimelineActions.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaApp {

namespace {

struct ToolLook {
    const char* symbol;
    const char* key;
};

// A value outside the named tools falls through the switch and gets the look of the selection
// tool.
ToolLook look(EditingTool tool) {
    switch (tool) {
    case EditingTool::selection:
        return {"arrow.up.left.and.arrow.down.right", "A"};
    case EditingTool::trim:
        return {"trim.edit.point", "T"};
    case EditingTool::blade:
        return {"scissors", "B"};  // the blade cuts
    }
    return {"arrow.up.left.and.arrow.down.right", "A"};
}

// A 28 × 22 glass button whose highlight (accent at 20 %) shows the checked state.
QToolButton* barButton(QWidget* parent, const char* symbol) {
    auto* button = new QToolButton(parent);
    button->setIcon(Icons::icon(symbol));
    button->setFixedSize(28, 22);
    button->setCheckable(true);
    LiquidGlass::button(*button);
    // The alpha of 51 out of 255 is the 20 %.
    button->setStyleSheet(
        "QToolButton { border: none; border-radius: 4px; }"
        "QToolButton:checked { background-color: rgba(10, 132, 255, 51); }");
    return button;
}

}  // namespace

// The bar keeps a plain reference and no share of the engine, so the engine must not be null and
// has to outlive the bar.
ToolbarView::ToolbarView(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, EditingTool tool, QWidget* parent)
    : QWidget(parent), engine_(*engine) {
    setObjectName("pane.timelineToolbar");
    setAccessibleName("Editing toolbar");
    setFocusPolicy(Qt::ClickFocus);  // part of the timeline: see TimelinePanelView
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 12, 4);
    row->setSpacing(12);

    auto* group = new QWidget(this);
    group->setObjectName("editingTools");
    group->setAccessibleName("Editing tools");
    auto* groupRow = new QHBoxLayout(group);
    groupRow->setContentsMargins(0, 0, 0, 0);
    groupRow->setSpacing(2);
    // The buttons are stored in the order of allEditingTools and toolButton() indexes them by enum
    // value, so the two orders must agree when a tool is added.
    for (const auto each : allEditingTools) {
        const auto [symbol, key] = look(each);
        const QString name = qs(rawValue(each));
        auto* button = barButton(group, symbol);
        button->setObjectName("tool." + name);
        button->setToolTip(name + " (" + key + ")");
        button->setAccessibleName(name + " tool");
        button->setAccessibleDescription("Activate the " + name.toLower() + " editing tool. Shortcut: " + key);
        connect(button, &QToolButton::clicked, this, [this, each] {
            // Qt has already toggled the checkable button by now, so a click on the current tool
            // has just unchecked it; setTool() checks it again.
            setTool(each);
            Q_EMIT toolChosen(each);
        });
        groupRow->addWidget(button);
        tools_.push_back(button);
    }
    row->addWidget(group);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFixedHeight(18);
    row->addWidget(line);

    snapping_ = barButton(this, "magnet");
    snapping_->setObjectName("toggleSnapping");
    snapping_->setToolTip("Toggle Snapping (N)");
    snapping_->setAccessibleName("Toggle Snapping");
    snapping_->setAccessibleDescription("Enable or disable timeline snapping. Shortcut: N");
    connect(snapping_, &QToolButton::clicked, this, [this] {
        TimelineActions::toggleSnapping(engine_);
        // Replaces the state Qt toggled on the click with the one the engine reports.
        showSnapping();
    });
    row->addWidget(snapping_);
    row->addStretch(1);

    addTrack_ = new QToolButton(this);
    addTrack_->setObjectName("addTrack");
    addTrack_->setIcon(Icons::icon("plus.rectangle.on.rectangle"));
    addTrack_->setFixedWidth(28);
    // The menu opens on the press itself, so the button needs no clicked handler.
    addTrack_->setPopupMode(QToolButton::InstantPopup);
    addTrack_->setToolTip("Add Track");
    addTrack_->setAccessibleName("Add Track");
    addTrack_->setAccessibleDescription("Open menu to add a new video or audio track");
    LiquidGlass::button(*addTrack_);
    // setMenu() does not take ownership, so the menu is made a child of the button to be deleted
    // with it.
    auto* menu = new QMenu(addTrack_);
    connect(menu->addAction("Add Video Track"), &QAction::triggered, this,
            [this] { TimelineActions::addVideoTrack(engine_); });
    connect(menu->addAction("Add Audio Track"), &QAction::triggered, this,
            [this] { TimelineActions::addAudioTrack(engine_); });
    addTrack_->setMenu(menu);
    row->addWidget(addTrack_);

    LiquidGlass::bar(*this);
    // Needs tools_ to be filled, as it looks up each tool's button.
    setTool(tool);
    snapConnection_ = engine_.timeline().snapModel().changed().connect([this](auto) { showSnapping(); });
    // The connection reports later changes only, so the state at the start is read here.
    showSnapping();
}

// Leaves one button checked. setChecked() does not emit clicked, so toolChosen stays silent.
void ToolbarView::setTool(EditingTool tool) {
    for (const auto each : allEditingTools) toolButton(each)->setChecked(each == tool);
}

const char* ToolbarView::symbol(EditingTool tool) { return look(tool).symbol; }

// There is no range check: the tool must be one that the constructor made a button for.
QToolButton* ToolbarView::toolButton(EditingTool tool) const { return tools_[static_cast<std::size_t>(tool)]; }

void ToolbarView::showSnapping() { snapping_->setChecked(engine_.snap().isEnabled()); }

}  // namespace OrvantaApp
