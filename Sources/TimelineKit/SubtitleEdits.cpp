// Adding and removing subtitle tracks and cues with undo. Subtitle tracks hold no clips: these edits
// send no event and leave the duration alone.
//
// Every step looks its track up by id when it runs, never keeping a track object: undoing a track
// removal builds a new object, and the cue steps recorded before it must act on that one.

#include "TimelineKit/EditSteps.h"
#include "TimelineKit/MainThread.h"
#include "TimelineKit/RefusalReasons.h"
#include "TimelineKit/TimelineModel.h"

#include <algorithm>

namespace TimelineKit {
namespace {

std::shared_ptr<SubtitleTrackModel> subtitleTrack(TimelineModel& model, const Uuid& trackID) {
    const auto& tracks = model.subtitleTracks();
    const auto found =
        std::find_if(tracks.begin(), tracks.end(), [&trackID](const auto& t) { return t->id() == trackID; });
    return found == tracks.end() ? nullptr : *found;
}

/// A step that runs `edit(track)` on the subtitle track bearing the id when it runs; false when the
/// timeline or the track is gone.
template <class Edit>
UndoOperation subtitleTrackStep(const std::weak_ptr<TimelineModel>& model, const Uuid& trackID, Edit edit) {
    return modelStep(model, [trackID, edit = std::move(edit)](TimelineModel& live) {
        const auto track = subtitleTrack(live, trackID);
        return track != nullptr && edit(*track);
    });
}

/// What undoing a track removal builds again: the track's id, name, flags and cues, at its index.
struct RemovedSubtitleTrack {
    std::size_t index;
    Uuid id;
    std::string name;
    bool isMuted;
    bool isLocked;
    std::vector<SubtitleCue> cues;
};

}  // namespace

Uuid TimelineModel::requestAddSubtitleTrack(const std::string& name) {
    return *requestAddSubtitleTrack(name, Uuid::random());
}

EditOutcomeWith<Uuid> TimelineModel::requestAddSubtitleTrack(const std::string& name, const Uuid& trackID) {
    assertOnMainExecutor();
    if (subtitleTrack(*this, trackID)) return RefusalReasons::alreadyExists("Subtitle track", trackID);

    const auto weak = weak_from_this();
    StepPair steps;
    // Redo builds a fresh empty track: the state it restores is the one right after the addition, and a
    // kept object could hold cues that later (since undone) steps put on it.
    steps.add(modelStep(weak,
                        [trackID, name](TimelineModel& model) {
                            auto tracks = model.subtitleTracks();
                            tracks.push_back(SubtitleTrackModel::create(trackID, name));
                            model.setSubtitleTracks(std::move(tracks));
                            return true;
                        }),
              modelStep(weak, [trackID](TimelineModel& model) {
                  auto tracks = model.subtitleTracks();
                  std::erase_if(tracks, [&trackID](const auto& t) { return t->id() == trackID; });
                  model.setSubtitleTracks(std::move(tracks));
                  return true;
              }));
    commitEdit(std::move(steps.redo), std::move(steps.undo), "Add Subtitle Track");
    return trackID;
}

EditOutcome TimelineModel::requestRemoveSubtitleTrack(const Uuid& trackID) {
    assertOnMainExecutor();
    const auto found = std::find_if(subtitleTracks_.begin(), subtitleTracks_.end(),
                                    [&trackID](const auto& t) { return t->id() == trackID; });
    if (found == subtitleTracks_.end()) return RefusalReasons::subtitleTrackNotFound(trackID);
    const auto& track = **found;
    RemovedSubtitleTrack removed{static_cast<std::size_t>(found - subtitleTracks_.begin()),
                                 track.id(),
                                 track.name(),
                                 track.isMuted(),
                                 track.isLocked(),
                                 track.cues()};

    const auto weak = weak_from_this();
    StepPair steps;
    steps.add(modelStep(weak,
                        [trackID](TimelineModel& model) {
                            auto tracks = model.subtitleTracks();
                            std::erase_if(tracks, [&trackID](const auto& t) { return t->id() == trackID; });
                            model.setSubtitleTracks(std::move(tracks));
                            return true;
                        }),
              modelStep(weak, [removed = std::move(removed)](TimelineModel& model) {
                  auto restored = SubtitleTrackModel::create(removed.id, removed.name);
                  restored->setMuted(removed.isMuted);
                  restored->setLocked(removed.isLocked);
                  for (const auto& cue : removed.cues) restored->addCue(cue);
                  auto tracks = model.subtitleTracks();
                  tracks.insert(tracks.begin() + static_cast<std::ptrdiff_t>(std::min(removed.index, tracks.size())),
                                std::move(restored));
                  model.setSubtitleTracks(std::move(tracks));
                  return true;
              }));
    return commitEdit(std::move(steps.redo), std::move(steps.undo), "Remove Subtitle Track");
}

EditOutcomeWith<Uuid> TimelineModel::requestAddSubtitleCue(const Uuid& trackID, const std::string& text,
                                                           const Rational& startTime, const Rational& endTime,
                                                           const SubtitleStyle& style,
                                                           const std::optional<Uuid>& cueID) {
    assertOnMainExecutor();
    if (!subtitleTrack(*this, trackID)) return RefusalReasons::subtitleTrackNotFound(trackID);
    if (cueID && std::any_of(subtitleTracks_.begin(), subtitleTracks_.end(),
                             [&cueID](const auto& t) { return t->indexOfCue(*cueID).has_value(); }))
        return RefusalReasons::alreadyExists("Subtitle cue", *cueID);
    const SubtitleCue cue(cueID.value_or(Uuid::random()), text, startTime, endTime, style);
    const Uuid newCueID = cue.id;

    const auto weak = weak_from_this();
    StepPair steps;
    steps.add(subtitleTrackStep(weak, trackID,
                                [cue](SubtitleTrackModel& track) {
                                    track.addCue(cue);
                                    return true;
                                }),
              subtitleTrackStep(weak, trackID, [newCueID](SubtitleTrackModel& track) {
                  return track.removeCue(newCueID).has_value();
              }));
    if (auto outcome = commitEdit(std::move(steps.redo), std::move(steps.undo), "Add Subtitle"); !outcome)
        return outcome;
    return newCueID;
}

EditOutcome TimelineModel::requestRemoveSubtitleCue(const Uuid& trackID, const Uuid& cueID) {
    assertOnMainExecutor();
    const auto track = subtitleTrack(*this, trackID);
    if (!track) return RefusalReasons::subtitleTrackNotFound(trackID);
    const auto index = track->indexOfCue(cueID);
    if (!index) return RefusalReasons::cueNotFound(cueID);
    const SubtitleCue kept = track->cues()[*index];

    const auto weak = weak_from_this();
    StepPair steps;
    steps.add(
        subtitleTrackStep(weak, trackID, [cueID](SubtitleTrackModel& t) { return t.removeCue(cueID).has_value(); }),
        subtitleTrackStep(weak, trackID, [kept, index = *index](SubtitleTrackModel& t) {
            t.insertCue(kept, index);
            return true;
        }));
    return commitEdit(std::move(steps.redo), std::move(steps.undo), "Remove Subtitle");
}

}  // namespace TimelineKit
