/*
 * Answers where a dragged time lands on the timeline, using the points held in the timeline's snap
 * model. Change signals merely set a stale flag; the next query checks that flag, and the playhead
 * recorded at the last rebuild against the present one, and rebuilds first if needed. Both queries
 * share this path: one leaves the choice to the model and its threshold, the other walks the
 * points itself with the caller's limit and a list of edges to discount.
 */
#include "OrvantaAPI/Facades/SnapAPI.h"

#include "OrvantaAPI/Facades/SelectionAPI.h"

#include <algorithm>
#include <vector>

namespace OrvantaAPI {

SnapAPI::SnapAPI(TimelineKit::TimelineModel& timeline, const ViewerKit::TransportController* transport)
    : timeline_(timeline), transport_(transport) {
    // Every edit, undo and redo of the timeline changes its undo history; loading a sequence and the
    // store primitives announce timeline properties; markers announce on their manager.
    timelineChanges_ = timeline_.changed().connect([this](TimelineKit::TimelineModel::Property property) {
        // A selection change moves no clip, marker or playhead, so the points stay valid and no
        // rebuild is spent on it.
        if (property != TimelineKit::TimelineModel::Property::selection) stale_ = true;
    });
    undoChanges_ = timeline_.undoManager().history().connect([this](auto) { stale_ = true; });
    markerChanges_ = timeline_.markerManager().changed().connect([this](auto) { stale_ = true; });
}

CoreMediaPlus::Rational SnapAPI::snap(const CoreMediaPlus::Rational& time) {
    if (!isEnabled()) return time;
    const bool playheadMoved = transport_ && playheadAtRebuild_ != transport_->currentTime();
    if (stale_ || playheadMoved) rebuildSnapPoints();
    return timeline_.snapModel().snap(time);
}

std::optional<CoreMediaPlus::Rational> SnapAPI::snapTarget(const CoreMediaPlus::Rational& time,
                                                           const CoreMediaPlus::Rational& within,
                                                           std::span<const CoreMediaPlus::Rational> ignoring) {
    using CoreMediaPlus::Rational;
    if (!isEnabled() || !time.isValid() || !within.isValid()) return std::nullopt;
    const bool playheadMoved = transport_ && playheadAtRebuild_ != transport_->currentTime();
    if (stale_ || playheadMoved) rebuildSnapPoints();
    const auto& points = timeline_.snapModel().points();
    const auto uses = [&](const auto& point) {
        // The second value counts a point's uses. With clips at 0 to 5 and 5 to 9, ignoring the
        // first clip's 0 and 5 leaves time 0 with no use and time 5 with one, so 5 still attracts.
        return point.second - std::count(ignoring.begin(), ignoring.end(), point.first);
    };
    // Outward from `time` on each side, to the first point that still counts; the earlier side wins ties.
    std::optional<Rational> best;
    Rational bestDistance = within;
    const auto consider = [&](const Rational& point) {
        const Rational distance = (point - time).abs();
        // The strict comparison settles ties. For time 10, limit 3 and points 8 and 12, the walk
        // to the left takes 8 at distance 2, and 12 then fails because 2 is not below 2.
        if (!distance.isValid() || !(distance < bestDistance)) return false;
        bestDistance = distance;
        best = point;
        return true;
    };
    const auto after = points.lower_bound(time);
    for (auto it = after; it != points.begin();) {
        --it;
        // The points are sorted by time, so once one is out of reach the rest on this side are
        // too.
        if ((it->first - time).abs() >= within) break;
        if (uses(*it) > 0 && consider(it->first)) break;
    }
    for (auto it = after; it != points.end(); ++it) {
        if ((it->first - time).abs() >= within) break;
        if (uses(*it) > 0) {
            consider(it->first);
            break;
        }
    }
    return best;
}

void SnapAPI::rebuildSnapPoints() {
    std::vector<TimelineKit::SnapModel::ClipEdge> edges;
    for (const auto& trackID : editableTrackIDs(timeline_)) {
        for (const auto& clip : timeline_.clipsOnTrack(trackID)) edges.push_back({clip->startTime(), clip->endTime()});
    }
    auto& model = timeline_.snapModel();
    // This must come before the markers and playhead are added, because it replaces the whole set
    // of points.
    model.rebuild(edges);
    for (const auto& marker : timeline_.markerManager().markers()) model.addPoint(marker.time);
    playheadAtRebuild_.reset();
    if (transport_) {
        playheadAtRebuild_ = transport_->currentTime();
        model.addPoint(*playheadAtRebuild_);
    }
    // Cleared last, so a rebuild that throws part way leaves the points marked stale and the next
    // query tries again.
    stale_ = false;
}

}  // namespace OrvantaAPI
