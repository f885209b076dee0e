#include "OrvantaApp/Mixer/MeterBar.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace OrvantaApp {

MeterBar::MeterBar(const QColor& color, QWidget* parent) : QWidget(parent), color_(color) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void MeterBar::setLevel(float level) {
    if (level == level_ || (std::isnan(level) && std::isnan(level_))) return;
    level_ = level;
    update();
}

int MeterBar::filledHeight() const {
    if (!std::isfinite(level_)) return 0;
    const double fraction = std::clamp(static_cast<double>(level_), 0.0, 1.0);
    return static_cast<int>(std::lround(fraction * height()));
}

void MeterBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), 1, 1);
    painter.setClipPath(outline);
    painter.fillRect(rect(), QColor(0, 0, 0, 77));
    const int filled = filledHeight();
    if (filled <= 0) return;
    const QRect bar(0, height() - filled, width(), filled);
    QLinearGradient shade(bar.topLeft(), bar.bottomLeft());
    shade.setColorAt(0.0, QColor(255, 59, 48));
    shade.setColorAt(0.5, QColor(255, 204, 0));
    shade.setColorAt(1.0, color_);
    painter.fillRect(bar, shade);
}

}  // namespace OrvantaApp
