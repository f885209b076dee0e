#include "TimelineKit/SequenceLoadEdit.h"

#include "TimelineKit/LiveClipRecord.h"
#include "TimelineKit/MainThread.h"
#include "TimelineKit/ModelStep.h"

namespace TimelineKit {

namespace {

/// The video and audio tracks, the clips and the markers of one side of the edit, built once: redo and
/// undo put the same objects back, so clips keep their identity through undo and redo.
struct TracksAndClips {
    TimelineModel::VideoTracks video;
    TimelineModel::AudioTracks audio;
    std::vector<std::shared_ptr<ClipModel>> clips;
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
        for (const auto& clip : record.clips) state.clips.push_back(liveClip(clip, record.id));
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
    for (const auto& clip : state.clips) timeline.storeClip(clip);
    timeline.markerManager().replaceMarkers(state.markers);
    timeline.recalculateDuration();
}

}  // namespace

void requestLoadSequence(TimelineModel& timeline, const ProjectModel::Sequence& from, std::string description) {
    assertOnMainExecutor();
    auto before = std::make_shared<TracksAndClips>(
        TracksAndClips{timeline.videoTracks(), timeline.audioTracks(), {}, timeline.markerManager().markers()});
    before->clips.reserve(timeline.allClips().size());
    for (const auto& entry : timeline.allClips()) before->clips.push_back(entry.second);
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
