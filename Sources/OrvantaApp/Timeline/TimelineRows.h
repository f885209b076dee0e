#pragma once
// The geometry the timeline's header column and lanes share, and its rows: the video tracks, then the
// audio tracks, then the subtitle tracks, each in the timeline's display order, one row each.
#include <string>
#include <vector>

#include "CoreMediaPlus/Enumerations.h"
#include "Platform/Core/Uuid.h"

namespace TimelineKit {
class TimelineModel;
}

namespace OrvantaApp::TimelineLayout {

/// The height of a track's row: the Track height preference (32, 48 or 64 points), taken by
/// `followTrackHeightPreference`; 48 until then.
inline int trackHeight = 48;
inline constexpr int rulerHeight = 24;
inline constexpr int headerWidth = 120;

struct Row {
    Platform::Core::Uuid trackID;
    CoreMediaPlus::TrackType type = CoreMediaPlus::TrackType::video;
    std::string name;
    bool isMuted = false;
    bool isLocked = false;

    friend bool operator==(const Row&, const Row&) = default;
};

std::vector<Row> rowsOf(const TimelineKit::TimelineModel& timeline);

/// The row under viewport `y` with the rows scrolled up by `scrollY` under the ruler (which stays at the
/// top), or -1 for the ruler and below the last row.
int rowAt(double y, std::size_t rowCount, double scrollY = 0);
/// How far the rows can scroll up: their height beyond what a view of `viewHeight` shows under the ruler.
double verticalScrollRange(std::size_t rowCount, double viewHeight);
/// Takes the Track height preference into `trackHeight` (an unknown value counts as 48).
void followTrackHeightPreference();
/// Top of a row.
inline int rowTop(std::size_t row) { return rulerHeight + static_cast<int>(row) * trackHeight; }

}  // namespace OrvantaApp::TimelineLayout
