#include "TimelineKit/SequenceLoadEdit.h"

#include "TimelineKit/LiveClipRecord.h"
#include "TimelineKit/MainThread.h"
#include "TimelineKit/ModelStep.h"

namespace TimelineKit {

namespace {

/// The video and audio tracks, the clips and the markers of one side of the edit. The clips are kept as the
/// values they had (each with its track): redo and undo make them anew under the same ids, so what comes back is
/// the clip as it was then, whatever later edits did to an object of that id.
struct TracksAndClips {
    TimelineModel::VideoTracks video;
    TimelineModel::AudioTracks audio;
    std::vector<std::pair<ClipModel::Snapshot, Uuid>> clips;
    std::vector<TimelineMarker> markers;
};

TracksAndClips liveState(const ProjectModel::Sequence& from) {
    TracksAndClips state;
    for (const auto& marker : from.markers)
        state.markers.emplace_back(marker.id, marker.name, marker.time, std::nullopt, MarkerType::standard,
                                   marker.color, marker.notes);
    for (const auto& record : from.tracks) {
        if (record.trackType == CoreMediaPlus::TrackType::video) state.video.push_back(VideoTrackModel::create(record));
        else if (record.trackType == CoreMediaPlus::TrackType::audio)
            state.audio.push_back(AudioTrackModel::create(record));
        else continue;
        for (const auto& clip : record.clips)
            state.clips.emplace_back(liveClip(clip, record.id)->snapshot(), record.id);
    }
    return state;
}

void put(TimelineModel& timeline, const TracksAndClips& state) {
    std::vector<Uuid> present;
    present.reserve(timeline.allClips().size());
    for (const auto& entry : timeline.allClips()) present.push_back(entry.first);
    for (const auto& id : present) timeline.takeClip(id);
    timeline.setVideoTracks(state.video);
    timeline.setAudioTracks(state.audio);
    for (const auto& [clip, trackID] : state.clips) timeline.performClipRestore(clip, trackID);
    timeline.markerManager().replaceMarkers(state.markers);
    timeline.recalculateDuration();
}

}  // namespace

void requestLoadSequence(TimelineModel& timeline, const ProjectModel::Sequence& from, std::string description) {
    assertOnMainExecutor();
    auto before = std::make_shared<TracksAndClips>(
        TracksAndClips{timeline.videoTracks(), timeline.audioTracks(), {}, timeline.markerManager().markers()});
    before->clips.reserve(timeline.allClips().size());
    for (const auto& [id, clip] : timeline.allClips()) before->clips.emplace_back(clip->snapshot(), clip->trackID());
    auto after = std::make_shared<const TracksAndClips>(liveState(from));

    timeline.setSelection(CoreMediaPlus::SelectionState::empty());
    const auto step = [weak = timeline.weak_from_this()](std::shared_ptr<const TracksAndClips> state) {
        return modelStep(weak, [state](TimelineModel& live) {
            put(live, *state);
            return true;
        });
    };
    OperationChain redo, undo;
    appendOperation(redo, step(after));
    prependOperation(undo, step(before));
    timeline.commitEdit(std::move(redo), std::move(undo), std::move(description));
}

}  // namespace TimelineKit
