/*
 * Turns a linear peak level into a height on a decibel scale and paints it as a bar in up to three
 * coloured zones, beside a scale of labels drawn to the same measure. Zone borders, mark lines and
 * labels all go through heightOf, and the filled part uses the same mapping and rounding, so they
 * line up at any widget height. setLevel only stores the level and asks for a repaint.
 */
#include "OrvantaApp/Mixer/MeterBar.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "OrvantaApp/Common/TextContrast.h"

namespace OrvantaApp {

namespace MeterScaleMarks {

double fractionOfDecibels(double decibels) {
    if (!(decibels > floorDecibels)) return 0.0;  // NaN too
    // Linear in decibels: −18 gives 42 / 60 = 0.7 and −6 gives 54 / 60 = 0.9.
    return std::min(1.0, (decibels - floorDecibels) / -floorDecibels);
}

double fraction(double level) {
    if (!std::isfinite(level) || level <= 0.0) return 0.0;
    return fractionOfDecibels(20.0 * std::log10(level));
}

}  // namespace MeterScaleMarks

namespace {

const QColor yellow(255, 204, 0);
const QColor red(255, 59, 48);
constexpr double marks[] = {0, -6, -12, -18, -24, -36, -48};

// The pixel row (from the bottom) where a mark of the scale lies in a bar `height` tall.
int heightOf(double decibels, int height) {
    return static_cast<int>(std::lround(MeterScaleMarks::fractionOfDecibels(decibels) * height));
}

}  // namespace

MeterBar::MeterBar(const QColor& color, QWidget* parent) : QWidget(parent), color_(color) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void MeterBar::setLevel(float level) {
    // NaN never equals itself, so without the second test a repeated NaN would ask for a repaint
    // each time.
    if (level == level_ || (std::isnan(level) && std::isnan(level_))) return;
    level_ = level;
    update();
}

int MeterBar::filledHeight() const {
    return static_cast<int>(std::lround(MeterScaleMarks::fraction(static_cast<double>(level_)) * height()));
}

QColor MeterBar::colourAt(int y) const {
    if (y >= heightOf(MeterScaleMarks::redFrom, height())) return red;
    if (y >= heightOf(MeterScaleMarks::yellowFrom, height())) return yellow;
    return color_;
}

void MeterBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), 1, 1);
    painter.setClipPath(outline);
    painter.fillRect(rect(), QColor(0, 0, 0, 77));
    const int filled = filledHeight();
    // Each zone the level reaches into, in its own colour, from the bottom.
    const int zones[] = {0, heightOf(MeterScaleMarks::yellowFrom, height()),
                         heightOf(MeterScaleMarks::redFrom, height()), height()};
    // In a bar 120 tall the borders lie at 84 and 108. A level of 0.5 is about −6.02 dB and fills
    // 108 rows: 0 to 84 in the bar's own colour, 84 to 108 in yellow, and the loop stops at red
    // because nothing is left.
    for (int zone = 0; zone < 3; ++zone) {
        const int from = zones[zone];
        const int to = std::min(filled, zones[zone + 1]);
        if (to <= from) break;
        painter.fillRect(QRect(0, height() - to, width(), to - from), colourAt(from));
    }
    // The marks of the scale, faintly across the bar.
    painter.setPen(QColor(0, 0, 0, 90));
    for (const double mark : marks) {
        const int y = height() - heightOf(mark, height());
        // The 0 mark falls on the top edge (y = 0) and gets no line.
        if (y > 0 && y < height()) painter.drawLine(0, y, width(), y);
    }
}

MeterScale::MeterScale(QWidget* parent) : QWidget(parent) {
    setAccessibleName("Meter scale in decibels");
    auto font = this->font();
    font.setPointSizeF(6);
    setFont(font);
}

void MeterScale::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(TextContrast::secondaryText(palette()));
    const int lineHeight = painter.fontMetrics().height();
    for (const double mark : marks) {
        const int y = height() - heightOf(mark, height());
        // Each label is centred on its mark, then held inside the widget; otherwise the 0 label
        // would lose its upper half.
        const QRect box(0, std::clamp(y - lineHeight / 2, 0, height() - lineHeight), width() - 2, lineHeight);
        painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, QString::number(static_cast<int>(mark)));
    }
}

}  // namespace OrvantaApp
