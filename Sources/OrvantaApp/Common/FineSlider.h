#pragma once
// FineSlider: a horizontal slider for values that want more resolution than its width in pixels gives.
// A drag with Shift held moves the value a tenth as far as the pointer (the handle leaves the pointer until
// Shift is let go); the arrow keys move it by a hundredth of its range, with Shift by a thousandth, and the
// page keys by a tenth.
#include <QSlider>

#include <optional>

namespace OrvantaApp {

class FineSlider final : public QSlider {
    Q_OBJECT
public:
    /// How much slower a drag with Shift moves the value than the pointer.
    static constexpr int fineDivisor = 10;

    /// Ranges over 0…steps.
    FineSlider(int steps, QWidget* parent = nullptr);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    /// The drag's pointer x and value when Shift was last pressed during it.
    struct Anchor {
        double x;
        int value;
    };
    std::optional<Anchor> fine_;
};

}  // namespace OrvantaApp
