#pragma once
// SnapAPI: snapping for drags on the timeline — the on/off switch, the threshold, and where a dragged
// time snaps to. A thin layer over the timeline's SnapModel that keeps its points current: the points
// are the start and end of every clip on the video and audio tracks, every marker time and the
// playhead. They are rebuilt when something could have moved them (a timeline property, an undo step
// recorded, undone or redone, a marker change) the next time `snap` is asked, and when the playhead
// has moved since the last rebuild, so an edit never leaves a drag snapping to stale edges and a long
// series of edits costs one rebuild. Nothing here is undoable or persisted. Main executor only.

#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/ScopedConnection.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"

#include <optional>
#include <span>

namespace OrvantaAPI {

class SnapAPI {
public:
    /// `transport` (optional) gives the playhead; without one the playhead is no snap point.
    explicit SnapAPI(TimelineKit::TimelineModel& timeline, const ViewerKit::TransportController* transport = nullptr);
    SnapAPI(const SnapAPI&) = delete;
    SnapAPI& operator=(const SnapAPI&) = delete;

    void setEnabled(bool enabled) { timeline_.snapModel().setEnabled(enabled); }
    bool isEnabled() const { return timeline_.snapModel().isEnabled(); }
    void setThreshold(const CoreMediaPlus::Rational& threshold) { timeline_.snapModel().setSnapThreshold(threshold); }
    const CoreMediaPlus::Rational& threshold() const { return timeline_.snapModel().snapThreshold(); }

    /// The nearest snap point strictly closer than the threshold, else `time` (also with snapping off).
    /// Rebuilds the points first when they may be stale.
    CoreMediaPlus::Rational snap(const CoreMediaPlus::Rational& time);
    /// Where a dragged edge at `time` snaps to: the nearest snap point strictly closer than `within`, not
    /// counting one use of each time in `ignoring` (the dragged clip's own edges: an edge it shares with a
    /// neighbour stays a point through the neighbour's use). None when snapping is off or nothing is that near.
    std::optional<CoreMediaPlus::Rational> snapTarget(const CoreMediaPlus::Rational& time,
                                                      const CoreMediaPlus::Rational& within,
                                                      std::span<const CoreMediaPlus::Rational> ignoring);
    /// Replaces the snap points by the clip edges (video then audio tracks), the marker times and the playhead.
    void rebuildSnapPoints();

private:
    TimelineKit::TimelineModel& timeline_;
    const ViewerKit::TransportController* transport_;
    bool stale_ = true;
    std::optional<CoreMediaPlus::Rational> playheadAtRebuild_;
    Platform::Core::ScopedConnection timelineChanges_;
    Platform::Core::ScopedConnection undoChanges_;
    Platform::Core::ScopedConnection markerChanges_;
};

}  // namespace OrvantaAPI
