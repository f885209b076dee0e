/*
 * Builds the row of transport buttons and timecodes and ties it to the engine in both directions.
 * A click locks the weak engine pointer and calls the transport, or ProgramPlayback for play and
 * pause; the click handler itself changes nothing on the bar. The bar follows when the transport,
 * the timeline or the engine reports a change: the RepaintBridge then runs refresh(), which reads
 * everything afresh. Once the engine is gone, clicks and refreshes do nothing.
 */
#include "OrvantaApp/Viewer/TransportBarView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Common/Icons.h"
#include "OrvantaApp/Common/RepaintBridge.h"
#include "OrvantaApp/Common/TextContrast.h"
#include "OrvantaApp/EngineServices.h"
#include "OrvantaApp/LiquidGlass.h"
#include "OrvantaApp/ProgramPlayback.h"
#include "OrvantaApp/Viewer/TimecodeDisplay.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"

namespace OrvantaApp {

namespace {

QToolButton* transportButton(QWidget* parent, const char* objectName) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIconSize(QSize(18, 18));
    button->setFixedSize(30, 30);
    LiquidGlass::button(*button);
    return button;
}

// The help text serves as tooltip and accessible name alike. The constructor calls this once for
// each fixed button, refresh() again and again for the play/pause button.
void describe(QToolButton* button, const char* symbol, const QString& help, const QString& hint) {
    button->setIcon(appIcon(symbol));
    button->setToolTip(help);
    button->setAccessibleName(help);
    button->setAccessibleDescription(hint);
}

}  // namespace

TransportBarView::TransportBarView(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent)
    : QWidget(parent), engine_(engine) {
    setObjectName("pane.transportBar");
    setAccessibleName("Transport bar");
    // The program's own bar: a click on it takes the focus, so the transport keys go to the program.
    setFocusPolicy(Qt::ClickFocus);
    LiquidGlass::bar(*this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(16);

    auto* group = new QWidget(this);
    group->setObjectName("transportControls");
    group->setAccessibleName("Transport controls");
    auto* buttons = new QHBoxLayout(group);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    stepBackward_ = transportButton(group, "transport.stepBackward");
    describe(stepBackward_, "backward.frame.fill", "Step Backward", "Move the playhead one frame backward");
    stop_ = transportButton(group, "transport.stop");
    describe(stop_, "stop.fill", "Stop", "Stop playback and return to the beginning");
    // Gets no icon or name here, since both depend on whether the transport is playing; the
    // refresh() at the end of the constructor sets them.
    playPause_ = transportButton(group, "transport.playPause");
    playPause_->setAutoRaise(false);  // the prominent one
    stepForward_ = transportButton(group, "transport.stepForward");
    describe(stepForward_, "forward.frame.fill", "Step Forward", "Move the playhead one frame forward");
    for (auto* button : {stepBackward_, stop_, playPause_, stepForward_}) buttons->addWidget(button);
    row->addWidget(group);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(20);
    row->addWidget(divider);
    current_ = new TimecodeDisplay(this);
    current_->setObjectName("transport.currentTimecode");
    current_->setAccessibleName("Current timecode");
    row->addWidget(current_);
    row->addStretch(1);
    auto* durationGroup = new QHBoxLayout;
    durationGroup->setSpacing(4);
    auto* durationLabel = new QLabel("Duration:", this);
    durationLabel->setStyleSheet(TextContrast::secondaryTextStyle());
    durationGroup->addWidget(durationLabel);
    duration_ = new TimecodeDisplay(this);
    duration_->setObjectName("transport.duration");
    duration_->setAccessibleName("Total duration");
    durationGroup->addWidget(duration_);
    row->addLayout(durationGroup);

    // Wraps an action so that it runs only while the engine lives. The locked pointer holds the
    // engine until the action returns; the bar itself keeps only a weak one, so it does not extend
    // the engine's life between clicks.
    const auto withEngine = [this](auto action) {
        return [this, action] {
            if (const auto engine = engine_.lock()) action(*engine);
        };
    };
    // The frame rate is looked up at the click, so a step is one frame at the project's present
    // rate.
    connect(stepBackward_, &QToolButton::clicked, this, withEngine([](OrvantaAPI::OrvantaEngine& e) {
                e.transport().stepBackward(1, EngineServices::projectFrameRate(e));
            }));
    connect(stop_, &QToolButton::clicked, this, withEngine([](OrvantaAPI::OrvantaEngine& e) { e.transport().stop(); }));
    connect(playPause_, &QToolButton::clicked, this, withEngine(ProgramPlayback::togglePlayback));
    connect(stepForward_, &QToolButton::clicked, this, withEngine([](OrvantaAPI::OrvantaEngine& e) {
                e.transport().stepForward(1, EngineServices::projectFrameRate(e));
            }));

    bridge_ = new RepaintBridge(*this, [this] { refresh(); });
    // The engine parameter is a strong pointer for the constructor's whole run, so it can be used
    // here without a lock.
    bridge_->watch(engine->transport().changed());
    bridge_->watch(engine->timeline().changed());
    bridge_->watch(engine->changed());
    refresh();
}

TransportBarView::~TransportBarView() = default;

void TransportBarView::refresh() {
    const auto engine = engine_.lock();
    // The engine may be destroyed before the bar; the last texts then stay as they are.
    if (!engine) return;
    const auto rate = EngineServices::projectFrameRate(*engine);
    current_->setTime(engine->transport().currentTime(), rate);
    duration_->setTime(engine->timeline().duration(), rate);
    // Icon, tooltip and accessible name change together, so they name what the next click does.
    if (engine->transport().isPlaying()) describe(playPause_, "pause.fill", "Pause", "Pause playback");
    else describe(playPause_, "play.fill", "Play", "Start playback from the current position");
}

}  // namespace OrvantaApp
