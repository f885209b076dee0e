/*
 * Answers lookups on a timeline and keeps its total duration current. Single clips come from the
 * store by ID, while clips by track or time come from the index, which puts a track in order
 * before answering. Tracks are found by scanning the track lists, media before subtitles.
 */
#include "TimelineKit/TimelineModel.h"

#include "TimelineKit/MainThread.h"

namespace TimelineKit {

std::shared_ptr<ClipModel> TimelineModel::clip(const Uuid& by) const { return allClips_.find(by); }

std::vector<std::shared_ptr<ClipModel>> TimelineModel::clipsOnTrack(const Uuid& trackID) const {
    return clipIndex_.clipsOnTrack(trackID);
}

std::vector<std::shared_ptr<ClipModel>> TimelineModel::clipsOverlapping(const Uuid& trackID, const Rational& from,
                                                                        const Rational& to) const {
    return clipIndex_.clipsOverlapping(trackID, from, to);
}

std::shared_ptr<ClipModel> TimelineModel::clipAt(const Rational& time, const Uuid& trackID) const {
    return clipIndex_.clipAt(time, trackID);
}

const TrackModel* TimelineModel::findTrack(const Uuid& trackID) const {
    if (const auto* track = findMediaTrack(trackID)) return track;
    for (const auto& track : subtitleTracks_)
        if (track->id() == trackID) return track.get();
    return nullptr;
}

const MixerTrackModel* TimelineModel::findMediaTrack(const Uuid& trackID) const {
    const MixerTrackModel* found = nullptr;
    // The callback cannot end the walk, so the guard on `found` keeps the first match.
    forEachMediaTrack([&](const auto& track) {
        if (!found && track->id() == trackID) found = track.get();
    });
    return found;
}

void TimelineModel::recalculateDuration() {
    assertOnMainExecutor();
    // The index mirrors the store and keeps the ends sorted, so this reads one value.
    Rational latest = Rational::zero();
    // With no valid end the duration stays zero; ends of 4 and 9 give 9.
    if (const auto end = clipIndex_.latestEnd(); end && latest < *end) latest = *end;
    // Emits only on a real change, so repeated calls stay silent.
    if (storeReportingChange(duration_, latest)) changed_.emit(Property::duration);
}

}  // namespace TimelineKit
