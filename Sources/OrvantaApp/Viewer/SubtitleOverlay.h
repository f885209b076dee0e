#pragma once
// The subtitle cues over the program picture: the cue each subtitle track that is not muted has at the
// playhead, drawn in its style (font, size, colours, box, placement, alignment) inside the picture, the
// size scaled from points on a 1080-line frame to the picture as drawn. Tracks lower in the list are drawn
// further from the picture's edge, so cues of several tracks at one place do not cover each other.
#include <QRectF>
#include <QString>

#include <vector>

#include "CoreMediaPlus/Rational.h"
#include "TimelineKit/SubtitleCue.h"

class QPainter;

namespace TimelineKit {
class TimelineModel;
}

namespace OrvantaApp::SubtitleOverlay {

/// The cues shown at `time`: one per subtitle track that is not muted and has one then, in track order.
std::vector<TimelineKit::SubtitleCue> activeCues(const TimelineKit::TimelineModel& timeline,
                                                 const CoreMediaPlus::Rational& time);
/// A summary of what `cues` draw (ids and texts), to tell when the picture's subtitles changed.
QString signature(const std::vector<TimelineKit::SubtitleCue>& cues);
/// Draws `cues` over the picture at `picture`.
void paint(QPainter& painter, const QRectF& picture, const std::vector<TimelineKit::SubtitleCue>& cues);

}  // namespace OrvantaApp::SubtitleOverlay
