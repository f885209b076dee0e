/*
 * Edits the timeline's selection by building a whole new selection state and handing it to the
 * model. Replacing calls gather ids and go through one private helper, while adding and removing
 * copy the current state so that its other parts survive.
 */
#include "OrvantaAPI/Facades/SelectionAPI.h"

namespace OrvantaAPI {

std::vector<Platform::Core::Uuid> editableTrackIDs(const TimelineKit::TimelineModel& timeline) {
    std::vector<Platform::Core::Uuid> ids;
    ids.reserve(timeline.videoTracks().size() + timeline.audioTracks().size());
    timeline.forEachMediaTrack([&](const auto& track) { ids.push_back(track->id()); });
    return ids;
}

void SelectionAPI::selectOnly(IDSet clipIDs) {
    // Starts from a default state, which is what drops selected tracks and range.
    CoreMediaPlus::SelectionState selection;
    selection.selectedClipIDs = std::move(clipIDs);
    timeline_.setSelection(std::move(selection));
}

void SelectionAPI::select(const IDSet& clipIDs) { selectOnly(clipIDs); }

void SelectionAPI::addToSelection(const Platform::Core::Uuid& clipID) {
    auto selection = timeline_.selection();
    selection.selectedClipIDs.insert(clipID);
    timeline_.setSelection(std::move(selection));
}

void SelectionAPI::removeFromSelection(const Platform::Core::Uuid& clipID) {
    // An id that is not selected causes no write, so the model has nothing to announce.
    if (!isSelected(clipID)) return;
    auto selection = timeline_.selection();
    selection.selectedClipIDs.erase(clipID);
    timeline_.setSelection(std::move(selection));
}

void SelectionAPI::selectAll() {
    IDSet ids;
    for (const auto& trackID : editableTrackIDs(timeline_)) {
        for (const auto& clip : timeline_.clipsOnTrack(trackID)) ids.insert(clip->id());
    }
    selectOnly(std::move(ids));
}

void SelectionAPI::deselectAll() { timeline_.setSelection(CoreMediaPlus::SelectionState::empty()); }

void SelectionAPI::selectClipsInRange(const CoreMediaPlus::Rational& start, const CoreMediaPlus::Rational& end,
                                      const std::optional<Platform::Core::Uuid>& trackID) {
    const auto tracks = trackID ? std::vector<Platform::Core::Uuid>{*trackID} : editableTrackIDs(timeline_);
    IDSet ids;
    for (const auto& track : tracks) {
        for (const auto& clip : timeline_.clipsOnTrack(track)) {
            // For a range of 4 to 6, a clip from 2 to 4 is left out because its end is not after
            // 4; for 3 to 5 it is taken. `continue` rather than `break` means the clips need not
            // be in time order.
            if (clip->startTime() >= end) continue;
            if (clip->endTime() > start) ids.insert(clip->id());
        }
    }
    selectOnly(std::move(ids));
}

std::vector<std::shared_ptr<TimelineKit::ClipModel>> SelectionAPI::selectedClips() const {
    std::vector<std::shared_ptr<TimelineKit::ClipModel>> clips;
    for (const auto& id : selectedClipIDs()) {
        // The selection may still hold ids of deleted clips, so the result can be shorter than the
        // id set.
        if (auto clip = timeline_.clip(id)) clips.push_back(std::move(clip));
    }
    return clips;
}

}  // namespace OrvantaAPI
