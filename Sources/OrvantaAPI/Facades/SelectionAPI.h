#pragma once
// SelectionAPI: reads and replaces the timeline's clip selection. Writes go straight to the timeline
// model (no command, no undo, no timeline event); the model announces the selection property and the
// user interface redraws from it. Ids are not checked against the timeline: `selectedClips` skips ids
// whose clip is gone. Main executor only.

#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/Uuid.h"
#include "TimelineKit/ClipModel.h"
#include "TimelineKit/TimelineModel.h"

#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace OrvantaAPI {

class SelectionAPI {
public:
    using IDSet = std::unordered_set<Platform::Core::Uuid>;

    explicit SelectionAPI(TimelineKit::TimelineModel& timeline) : timeline_(timeline) {}
    SelectionAPI(const SelectionAPI&) = delete;
    SelectionAPI& operator=(const SelectionAPI&) = delete;

    /// Makes the ids the whole selection: no selected tracks, no range.
    void select(const IDSet& clipIDs);
    /// Adds (removes) one clip id, keeping the selected tracks and range.
    void addToSelection(const Platform::Core::Uuid& clipID);
    void removeFromSelection(const Platform::Core::Uuid& clipID);
    /// Selects every clip on a video or audio track (subtitle tracks hold cues, not clips).
    void selectAll();
    void deselectAll();
    /// Selects the clips whose span [start, end) overlaps [start, end) on the given track, or on every
    /// video and audio track; touching at an end does not count. Replaces the selection; the span is
    /// not stored as the selected range.
    void selectClipsInRange(const CoreMediaPlus::Rational& start, const CoreMediaPlus::Rational& end,
                            const std::optional<Platform::Core::Uuid>& trackID = std::nullopt);

    const IDSet& selectedClipIDs() const { return timeline_.selection().selectedClipIDs; }
    bool isSelected(const Platform::Core::Uuid& clipID) const { return selectedClipIDs().contains(clipID); }
    /// The clips of the selected ids that the timeline holds, in the id set's order.
    std::vector<std::shared_ptr<TimelineKit::ClipModel>> selectedClips() const;

private:
    void selectOnly(IDSet clipIDs);

    TimelineKit::TimelineModel& timeline_;
};

/// The ids of the timeline's video tracks, then its audio tracks, each in display order.
std::vector<Platform::Core::Uuid> editableTrackIDs(const TimelineKit::TimelineModel& timeline);

}  // namespace OrvantaAPI
