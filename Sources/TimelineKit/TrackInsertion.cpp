// Inserting and removing video and audio tracks. Subtitle tracks have edits of their own and are
// refused here.

#include "TimelineKit/EditSteps.h"
#include "TimelineKit/EditsUnderGivenIDs.h"
#include "TimelineKit/MainThread.h"
#include "TimelineKit/RefusalReasons.h"
#include "TimelineKit/TimelineModel.h"

#include <algorithm>

namespace TimelineKit {
namespace {

using CoreMediaPlus::TrackType;

/// The index where a track asked for at `at` goes: clamped to [0, count], a negative index counting as 0.
std::size_t clampedIndex(std::int64_t at, std::size_t count) {
    // Tested before the cast: a negative value turned into an unsigned size would be huge, and the
    // minimum would then append the track instead of putting it first. With three tracks, -2 gives
    // 0, 1 stays 1, and 9 gives 3, the end.
    if (at <= 0) return 0;
    return std::min(static_cast<std::size_t>(at), count);
}

// Works on its own copy of the list, so the model's list stays as it was until the caller hands
// the finished one to a setter.
template <class Tracks>
Tracks withTrackInserted(Tracks tracks, typename Tracks::value_type track, std::int64_t at) {
    tracks.insert(tracks.begin() + static_cast<std::ptrdiff_t>(clampedIndex(at, tracks.size())), std::move(track));
    return tracks;
}

// An id that is not in the list leaves it unchanged, with no error reported.
template <class Tracks>
Tracks withoutTrack(Tracks tracks, const Uuid& trackID) {
    std::erase_if(tracks, [&trackID](const auto& track) { return track->id() == trackID; });
    return tracks;
}

/// A removed track as undo builds it again: the same id, name and settings, as a new object.
struct RemovedTrack {
    TrackType type;
    // The position before removal, so undo can insert at the same number: removing the second of
    // three tracks records 1.
    std::int64_t index;
    Uuid id;
    std::string name;
    bool isMuted, isLocked, isSolo;
    double volume, pan;
    bool isSoundMuted = false;
};

/// The track's place and settings, to build it again on undo.
template <class Tracks>
std::optional<RemovedTrack> removedTrackIn(const Tracks& tracks, const Uuid& trackID) {
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const auto& track = *tracks[i];
        if (track.id() != trackID) continue;
        RemovedTrack found{track.type(),    static_cast<std::int64_t>(i),
                           track.id(),      track.name(),
                           track.isMuted(), track.isLocked(),
                           track.isSolo(),  track.volume(),
                           track.pan()};
        // The getter is read only for track types that have one; for the others the field keeps
        // its default of false.
        if constexpr (requires { track.isSoundMuted(); }) found.isSoundMuted = track.isSoundMuted();
        return found;
    }
    return std::nullopt;
}

// Covers just the settings shared by mixer tracks; undo sets a video track's sound mute
// separately. Undo calls this before the new track enters the model's list.
void restoreSettings(MixerTrackModel& restored, const RemovedTrack& track) {
    restored.setMuted(track.isMuted);
    restored.setLocked(track.isLocked);
    restored.setSolo(track.isSolo);
    restored.setVolume(track.volume);
    restored.setPan(track.pan);
}

}  // namespace

// Builds a new track object on each run, so a redo brings back the same id and name but not the
// same object. For a subtitle track it returns false and changes nothing.
bool TimelineModel::performTrackInsert(const Uuid& id, const std::string& name, TrackType type, std::int64_t at) {
    assertOnMainExecutor();
    switch (type) {
    case TrackType::video:
        setVideoTracks(withTrackInserted(videoTracks_, VideoTrackModel::create(id, name), at));
        return true;
    case TrackType::audio:
        setAudioTracks(withTrackInserted(audioTracks_, AudioTrackModel::create(id, name), at));
        return true;
    case TrackType::subtitle:
        break;
    }
    return false;
}

// Takes out the track alone and leaves its clips to the caller. The result is true even when no
// track has the id; false means the type was refused.
bool TimelineModel::performTrackRemove(const Uuid& trackID, TrackType type) {
    assertOnMainExecutor();
    switch (type) {
    case TrackType::video:
        setVideoTracks(withoutTrack(videoTracks_, trackID));
        return true;
    case TrackType::audio:
        setAudioTracks(withoutTrack(audioTracks_, trackID));
        return true;
    case TrackType::subtitle:
        break;
    }
    return false;
}

EditOutcomeWith<Uuid> TimelineModel::requestTrackInsert(std::int64_t at, TrackType type) {
    // The qualification is needed because inside the class the member of the same name hides the
    // free function.
    return TimelineKit::requestTrackInsert(*this, at, type, Uuid::random());
}

bool hasTrack(const TimelineModel& timeline, const Uuid& trackID) { return timeline.findTrack(trackID) != nullptr; }

EditOutcomeWith<Uuid> requestTrackInsert(TimelineModel& timeline, std::int64_t at, TrackType type,
                                         const Uuid& trackID) {
    assertOnMainExecutor();
    if (type == TrackType::subtitle)
        return EditOutcome::notPossible("A subtitle track is added as a subtitle track, not as a video or audio track");
    if (hasTrack(timeline, trackID)) return RefusalReasons::alreadyExists("Track", trackID);
    const bool video = type == TrackType::video;
    const auto count = video ? timeline.videoTracks().size() : timeline.audioTracks().size();
    // Numbers the track by the current count of its own type: with two video tracks the next is
    // "V3". After a removal a name can come up again, so the id is what tells tracks apart.
    const std::string name = (video ? "V" : "A") + std::to_string(count + 1);

    const auto weak = timeline.weak_from_this();
    StepPair steps;
    // Captures by copy, since the steps can run long after this call's arguments are gone. The id
    // and name are fixed here, so every redo inserts under the same ones and undo finds the track
    // by that id.
    steps.add(modelStep(weak, [=](TimelineModel& model) { return model.performTrackInsert(trackID, name, type, at); }),
              modelStep(weak, [=](TimelineModel& model) { return model.performTrackRemove(trackID, type); }));
    if (auto outcome = timeline.commitEdit(std::move(steps.redo), std::move(steps.undo), "Add Track"); !outcome)
        return outcome;
    // Sent only after the commit succeeded. It carries the index as asked for, which can differ
    // from the clamped one where the track landed.
    timeline.events().send({TimelineEvent::TrackAdded{trackID, type, at}});
    return trackID;
}

EditOutcome TimelineModel::requestTrackRemove(const Uuid& trackIDArgument) {
    assertOnMainExecutor();
    // A copy: callers may pass the track's own id, which dies with the track.
    const Uuid trackID = trackIDArgument;
    auto removed = removedTrackIn(videoTracks_, trackID);
    // Subtitle tracks are not searched, so the id of one is refused as a track not found.
    if (!removed) removed = removedTrackIn(audioTracks_, trackID);
    if (!removed) return RefusalReasons::trackNotFound(trackID);
    std::vector<ClipModel::Snapshot> clips;
    // The snapshots must be taken before the commit, because the redo step takes these clips out
    // of the model.
    for (const auto& clip : clipsOnTrack(trackID)) clips.push_back(clip->snapshot());

    const auto weak = weak_from_this();
    const TrackType type = removed->type;
    auto redo = modelStep(weak, [trackID, type](TimelineModel& model) {
        // Looks the clips up anew on each run and takes them out before their track, so none is
        // left naming a track that is gone.
        for (const auto& clip : model.clipsOnTrack(trackID)) model.takeClip(clip->id());
        return model.performTrackRemove(trackID, type);
    });
    auto undo = modelStep(weak, [track = *removed, clips = std::move(clips)](TimelineModel& model) {
        if (track.type == TrackType::video) {
            auto restored = VideoTrackModel::create(track.id, track.name);
            restoreSettings(*restored, track);
            restored->setSoundMuted(track.isSoundMuted);
            // The track goes in with its settings already applied, so whoever sees the new list
            // finds it complete.
            model.setVideoTracks(withTrackInserted(model.videoTracks(), std::move(restored), track.index));
        } else {
            auto restored = AudioTrackModel::create(track.id, track.name);
            restoreSettings(*restored, track);
            model.setAudioTracks(withTrackInserted(model.audioTracks(), std::move(restored), track.index));
        }
        // Clips come back last, because each is restored onto a track id that must be in the model
        // again by then.
        for (const auto& snapshot : clips) model.performClipRestore(snapshot, track.id);
        return true;
    });
    StepPair steps;
    steps.add(std::move(redo), std::move(undo));
    if (auto outcome = commitEdit(std::move(steps.redo), std::move(steps.undo), "Remove Track"); !outcome)
        return outcome;
    recalculateDuration();
    events_.send({TimelineEvent::TrackRemoved{trackID}});
    return {};
}

}  // namespace TimelineKit
