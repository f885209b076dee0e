#include "OrvantaApp/Timeline/TimelineRows.h"

#include <cmath>

#include "TimelineKit/TimelineModel.h"

namespace OrvantaApp::TimelineLayout {

std::vector<Row> rowsOf(const TimelineKit::TimelineModel& timeline) {
    std::vector<Row> rows;
    using CoreMediaPlus::TrackType;
    for (const auto& track : timeline.videoTracks())
        rows.push_back({track->id(), TrackType::video, track->name(), track->isMuted(), track->isLocked()});
    for (const auto& track : timeline.audioTracks())
        rows.push_back({track->id(), TrackType::audio, track->name(), track->isMuted(), track->isLocked()});
    for (const auto& track : timeline.subtitleTracks())
        rows.push_back({track->id(), TrackType::subtitle, track->name(), track->isMuted(), track->isLocked()});
    return rows;
}

int rowAt(double y, std::size_t rowCount) {
    if (!(y >= rulerHeight)) return -1;
    const auto row = static_cast<std::size_t>(std::floor((y - rulerHeight) / trackHeight));
    return row < rowCount ? static_cast<int>(row) : -1;
}

}  // namespace OrvantaApp::TimelineLayout
