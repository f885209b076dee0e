/*
 * Turns the timeline's tracks into display rows and does the arithmetic between rows and points
 * that the header column and the lanes share.
 */
#include "OrvantaApp/Timeline/TimelineRows.h"

#include <algorithm>
#include <cmath>

#include "OrvantaApp/Preferences.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaApp::TimelineLayout {

std::vector<Row> rowsOf(const TimelineKit::TimelineModel& timeline) {
    std::vector<Row> rows;
    rows.reserve(timeline.trackCount());
    timeline.forEachTrack([&](const auto& track) {
        rows.push_back({track->id(), track->type(), track->name(), track->isMuted(), track->isLocked()});
    });
    return rows;
}

int rowAt(double y, std::size_t rowCount, double scrollY) {
    // The negated comparisons also send a NaN to -1. With 48 point rows, y 100 and scrollY 20 give
    // floor(96 / 48), row 2.
    if (!(y >= rulerHeight) || !(y + scrollY >= rulerHeight)) return -1;
    const double row = std::floor((y + scrollY - rulerHeight) / trackHeight);
    return row < static_cast<double>(rowCount) ? static_cast<int>(row) : -1;
}

double verticalScrollRange(std::size_t rowCount, double viewHeight) {
    // Six 48 point rows are 288 high; a 224 point view shows 200 under the ruler, so 88 remain.
    return std::max(0.0, static_cast<double>(rowCount) * trackHeight - (viewHeight - rulerHeight));
}

void followTrackHeightPreference() {
    const int chosen = Preferences::shared().number("timelineTrackHeight");
    trackHeight = chosen == 32 || chosen == 64 ? chosen : 48;
}

}  // namespace OrvantaApp::TimelineLayout
