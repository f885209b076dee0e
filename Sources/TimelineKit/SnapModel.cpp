#include "TimelineKit/SnapModel.h"

#include <optional>

namespace TimelineKit {

void SnapModel::setSnapThreshold(Rational value) {
    if (storeReportingChange(snapThreshold_, value)) changed_.emit(Property::snapThreshold);
}

void SnapModel::setEnabled(bool value) {
    if (storeReportingChange(isEnabled_, value)) changed_.emit(Property::isEnabled);
}

void SnapModel::addPoint(const Rational& time) {
    ++points_[time];
    changed_.emit(Property::points);
}

void SnapModel::removePoint(const Rational& time) {
    const auto point = points_.find(time);
    if (point == points_.end()) return;
    if (point->second < 2) points_.erase(point);
    else --point->second;
    changed_.emit(Property::points);
}

void SnapModel::rebuild(const std::vector<ClipEdge>& clipEdges) {
    points_.clear();
    changed_.emit(Property::points);
    for (const auto& edge : clipEdges) {
        addPoint(edge.start);
        addPoint(edge.end);
    }
}

Rational SnapModel::snap(const Rational& time) const {
    if (!isEnabled_ || !time.isValid()) return time;
    // Only the neighbours on either side of `time` can be nearest. The invalid distance (an invalid
    // point, or a difference outside the Rational range) compares below nothing, so it never snaps.
    Rational best = snapThreshold_;
    std::optional<Rational> candidate;
    auto consider = [&](const Rational& point) {
        const Rational distance = (point - time).abs();
        if (distance < best) {
            best = distance;
            candidate = point;
        }
    };
    const auto atOrAfter = points_.lower_bound(time);
    if (atOrAfter != points_.begin()) consider(std::prev(atOrAfter)->first);  // the earlier side wins ties
    if (atOrAfter != points_.end()) consider(atOrAfter->first);
    return candidate.value_or(time);
}

}  // namespace TimelineKit
