// Blade all: one cut at the same time through every video and audio track.

#include "TimelineKit/MainThread.h"
#include "TimelineKit/TimelineModel.h"

#include <vector>

namespace TimelineKit {

// Each cut is a split request of its own (its own undo step and event), so undoing a blade all takes
// one undo per track cut, the last track's first.
bool TimelineModel::requestBladeAll(const Rational& at) {
    assertOnMainExecutor();
    // Taken once, before any cut: the splits cannot change the track lists, but a subscriber of their
    // events could.
    std::vector<Uuid> trackIDs;
    trackIDs.reserve(videoTracks_.size() + audioTracks_.size());
    forEachMediaTrack([&](const auto& track) { trackIDs.push_back(track->id()); });

    bool didSplit = false;
    for (const auto& trackID : trackIDs) {
        const auto covering = clipAt(at, trackID);
        if (covering && requestClipSplit(covering->id(), at)) didSplit = true;
    }
    return didSplit;
}

}  // namespace TimelineKit
