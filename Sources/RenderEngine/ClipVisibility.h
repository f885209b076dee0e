#pragma once
// Which parts of a track's clips show when clips on one track overlap (add, move and insert let them):
// the clip starting later covers the earlier ones from its start; of two clips starting together the one
// with the greater id is on top. A clip covered only in its middle shows again after the covering clip
// ends. Without overlaps every clip shows whole, so ordinary timelines build exactly as before.
#include <vector>

#include "CoreMediaPlus/Rational.h"
#include "RenderEngine/CompositionBuilder.h"

namespace RenderEngine {

/// A stretch of timeline time [start, end).
struct TimelineSpan {
    CoreMediaPlus::Rational start;
    CoreMediaPlus::Rational end;

    friend bool operator==(const TimelineSpan&, const TimelineSpan&) = default;
};

/// For each clip of `clips` (same order), the spans of the timeline where it shows, in time order; empty
/// for a clip that is wholly covered or has no valid, positive length.
std::vector<std::vector<TimelineSpan>> shownSpans(const std::vector<const CompositionBuilder::ClipBuildData*>& clips);

}  // namespace RenderEngine
