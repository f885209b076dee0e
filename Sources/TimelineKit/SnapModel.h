#pragma once
// SnapModel: the snap points of a timeline (clip starts and ends, handed in by the caller), the snapping
// distance and an on/off switch, answering where a dragged time snaps to.
//
// Points are a multiset of times: each time with the number of times it was added, so an edge shared
// by two clips survives the removal of one of them. `snap` returns the nearest point whose distance is
// strictly below `snapThreshold`; of two points equally near on either side, the earlier one. Counts
// play no part in snapping. Nothing here is persisted, undone or published as an event.
//
// Observation: `changed` announces `points` on every change of the point set, `snapThreshold` and
// `isEnabled` only when their value changes. Main executor only.

#include "TimelineKit/CommonTypes.h"
#include "TimelineKit/TimeOrder.h"

#include <cstdint>
#include <map>
#include <vector>

namespace TimelineKit {

class SnapModel {
public:
    enum class Property { points, snapThreshold, isEnabled };
    struct ClipEdge {
        Rational start;
        Rational end;
    };
    using Points = std::map<Rational, std::int64_t, TimeOrder>;

    SnapModel() = default;
    SnapModel(const SnapModel&) = delete;
    SnapModel& operator=(const SnapModel&) = delete;

    /// Each point time with its use count (at least 1), in time order.
    const Points& points() const { return points_; }
    const Rational& snapThreshold() const { return snapThreshold_; }
    bool isEnabled() const { return isEnabled_; }
    void setSnapThreshold(Rational value);
    void setEnabled(bool value);

    /// Adds one use of the time.
    void addPoint(const Rational& time);
    /// Removes one use of the time; the time goes when its last use does. Nothing for a time that is no point.
    void removePoint(const Rational& time);
    /// Replaces every point by the starts and ends given (a start, then its end, per edge).
    void rebuild(const std::vector<ClipEdge>& clipEdges);
    /// The nearest point strictly closer than the threshold, or `time` itself (also when snapping is off).
    Rational snap(const Rational& time) const;

    Platform::Core::Signal<Property>& changed() const { return changed_; }

private:
    Points points_;
    Rational snapThreshold_{1, 10};
    bool isEnabled_ = true;
    mutable Platform::Core::Signal<Property> changed_;
};

}  // namespace TimelineKit
