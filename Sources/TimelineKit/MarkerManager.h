#pragma once
// MarkerManager: the markers of one timeline in stored (insertion) order, with their queries and the
// in-place update that the editing facade uses. Adding and removing with undo is done by the timeline's
// marker edits; markers are independent of clips (no clip edit touches them) and are not persisted with
// the sequence.
//
// Time order is exact `Rational` order; sorts are stable, so markers at one time keep their stored
// order. `nextMarker`/`previousMarker` compare strictly: a marker exactly at the given time is neither.
//
// Observation: `changed` announces `markers` on every addition and removal, and once per field an
// update writes. Main executor only.

#include "TimelineKit/TimelineMarker.h"

#include <optional>
#include <vector>

namespace TimelineKit {

class MarkerManager {
public:
    enum class Property { markers };

    MarkerManager() = default;
    MarkerManager(const MarkerManager&) = delete;
    MarkerManager& operator=(const MarkerManager&) = delete;

    const std::vector<TimelineMarker>& markers() const { return markers_; }
    /// All markers by time, stable; a new list on every call.
    std::vector<TimelineMarker> sortedMarkers() const;
    /// Markers without a clip, in stored order.
    std::vector<TimelineMarker> timelineMarkers() const;
    std::vector<TimelineMarker> markers(MarkerType ofType) const;
    /// Markers attached to the clip, in stored order.
    std::vector<TimelineMarker> markers(const Uuid& forClip) const;
    /// The first marker by time strictly after `after`.
    std::optional<TimelineMarker> nextMarker(const Rational& after) const;
    /// The last marker by time strictly before `before` (of markers at one time, the last stored).
    std::optional<TimelineMarker> previousMarker(const Rational& before) const;

    /// Appends the marker (a duplicate id is not checked).
    void addMarker(TimelineMarker marker);
    /// Removes and returns the first marker with the id; none, and no announcement, when there is none.
    std::optional<TimelineMarker> removeMarker(const Uuid& id);
    /// Replaces every marker by `markers`, in their order, with one announcement (a sequence loaded).
    void replaceMarkers(std::vector<TimelineMarker> markers);
    /// Inserts the marker at `index`, or appends it when the list is shorter (undo of a removal).
    void insertMarker(TimelineMarker marker, std::size_t index);
    /// The stored position of the first marker with the id.
    std::optional<std::size_t> indexOfMarker(const Uuid& id) const;
    /// Replaces the given fields of the first marker with the id, in the order name, colour, notes,
    /// duration; a given duration also makes the marker a `duration` marker. A duration cannot be cleared
    /// here, and time, clip and (otherwise) type cannot change. No undo is recorded.
    void updateMarker(const Uuid& id, std::optional<std::string> name, std::optional<TimelineMarker::Color> color,
                      std::optional<std::string> notes, std::optional<Rational> duration);

    Platform::Core::Signal<Property>& changed() const { return changed_; }

private:
    std::vector<TimelineMarker> markers_;
    mutable Platform::Core::Signal<Property> changed_;
};

}  // namespace TimelineKit
