#pragma once
// Timeline edits that create a track or a marker under an id the caller chooses, so that an add run
// again after its undo brings back the very object that later commands name. Each is one undo step of
// the timeline model, recorded, described and announced exactly as the model's own add request.
#include <cstdint>
#include <string>

#include "CoreMediaPlus/Enumerations.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPI {

/// True when a video, audio or subtitle track of the timeline bears the id.
bool timelineHasTrack(const TimelineKit::TimelineModel& timeline, const Platform::Core::Uuid& trackID);

/// As `requestTrackInsert`, with the new track's id given: step "Add Track", event `trackAdded`.
/// False, changing nothing, for a subtitle track or an id that a track already bears.
bool insertTrackWithID(TimelineKit::TimelineModel& timeline, const Platform::Core::Uuid& trackID, std::int64_t at,
                       CoreMediaPlus::TrackType type);

/// As `requestAddMarker` for a timeline marker, with the marker's id given: step "Add Marker". False,
/// changing nothing, when a marker already bears the id.
bool addMarkerWithID(TimelineKit::TimelineModel& timeline, const Platform::Core::Uuid& markerID,
                     const std::string& name, const CoreMediaPlus::Rational& at, TimelineKit::MarkerType markerType,
                     TimelineKit::TimelineMarker::Color color, const std::string& notes);

}  // namespace OrvantaAPI
