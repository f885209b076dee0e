#pragma once
// SourceTransportBar: the source viewer's own transport, under its picture — play/pause, a scrub bar over
// the loaded media and the source time — driving the source surface's player, never the program's. With
// the focus in the source panel the panel's keys are its own: Space plays or pauses, K pauses, L plays
// forward and J backward (each further press twice as fast, up to 8×), I and O mark the source's in and
// out points at the source time (kept within the media). Main executor only.
#include <QPointer>
#include <QWidget>

#include <memory>

#include "CoreMediaPlus/Rational.h"

class QLabel;
class QSlider;
class QToolButton;

namespace OrvantaAPI {
class OrvantaEngine;
}

namespace OrvantaApp {

class SourceSurfaceView;

class SourceTransportBar final : public QWidget {
    Q_OBJECT
public:
    /// Takes the keys of `panel` (the source panel) while the focus is inside it.
    SourceTransportBar(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget& panel, QWidget* parent = nullptr);

    /// The surface to drive (none while no source is loaded).
    void setSurface(SourceSurfaceView* surface);
    /// Marks the source's in or out point at the source time.
    void markIn();
    void markOut();
    /// J, K and L: K pauses; L plays forward and J backward, faster with each press.
    void shuttle(int key);
    QToolButton* playPauseButton() const { return playPause_; }
    QSlider* scrubBar() const { return scrub_; }
    QString timeText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    CoreMediaPlus::Rational sourceTime() const;

    std::weak_ptr<OrvantaAPI::OrvantaEngine> engine_;
    QPointer<SourceSurfaceView> surface_;
    QToolButton* playPause_;
    QSlider* scrub_;
    QLabel* time_;
    QMetaObject::Connection timeConnection_;
};

}  // namespace OrvantaApp
