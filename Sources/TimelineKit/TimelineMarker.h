#pragma once
// TimelineMarker: a named, coloured point in time on the timeline, optionally with a length and
// optionally attached to one clip (`clipID`; `time` is a timeline time for clip markers too).
// MarkerType: its kind; the text and JSON form is the case name, matched exactly.
// Nothing ties the fields together or checks them: a `duration` marker may lack a duration, a time
// may be negative and `clipID` need not name an existing clip.

#include "CoreMediaPlus/NamedEnum.h"
#include "ProjectModel/Marker.h"
#include "TimelineKit/CommonTypes.h"

#include <optional>
#include <string>
#include <utility>

namespace TimelineKit {

enum class MarkerType { standard, duration, chapter };

struct TimelineMarker {
    using Color = ProjectModel::Marker::MarkerColor;

    TimelineMarker(Uuid id, std::string name, Rational time, std::optional<Rational> duration, MarkerType markerType,
                   Color color, std::string notes, std::optional<Uuid> clipID = std::nullopt)
        : id(id),
          name(std::move(name)),
          time(time),
          duration(duration),
          markerType(markerType),
          color(color),
          notes(std::move(notes)),
          clipID(clipID) {}

    Uuid id;  ///< fixed at creation
    std::string name;
    Rational time;
    std::optional<Rational> duration;
    MarkerType markerType;
    Color color;
    std::string notes;
    std::optional<Uuid> clipID;  ///< none for a timeline marker
};

}  // namespace TimelineKit

template <>
struct CoreMediaPlus::EnumCases<TimelineKit::MarkerType> {
    static constexpr std::string_view typeName = "MarkerType";
    static constexpr auto names = std::to_array<std::string_view>({"standard", "duration", "chapter"});
};
