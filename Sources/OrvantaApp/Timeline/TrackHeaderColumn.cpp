/*
 * Draws the fixed column of track headers with the timecode in its corner. setRows() matches the
 * number of header widgets to the rows, places them and hands each its row; the widgets are reused
 * by position, so one may show a different track after a change. Scrolling moves the header
 * widgets inside rowsArea_, a child that starts below the ruler height, and leaves the corner
 * alone. Both setRow() and setTimecode() skip the repaint when nothing has changed, as they are
 * called on refreshes whatever the cause.
 */
#include "OrvantaApp/Timeline/TrackHeaderColumn.h"

#include <QApplication>
#include <QPainter>

#include "OrvantaApp/Common/Icons.h"
#include "OrvantaApp/Common/TextContrast.h"

namespace OrvantaApp {

namespace {

using namespace TimelineLayout;
using CoreMediaPlus::TrackType;

// The column's own shade over the window.
QColor columnBackground() {
    // Has to stay the same shade that TrackHeaderColumn::paintEvent() fills with, because
    // columnSecondary() is worked out against this colour.
    return TextContrast::over(QApplication::palette().color(QPalette::Window), QColor(128, 128, 128, 28));
}

// Secondary text and lines, readable on the column.
QColor columnSecondary() {
    return TextContrast::softened(QApplication::palette().color(QPalette::WindowText), columnBackground());
}

const char* kindWord(TrackType type) {
    switch (type) {
    case TrackType::video:
        return "Video";
    case TrackType::audio:
        return "Audio";
    case TrackType::subtitle:
        return "Subtitle";
    }
    return "Video";
}

}  // namespace

TrackHeaderView::TrackHeaderView(QWidget* parent) : QWidget(parent) { setFixedSize(headerWidth, trackHeight); }

void TrackHeaderView::setRow(const Row& row) {
    // A first row may equal the default Row, so the empty accessible name marks a header that was
    // not labelled yet and lets it through.
    if (row == row_ && !accessibleName().isEmpty()) return;
    row_ = row;
    QString label = QString(kindWord(row.type)) + " track: " + QString::fromStdString(row.name);
    if (row.isMuted) label += ", muted";
    if (row.isLocked) label += ", locked";
    setAccessibleName(label);
    setObjectName("trackHeader." + QString::fromStdString(row.name));
    update();
}

void TrackHeaderView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor kind = row_.type == TrackType::video   ? QColor(0, 122, 255)
                        : row_.type == TrackType::audio ? QColor(52, 199, 89)
                                                        : QColor(255, 204, 0);
    QColor fill = kind;
    fill.setAlphaF(0.05f);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect(), 2, 2);
    const char* icon = row_.type == TrackType::video   ? "video"
                       : row_.type == TrackType::audio ? "speaker.wave.2"
                                                       : "captions.bubble";
    const double middle = height() / 2.0;
    Icons::paintSymbol(painter, icon, QRectF(8, middle - 6, 12, 12), columnSecondary());
    // The badges are laid from the right edge inwards, 15 points each: 11 for the icon and 4 of
    // gap. In a 120 point header, right goes from 112 to 97 with the lock and to 82 with the mute
    // badge as well.
    double right = width() - 8;
    if (row_.isLocked) {
        Icons::paintSymbol(painter, "lock.fill", QRectF(right - 11, middle - 5.5, 11, 11), QColor(255, 149, 0, 178));
        right -= 15;
    }
    if (row_.isMuted) {
        Icons::paintSymbol(painter, "speaker.slash.fill", QRectF(right - 11, middle - 5.5, 11, 11),
                           QColor(255, 59, 48, 178));
        right -= 15;
    }
    QFont font = QApplication::font();
    font.setPointSizeF(8.5);
    painter.setFont(font);
    painter.setPen(QApplication::palette().color(QPalette::WindowText));
    // The box starts at 26, after the kind icon, and ends 2 points before the badges: it is 84
    // wide with none and 54 with both. A longer name is elided to fit.
    const QRectF nameBox(26, 0, right - 28, height());
    painter.drawText(nameBox, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font).elidedText(QString::fromStdString(row_.name), Qt::ElideRight,
                                                   static_cast<int>(nameBox.width())));
    painter.setPen(QPen(columnSecondary(), 0.5));
    painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
}

TrackHeaderColumn::TrackHeaderColumn(QWidget* parent) : QWidget(parent), rowsArea_(new QWidget(this)) {
    setObjectName("trackHeaderColumn");
    setFixedWidth(headerWidth);
    setAttribute(Qt::WA_StyledBackground, true);
    setAccessibleName("Track headers");
    rowsArea_->setObjectName("trackHeaderRows");
    // The height stays 0 until the first resizeEvent() gives the area its real size.
    rowsArea_->setGeometry(0, rulerHeight, headerWidth, 0);
}

void TrackHeaderColumn::resizeEvent(QResizeEvent* event) {
    // A column shorter than the ruler gets an area of height 0 instead of a negative one.
    rowsArea_->setGeometry(0, rulerHeight, width(), std::max(0, height() - rulerHeight));
    QWidget::resizeEvent(event);
}

void TrackHeaderColumn::setScrollOffset(int y) {
    if (y == scrollY_) return;
    scrollY_ = y;
    placeHeaders();
}

void TrackHeaderColumn::placeHeaders() {
    for (std::size_t i = 0; i < headers_.size(); ++i) {
        headers_[i]->setFixedSize(headerWidth, trackHeight);  // the track height may have changed
        // Positions are relative to rowsArea_, so the ruler height is not added as rowTop() does.
        // Header 2 at 48 points, scrolled by 20, sits at 96 − 20 = 76.
        headers_[i]->move(0, static_cast<int>(i) * trackHeight - scrollY_);
    }
}

void TrackHeaderColumn::setRows(const std::vector<Row>& rows) {
    while (headers_.size() > rows.size()) {
        // Deleting a header also takes it out of its parent, so rowsArea_ will not delete it a
        // second time. Pointers taken from headers() may dangle after this.
        delete headers_.back();
        headers_.pop_back();
    }
    while (headers_.size() < rows.size()) {
        auto* header = new TrackHeaderView(rowsArea_);
        // A child added to a parent that is already visible stays hidden until it is shown.
        header->show();
        headers_.push_back(header);
    }
    // Runs even when the number of rows is unchanged, which is how a new track height reaches the
    // existing headers.
    placeHeaders();
    for (std::size_t i = 0; i < rows.size(); ++i) headers_[i]->setRow(rows[i]);
}

void TrackHeaderColumn::setTimecode(const QString& text) {
    if (text == timecode_) return;
    timecode_ = text;
    // Limited to the corner cell, as the timecode changes with the playhead during playback.
    update(QRect(0, 0, width(), rulerHeight));
}

void TrackHeaderColumn::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(128, 128, 128, 28));
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(8);
    painter.setFont(font);
    painter.setPen(columnSecondary());
    painter.drawText(QRectF(0, 0, width() - 4, rulerHeight), Qt::AlignRight | Qt::AlignVCenter, timecode_);
    painter.setPen(QPen(columnSecondary(), 0.5));
    painter.drawLine(QPointF(0, rulerHeight - 0.5), QPointF(width(), rulerHeight - 0.5));
}

}  // namespace OrvantaApp
