/*
 * Each edit pairs a forward with a backward step around an id the caller supplies and commits both
 * to the model as one edit. Since the steps capture the id, a redo after an undo uses it again
 * instead of drawing a new one. A taken id is refused before any step is built.
 */
#include "OrvantaAPI/Handlers/TimelineIdentityEdits.h"

#include <algorithm>

#include "TimelineKit/EditSteps.h"
#include "TimelineKit/ModelStep.h"

namespace OrvantaAPI {

using Platform::Core::Uuid;
using TimelineKit::TimelineModel;

bool timelineHasTrack(const TimelineModel& timeline, const Uuid& trackID) {
    // One generic lambda serves all three lists, so their element types need not match.
    const auto named = [&](const auto& track) { return track->id() == trackID; };
    return std::ranges::any_of(timeline.videoTracks(), named) || std::ranges::any_of(timeline.audioTracks(), named) ||
           std::ranges::any_of(timeline.subtitleTracks(), named);
}

bool insertTrackWithID(TimelineModel& timeline, const Uuid& trackID, std::int64_t at, CoreMediaPlus::TrackType type) {
    using CoreMediaPlus::TrackType;
    // The code below knows only video and not video: a subtitle track let through would be named
    // and counted as audio.
    if (type == TrackType::subtitle || timelineHasTrack(timeline, trackID)) return false;
    const bool video = type == TrackType::video;
    // Named like the model's own new tracks: "V<n>" or "A<n>", n being that kind's count + 1.
    const std::string name =
        (video ? "V" : "A") + std::to_string((video ? timeline.videoTracks().size() : timeline.audioTracks().size()) + 1);

    // Weak, so that a recorded step does not by itself keep the timeline alive.
    const auto weak = timeline.weak_from_this();
    TimelineKit::StepPair steps;
    // The captures are copies because the steps can run long after this call returns. The name is
    // fixed here too: with two video tracks it is "V3", and a redo repeats it whatever the count
    // is by then.
    steps.add(TimelineKit::modelStep(
                  weak, [=](TimelineModel& model) { return model.performTrackInsert(trackID, name, type, at); }),
              TimelineKit::modelStep(weak, [=](TimelineModel& model) { return model.performTrackRemove(trackID, type); }));
    if (!timeline.commitEdit(std::move(steps.redo), std::move(steps.undo), "Add Track")) return false;
    // Sent only once the commit has succeeded, and outside the steps, so running a step again does
    // not pass here.
    timeline.events().send({TimelineKit::TimelineEvent::TrackAdded{trackID, type, at}});
    return true;
}

bool addMarkerWithID(TimelineModel& timeline, const Uuid& markerID, const std::string& name,
                     const CoreMediaPlus::Rational& at, TimelineKit::MarkerType markerType,
                     TimelineKit::TimelineMarker::Color color, const std::string& notes) {
    if (timeline.markerManager().indexOfMarker(markerID)) return false;
    const TimelineKit::TimelineMarker marker(markerID, name, at, std::nullopt, markerType, color, notes);

    const auto weak = timeline.weak_from_this();
    TimelineKit::StepPair steps;
    steps.add(TimelineKit::modelStep(weak,
                                     [marker](TimelineModel& model) {
                                         model.markerManager().addMarker(marker);
                                         return true;
                                     }),
              TimelineKit::modelStep(weak, [markerID](TimelineModel& model) {
                  // Taking back a marker that is no longer there makes the step report false.
                  return model.markerManager().removeMarker(markerID).has_value();
              }));
    return timeline.commitEdit(std::move(steps.redo), std::move(steps.undo), "Add Marker");
}

}  // namespace OrvantaAPI
