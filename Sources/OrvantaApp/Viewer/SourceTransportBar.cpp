#include "OrvantaApp/Viewer/SourceTransportBar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "OrvantaAPI/Facades/ViewerAPI.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Common/Icons.h"
#include "OrvantaApp/Common/TimeMapping.h"
#include "OrvantaApp/EngineServices.h"
#include "OrvantaApp/Viewer/SourceSurfaceView.h"

namespace OrvantaApp {

namespace {

using CoreMediaPlus::Rational;

// The scrub bar counts milliseconds of the media.
constexpr double scrubScale = 1000;
constexpr double fastestShuttle = 8;

bool isSourceKey(int key) {
    return key == Qt::Key_Space || key == Qt::Key_J || key == Qt::Key_K || key == Qt::Key_L || key == Qt::Key_I ||
           key == Qt::Key_O;
}

}  // namespace

SourceTransportBar::SourceTransportBar(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget& panel,
                                       QWidget* parent)
    : QWidget(parent), engine_(engine) {
    setObjectName("sourceTransport");
    setAccessibleName("Source transport");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    playPause_ = new QToolButton(this);
    playPause_->setObjectName("source.playPause");
    playPause_->setAutoRaise(true);
    playPause_->setIconSize(QSize(14, 14));
    row->addWidget(playPause_);
    scrub_ = new QSlider(Qt::Horizontal, this);
    scrub_->setObjectName("source.scrub");
    scrub_->setAccessibleName("Source position");
    scrub_->setAccessibleDescription("Drag to move through the source clip");
    row->addWidget(scrub_, 1);
    time_ = new QLabel(this);
    time_->setObjectName("source.time");
    time_->setStyleSheet("QLabel { color: white; font-family: monospace; font-size: 8pt; }");
    row->addWidget(time_);

    connect(playPause_, &QToolButton::clicked, this, [this] {
        if (!surface_) return;
        if (surface_->rate() != 0) surface_->pause();
        else surface_->play();
    });
    // Reached by user moves only, since refresh blocks the slider's signals. Playback stops before
    // the seek, so the picture rests where the handle is: value 1500 seeks to 1.5 seconds.
    connect(scrub_, &QSlider::valueChanged, this, [this](int value) {
        if (!surface_) return;
        surface_->pause();
        surface_->seek(Rational::fromSeconds(value / scrubScale, 1000));
    });
    // The source panel's keys are the source's while the focus is in it.
    panel.setProperty("ownsTransportKeys", true);
    panel.setFocusPolicy(Qt::ClickFocus);
    panel.installEventFilter(this);
    refresh();
}

void SourceTransportBar::setSurface(SourceSurfaceView* surface) {
    if (surface == surface_) return;
    // Drops the previous surface's signal first, so only the current one triggers refresh.
    disconnect(timeConnection_);
    surface_ = surface;
    if (surface_) {
        surface_->setFocusPolicy(Qt::ClickFocus);
        surface_->installEventFilter(this);
        timeConnection_ = connect(surface_, &SourceSurfaceView::timeChanged, this, [this] { refresh(); });
    }
    refresh();
}

Rational SourceTransportBar::sourceTime() const { return surface_ ? surface_->currentTime() : Rational::zero(); }

QString SourceTransportBar::timeText() const { return time_->text(); }

void SourceTransportBar::refresh() {
    const bool loaded = surface_ != nullptr;
    const bool playing = loaded && surface_->rate() != 0;
    setEnabled(loaded);
    playPause_->setIcon(appIcon(playing ? "pause.fill" : "play.fill"));
    playPause_->setAccessibleName(playing ? "Pause source" : "Play source");
    playPause_->setToolTip(playing ? "Pause source (K)" : "Play source (Space, L)");
    const Rational duration = loaded ? surface_->duration() : Rational::zero();
    // Without the blocker, each refresh during playback would look like a drag, and the handler
    // would pause and seek the source.
    const QSignalBlocker quiet(scrub_);
    // The range comes before the value, because a slider clamps its value to the range it has at
    // that moment.
    scrub_->setRange(0, static_cast<int>(std::lround(duration.seconds() * scrubScale)));
    scrub_->setValue(static_cast<int>(std::lround(sourceTime().seconds() * scrubScale)));
    const auto engine = engine_.lock();
    // Once the engine is gone, the timecode counts at 24 frames per second.
    const Rational rate = engine ? EngineServices::projectFrameRate(*engine) : Rational(24, 1);
    time_->setText(QString::fromStdString(TimeMapping::timecode(sourceTime(), rate)));
}

void SourceTransportBar::markIn() {
    if (const auto engine = engine_.lock(); engine && surface_) engine->viewer().setSourceInPoint(sourceTime());
}

void SourceTransportBar::markOut() {
    if (const auto engine = engine_.lock(); engine && surface_) engine->viewer().setSourceOutPoint(sourceTime());
}

void SourceTransportBar::shuttle(int key) {
    if (!surface_) return;
    const double rate = surface_->rate();
    if (key == Qt::Key_K) {
        surface_->pause();
    } else if (key == Qt::Key_L) {
        // Repeated L gives 1, 2, 4, 8 and then stays at 8; from reverse or pause it starts at 1. J
        // mirrors this with negative rates.
        surface_->setRate(rate > 0 ? std::min(rate * 2, fastestShuttle) : 1);
    } else if (key == Qt::Key_J) {
        surface_->setRate(rate < 0 ? std::max(rate * 2, -fastestShuttle) : -1);
    }
    refresh();
}

bool SourceTransportBar::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() != Qt::NoModifier || !isSourceKey(key->key())) return QWidget::eventFilter(watched, event);
    // Qt asks with ShortcutOverride before it matches shortcuts; accepting makes the key arrive as
    // an ordinary KeyPress, which the switch below handles.
    if (type == QEvent::ShortcutOverride) {
        // Ours, not the menu's: the key press follows.
        event->accept();
        return true;
    }
    switch (key->key()) {
    case Qt::Key_Space:
        // Goes through the button's own clicked handler, so Space and the mouse toggle alike; a
        // disabled button ignores it.
        playPause_->click();
        break;
    case Qt::Key_I:
        markIn();
        break;
    case Qt::Key_O:
        markOut();
        break;
    default:
        // Only J, K and L get here, as isSourceKey has already turned other keys away.
        shuttle(key->key());
        break;
    }
    return true;
}

}  // namespace OrvantaApp
