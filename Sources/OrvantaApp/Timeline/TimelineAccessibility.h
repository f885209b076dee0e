#pragma once
// Accessible elements for what the timeline's lanes paint: the lanes widget draws its clips, markers and
// playhead itself, so without these a screen reader would find one blank area. The lanes' interface lists
// the elements in view — the clips, their edit points and subtitle cues row by row, the markers, then the playhead
// — each with a name, a
// description with its times, its place on screen and, for clips, whether it is selected or disabled.
//
// `install` adds the factory once per process; `items` is the list the interface reads (tests use it).
#include <QRect>
#include <QString>

#include <vector>

#include "Platform/Core/Uuid.h"

namespace OrvantaApp {

class TimelineLanesView;

namespace TimelineAccessibility {

struct Item {
    enum class Kind { clip, marker, playhead, cue, editPoint };
    Kind kind = Kind::clip;
    Platform::Core::Uuid id;  ///< the clip's or marker's id (an edit point's: the clip before it); nil for the playhead
    QString name;  ///< the clip's label, "Marker: " and its name, "Playhead", "Subtitle: …", "Edit point", "Dissolve
                   ///< transition"
    QString description;  ///< "Video clip, start 00:00:12:00, duration 00:00:04:00", "Marker at …", "At …"
    QRect rect;           ///< in the lanes' coordinates, clipped to the view
    bool selected = false;
    bool disabled = false;
};

/// Makes the lanes widget answer accessibility queries with its painted elements (once per process). Call it
/// before a lanes widget sends its first accessibility event, which is when Qt caches the widget's interface.
void install();
/// The elements the lanes show now, in the order the interface lists them.
std::vector<Item> items(const TimelineLanesView& lanes);

}  // namespace TimelineAccessibility
}  // namespace OrvantaApp
