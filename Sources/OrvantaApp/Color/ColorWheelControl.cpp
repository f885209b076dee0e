/*
 * Turns pointer positions on a round pad and integer slider steps into one WheelState, and paints
 * that state back. The pad keeps no state of its own: its mouse handlers call the owner's dragTo,
 * which stores the offsets, asks for a repaint and emits edited. The slider's valueChanged does
 * the same for the master value. setState runs the other way, from state to widgets, with the
 * slider's signals blocked so that it does not come back as an edit.
 */
#include "OrvantaApp/Color/ColorWheelControl.h"

#include <QConicalGradient>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

#include "OrvantaApp/Common/TextContrast.h"

namespace OrvantaApp {

namespace {

constexpr int sliderSteps = 1000;  // the slider's integer range stands for −1…1

// Painting and pointer handling share this radius, so the indicator lands under the pointer. A 60
// × 60 pad gives 26; a side of 8 or less gives zero or a negative value, which callers must test
// for.
double radiusOf(double width, double height) { return std::min(width, height) / 2 - 4; }

}  // namespace

std::optional<QPointF> wheelOffsetAt(double width, double height, QPointF location) {
    const double r = radiusOf(width, height);
    if (!(r > 0)) return std::nullopt;
    double dx = (location.x() - width / 2) / r;
    double dy = (location.y() - height / 2) / r;
    const double distance = std::hypot(dx, dy);
    // Outside the disk the direction is kept and the length becomes 1. With r = 50 on a 108 × 108
    // pad, a pointer at (204, 254) gives (3, 4), distance 5, and so (0.6, 0.8).
    if (distance > 1) {
        dx /= distance;
        dy /= distance;
    }
    return QPointF(dx, dy);
}

class ColorWheelPad final : public QWidget {
public:
    explicit ColorWheelPad(ColorWheelControl& owner) : QWidget(&owner), owner_(owner) {
        setMinimumSize(60, 60);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double w = width(), h = height(), r = radiusOf(w, h);
        if (!(r > 0)) return;
        const QPointF centre(w / 2, h / 2);
        // Hue disk: red at angle 0, turning clockwise on screen through yellow, green, cyan, blue, purple.
        QConicalGradient hues(centre, 0);
        // A conical gradient runs counter-clockwise, so the colours are listed in reverse to
        // appear clockwise. Red stands at both ends to close the circle without a seam.
        const QColor stops[] = {Qt::red, Qt::magenta, Qt::blue, Qt::cyan, Qt::green, Qt::yellow, Qt::red};
        for (int i = 0; i < 7; ++i) hues.setColorAt(i / 6.0, stops[i]);
        painter.setOpacity(0.15);
        painter.setPen(Qt::NoPen);
        painter.setBrush(hues);
        painter.drawEllipse(centre, r, r);
        painter.setOpacity(1);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(128, 128, 128, 102), 0.5));
        painter.drawEllipse(centre, r, r);
        painter.setPen(QPen(QColor(128, 128, 128, 51), 0.5));
        painter.drawLine(QPointF(centre.x() - r, centre.y()), QPointF(centre.x() + r, centre.y()));
        painter.drawLine(QPointF(centre.x(), centre.y() - r), QPointF(centre.x(), centre.y() + r));
        const auto& state = owner_.state();
        const QPointF indicator(centre.x() + state.offsetX * r, centre.y() + state.offsetY * r);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 128));
        painter.drawEllipse(indicator, 5, 5);
        painter.setBrush(Qt::white);
        painter.drawEllipse(indicator, 4, 4);
    }
    void mousePressEvent(QMouseEvent* event) override {
        // Set before dragTo, because edited is emitted inside that call and a listener may ask
        // isDragging.
        owner_.padHeld_ = true;
        owner_.dragTo(event->position());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (event->buttons() & Qt::LeftButton) owner_.dragTo(event->position());
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        // Cleared before the signal, so isDragging is already false for the pad when listeners
        // hear that the gesture ended.
        owner_.padHeld_ = false;
        Q_EMIT owner_.gestureEnded();
    }

private:
    ColorWheelControl& owner_;
};

ColorWheelControl::ColorWheelControl(const QString& label, QWidget* parent) : QWidget(parent) {
    setObjectName("colorWheel." + label);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* title = new QLabel(label, this);
    QFont font = title->font();
    font.setPointSize(10);
    font.setWeight(QFont::Medium);
    title->setFont(font);
    title->setAlignment(Qt::AlignHCenter);
    title->setStyleSheet(TextContrast::secondaryTextStyle());
    layout->addWidget(title);

    pad_ = new ColorWheelPad(*this);
    pad_->setAccessibleName(label + " color wheel");
    pad_->setAccessibleDescription("Drag to adjust the " + label.toLower() + " color balance");
    layout->addWidget(pad_, 1);

    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    auto* m = new QLabel("M", this);
    QFont small = m->font();
    small.setPointSize(9);
    m->setFont(small);
    row->addWidget(m);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setRange(-sliderSteps, sliderSteps);
    slider_->setAccessibleName(label + " master");
    slider_->setAccessibleDescription("Adjust the master level for " + label.toLower());
    row->addWidget(slider_, 1);
    value_ = new QLabel(this);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(9);
    value_->setFont(mono);
    value_->setFixedWidth(32);
    row->addWidget(value_);
    layout->addLayout(row);

    // State and label are updated before edited goes out, so a listener reads the new master
    // value.
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        state_.master = double(value) / sliderSteps;
        showMaster();
        Q_EMIT edited();
    });
    connect(slider_, &QSlider::sliderReleased, this, [this] { Q_EMIT gestureEnded(); });
    // The slider starts at 0 without a valueChanged, so the first text is set by hand.
    showMaster();
}

bool ColorWheelControl::isDragging() const { return padHeld_ || slider_->isSliderDown(); }

QWidget& ColorWheelControl::pad() { return *pad_; }

void ColorWheelControl::setState(const WheelState& state) {
    state_ = state;
    // Without the blocker the valueChanged handler would also replace the exact master with the
    // slider's rounded, clamped one. A master of 1.5 stays 1.5 in the state and reads "1.50",
    // while the handle stands at 1000.
    const QSignalBlocker quiet(slider_);
    slider_->setValue(int(std::lround(std::clamp(state.master, -1.0, 1.0) * sliderSteps)));
    showMaster();
    pad_->update();
}

void ColorWheelControl::dragTo(QPointF location) {
    const auto offset = wheelOffsetAt(pad_->width(), pad_->height(), location);
    if (!offset) return;
    state_.offsetX = offset->x();
    state_.offsetY = offset->y();
    pad_->update();
    Q_EMIT edited();
}

void ColorWheelControl::showMaster() { value_->setText(QString::asprintf("%.2f", state_.master)); }

}  // namespace OrvantaApp
