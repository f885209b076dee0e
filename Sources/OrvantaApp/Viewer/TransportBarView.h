#pragma once
// TransportBarView: the playback strip under the viewer — step back one frame, stop, play or pause, step
// forward one frame — with the playhead's timecode and the timeline's length. Steps and timecodes use the
// project's frame rate. It keeps no state: it reads the transport and the timeline and calls the
// transport directly; a step's seek finishes in the transport and the bar shows its published time.
// Main executor only.
#include <QWidget>

#include <memory>

#include "Platform/Core/ScopedConnection.h"

class QToolButton;

namespace OrvantaAPI {
class OrvantaEngine;
}

namespace OrvantaApp {

class RepaintBridge;
class TimecodeDisplay;

class TransportBarView final : public QWidget {
    Q_OBJECT
public:
    explicit TransportBarView(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent = nullptr);
    ~TransportBarView() override;

    QToolButton* stepBackwardButton() const { return stepBackward_; }
    QToolButton* stopButton() const { return stop_; }
    QToolButton* playPauseButton() const { return playPause_; }
    QToolButton* stepForwardButton() const { return stepForward_; }
    TimecodeDisplay* currentTimecode() const { return current_; }
    TimecodeDisplay* durationTimecode() const { return duration_; }

private:
    void refresh();

    std::weak_ptr<OrvantaAPI::OrvantaEngine> engine_;
    QToolButton* stepBackward_ = nullptr;
    QToolButton* stop_ = nullptr;
    QToolButton* playPause_ = nullptr;
    QToolButton* stepForward_ = nullptr;
    TimecodeDisplay* current_ = nullptr;
    TimecodeDisplay* duration_ = nullptr;
    RepaintBridge* bridge_ = nullptr;
};

}  // namespace OrvantaApp
