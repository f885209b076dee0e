#pragma once
// ColorWheelControl: one colour wheel of the colour page — its label, a round pad on which a press or drag
// places the indicator inside the unit disk, and a master slider (−1…1) with its value.
//
// The control edits a WheelState. A drag on the pad and a move of the slider change it and emit `edited`;
// the release that ends a drag of either emits `gestureEnded` (an edit made while `isDragging` is false, a
// key on the slider, is a whole gesture by itself);
// the owner setting the state (a load, Reset) emits nothing, so showing a clip's values never writes them
// back. A pad too small to have a radius ignores presses and drags. Main thread only.
#include <QWidget>

#include <optional>

class QLabel;
class QSlider;

namespace OrvantaApp {

struct WheelState {
    double offsetX = 0;  ///< right, as a fraction of the radius
    double offsetY = 0;  ///< down (the screen's direction), as a fraction of the radius
    double master = 0;

    friend bool operator==(const WheelState&, const WheelState&) = default;
};

/// The offsets a press at `location` gives on a pad of `width` × `height`: relative to the centre in units of
/// the radius min(w, h)/2 − 4, pulled onto the rim when outside it. Nothing when the radius is not positive.
std::optional<QPointF> wheelOffsetAt(double width, double height, QPointF location);

class ColorWheelPad;

class ColorWheelControl final : public QWidget {
    Q_OBJECT
public:
    explicit ColorWheelControl(const QString& label, QWidget* parent = nullptr);

    const WheelState& state() const { return state_; }
    /// Shows `state` without emitting `edited`.
    void setState(const WheelState& state);

    QWidget& pad();
    QSlider& masterSlider() { return *slider_; }
    QLabel& valueLabel() { return *value_; }
    /// True while the pad is held or the slider's handle is down.
    bool isDragging() const;

Q_SIGNALS:
    /// A user edit changed the state.
    void edited();
    /// A drag of the pad or the slider ended.
    void gestureEnded();

private:
    friend class ColorWheelPad;
    void dragTo(QPointF location);
    void showMaster();

    WheelState state_;
    bool padHeld_ = false;
    ColorWheelPad* pad_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* value_ = nullptr;
};

}  // namespace OrvantaApp
