/*
 * Slows a slider down while Shift is held. A Shift drag is measured from an anchor stored on its
 * first move; a plain move or the release drops the anchor, so the next Shift drag starts from the
 * value reached by then.
 */
#include "OrvantaApp/Common/FineSlider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

namespace OrvantaApp {

FineSlider::FineSlider(int steps, QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setRange(0, std::max(0, steps));
    // With 50 steps, 50 / 100 would be 0 and the arrow keys would not move the slider, hence the
    // minimum of 1.
    setSingleStep(std::max(1, steps / 100));
    setPageStep(std::max(1, steps / 10));
    setToolTip("Shift: fine adjustment");
}

void FineSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!isSliderDown() || !(event->modifiers() & Qt::ShiftModifier)) {
        fine_.reset();
        QSlider::mouseMoveEvent(event);
        return;
    }
    const double x = event->position().x();
    if (!fine_) fine_ = Anchor{x, sliderPosition()};
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // At least 1, since it is a divisor below.
    const int travel = std::max(1, groove.width() - handle.width());
    const double valuesPerPixel = static_cast<double>(maximum() - minimum()) / travel;
    // At 5 values per pixel, 10 pixels give 50 / 10 = 5. Measuring from the anchor keeps rounding
    // errors from adding up.
    const double moved = (x - fine_->x) * valuesPerPixel / fineDivisor;
    // Summed as long long, so it cannot overflow before the clamp.
    const auto value = static_cast<long long>(fine_->value) + std::llround(moved);
    setSliderPosition(static_cast<int>(std::clamp<long long>(value, minimum(), maximum())));
    event->accept();
}

void FineSlider::mouseReleaseEvent(QMouseEvent* event) {
    fine_.reset();
    QSlider::mouseReleaseEvent(event);
}

void FineSlider::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() & Qt::ShiftModifier) {
        const int step = event->key() == Qt::Key_Right || event->key() == Qt::Key_Up    ? 1
                         : event->key() == Qt::Key_Left || event->key() == Qt::Key_Down ? -1
                                                                                        : 0;
        if (step != 0) {
            setValue(std::clamp(value() + step, minimum(), maximum()));
            event->accept();
            return;
        }
    }
    QSlider::keyPressEvent(event);
}

}  // namespace OrvantaApp
