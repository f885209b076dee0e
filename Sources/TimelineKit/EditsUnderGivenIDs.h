#pragma once
// Additions under an id the caller gives: an add run again after its undo brings back the very track or
// marker that later edits name. Each is the model's own add request (same step, description and event)
// with the id given instead of drawn, refused when something already bears the id.
#include <cstdint>
#include <optional>
#include <string>

#include "CoreMediaPlus/Enumerations.h"
#include "TimelineKit/TimelineModel.h"

namespace TimelineKit {

/// True when a video, audio or subtitle track of the timeline has the id.
bool hasTrack(const TimelineModel& timeline, const Uuid& trackID);

/// `TimelineModel::requestTrackInsert` under a given id: step "Add Track", event `TrackAdded`. Refused,
/// changing nothing, for a subtitle track or when any track already has the id.
EditOutcomeWith<Uuid> requestTrackInsert(TimelineModel& timeline, std::int64_t at, CoreMediaPlus::TrackType type,
                                         const Uuid& trackID);

/// `TimelineModel::requestAddMarker` of a timeline marker (no clip, no duration) under a given id: step
/// "Add Marker". Refused, changing nothing, when a marker already has the id.
EditOutcomeWith<Uuid> requestAddMarker(TimelineModel& timeline, const Uuid& markerID, const std::string& name,
                                       const Rational& at, MarkerType markerType, TimelineMarker::Color color,
                                       const std::string& notes);

}  // namespace TimelineKit
