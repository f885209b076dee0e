#pragma once
// The fixed column left of the lanes: the corner cell with the playhead's timecode (minutes, seconds and
// frames at 24 per second) and one header per track row — kind icon, name, and the mute and lock
// indicators (display only). It does not scroll sideways with the lanes; its headers scroll up and down
// with the lanes' rows, under the corner cell, which stays in place.
#include <QWidget>

#include <vector>

#include "OrvantaApp/Timeline/TimelineRows.h"

namespace OrvantaApp {

/// One row's header; its accessible name reads like "Audio track: A1, muted".
class TrackHeaderView final : public QWidget {
    Q_OBJECT
public:
    explicit TrackHeaderView(QWidget* parent = nullptr);
    void setRow(const TimelineLayout::Row& row);
    const TimelineLayout::Row& row() const { return row_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TimelineLayout::Row row_;
};

class TrackHeaderColumn final : public QWidget {
    Q_OBJECT
public:
    explicit TrackHeaderColumn(QWidget* parent = nullptr);
    void setRows(const std::vector<TimelineLayout::Row>& rows);
    void setTimecode(const QString& text);
    /// How far the headers are scrolled up, in points (the lanes' vertical offset).
    void setScrollOffset(int y);
    int scrollOffset() const { return scrollY_; }
    const QString& timecode() const { return timecode_; }
    const std::vector<TrackHeaderView*>& headers() const { return headers_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeHeaders();

    // The part under the corner cell: it clips the headers scrolled up past its top.
    QWidget* rowsArea_;
    std::vector<TrackHeaderView*> headers_;
    int scrollY_ = 0;
    QString timecode_;
};

}  // namespace OrvantaApp
