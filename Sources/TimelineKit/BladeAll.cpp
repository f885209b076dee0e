// Blade all: one cut at the same time through every video and audio track.
//
//   V1 [  A  |  ]        ->  V1 [  A  ][A']
//   V2 [ B ][  C|  ]     ->  V2 [ B ][ C ][C']       (a clip that starts or ends at | is not cut)
//   A1 [      D |   ]    ->  A1 [      D ][D']

#include "TimelineKit/MainThread.h"
#include "TimelineKit/TimelineModel.h"

#include <vector>

namespace TimelineKit {

// Each cut is a split request of its own (its own undo step and event), so undoing a blade all takes
// one undo per track cut, the last track's first; the history's limit counts them as one command.
EditOutcome TimelineModel::requestBladeAll(const Rational& at) {
    assertOnMainExecutor();
    const TimelineUndoManager::CommandScope command(undoManager_);
    // Taken once, before any cut: the splits cannot change the track lists, but a subscriber of their
    // events could.
    std::vector<Uuid> trackIDs;
    trackIDs.reserve(videoTracks_.size() + audioTracks_.size());
    forEachMediaTrack([&](const auto& track) { trackIDs.push_back(track->id()); });

    bool didSplit = false;
    EditOutcome lastRefusal;
    for (const auto& trackID : trackIDs) {
        const auto covering = clipAt(at, trackID);
        // A clip that starts at `at` is not cut there: nothing to refuse.
        if (!covering || !(covering->startTime() < at)) continue;
        if (auto outcome = requestClipSplit(covering->id(), at)) didSplit = true;
        else lastRefusal = std::move(outcome);
    }
    if (didSplit) return {};
    // A refused cut says more than that nothing lies across the time.
    if (!lastRefusal) return lastRefusal;
    return EditOutcome::notPossible("No clip lies across " + timecodeOf(at) + " to cut");
}

}  // namespace TimelineKit
