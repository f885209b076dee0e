// Adding and removing markers with undo. Markers are independent of clips: these edits send no event
// and leave the duration alone.

#include "TimelineKit/EditSteps.h"
#include "TimelineKit/EditsUnderGivenIDs.h"
#include "TimelineKit/MainThread.h"
#include "TimelineKit/RefusalReasons.h"
#include "TimelineKit/TimelineModel.h"

namespace TimelineKit {

namespace {

// Appends `marker` as one step "Add Marker"; redo appends it as it was built.
void commitMarkerAddition(TimelineModel& timeline, const TimelineMarker& marker) {
    const Uuid markerID = marker.id;
    const auto weak = timeline.weak_from_this();
    StepPair steps;
    steps.add(modelStep(weak,
                        [marker](TimelineModel& model) {
                            model.markerManager().addMarker(marker);
                            return true;
                        }),
              modelStep(weak, [markerID](TimelineModel& model) {
                  return model.markerManager().removeMarker(markerID).has_value();
              }));
    // Appending cannot fail while this model exists, so the commit always succeeds.
    timeline.commitEdit(std::move(steps.redo), std::move(steps.undo), "Add Marker");
}

}  // namespace

Uuid TimelineModel::requestAddMarker(const std::string& name, const Rational& at, MarkerType markerType,
                                     TimelineMarker::Color color, const std::string& notes,
                                     const std::optional<Uuid>& clipID, const std::optional<Rational>& duration) {
    assertOnMainExecutor();
    const TimelineMarker marker(Uuid::random(), name, at, duration, markerType, color, notes, clipID);
    commitMarkerAddition(*this, marker);
    return marker.id;
}

EditOutcomeWith<Uuid> requestAddMarker(TimelineModel& timeline, const Uuid& markerID, const std::string& name,
                                       const Rational& at, MarkerType markerType, TimelineMarker::Color color,
                                       const std::string& notes) {
    assertOnMainExecutor();
    if (timeline.markerManager().indexOfMarker(markerID)) return RefusalReasons::alreadyExists("Marker", markerID);
    commitMarkerAddition(timeline, TimelineMarker(markerID, name, at, std::nullopt, markerType, color, notes));
    return markerID;
}

EditOutcome TimelineModel::requestRemoveMarker(const Uuid& id) {
    assertOnMainExecutor();
    const auto index = markerManager_.indexOfMarker(id);
    if (!index) return RefusalReasons::markerNotFound(id);
    // The marker as it is now, renames and other in-place updates included.
    const TimelineMarker kept = markerManager_.markers()[*index];

    const auto weak = weak_from_this();
    StepPair steps;
    steps.add(
        modelStep(weak, [id](TimelineModel& model) { return model.markerManager().removeMarker(id).has_value(); }),
        modelStep(weak, [kept, index = *index](TimelineModel& model) {
            model.markerManager().insertMarker(kept, index);
            return true;
        }));
    return commitEdit(std::move(steps.redo), std::move(steps.undo), "Remove Marker");
}

}  // namespace TimelineKit
