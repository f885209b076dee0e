/*
 * Keeps the markers in one vector whose stored order defines their positions. Queries that return
 * markers scan it and hand out copies, so a result stays as it was when the list changes later.
 * Lookups by id take the first match. Mutators finish a write before they emit, so observers read
 * the new state, and a call that finds no marker emits nothing. To reverse a removal exactly, read
 * indexOfMarker before removeMarker and give that index to insertMarker later.
 */
#include "TimelineKit/MarkerManager.h"

#include "TimelineKit/TimeOrder.h"

#include <algorithm>

namespace TimelineKit {
namespace {

template <class Keep>
std::vector<TimelineMarker> filtered(const std::vector<TimelineMarker>& markers, Keep keep) {
    std::vector<TimelineMarker> result;
    std::copy_if(markers.begin(), markers.end(), std::back_inserter(result), keep);
    return result;
}

}  // namespace

std::vector<TimelineMarker> MarkerManager::sortedMarkers() const {
    auto sorted = markers_;
    // Only the copy is sorted: positions from indexOfMarker refer to the stored order, which must
    // not shift.
    std::stable_sort(sorted.begin(), sorted.end(), [](const TimelineMarker& a, const TimelineMarker& b) {
        return timeOrderedBefore(a.time, b.time);
    });
    return sorted;
}

std::vector<TimelineMarker> MarkerManager::timelineMarkers() const {
    return filtered(markers_, [](const TimelineMarker& m) { return !m.clipID.has_value(); });
}

std::vector<TimelineMarker> MarkerManager::markers(MarkerType ofType) const {
    return filtered(markers_, [ofType](const TimelineMarker& m) { return m.markerType == ofType; });
}

std::vector<TimelineMarker> MarkerManager::markers(const Uuid& forClip) const {
    // An empty clipID equals no id, so markers without a clip do not match.
    return filtered(markers_, [&forClip](const TimelineMarker& m) { return m.clipID == forClip; });
}

std::optional<TimelineMarker> MarkerManager::nextMarker(const Rational& after) const {
    const auto sorted = sortedMarkers();
    const auto found =
        std::find_if(sorted.begin(), sorted.end(), [&after](const TimelineMarker& m) { return after < m.time; });
    if (found == sorted.end()) return std::nullopt;
    return *found;
}

std::optional<TimelineMarker> MarkerManager::previousMarker(const Rational& before) const {
    const auto sorted = sortedMarkers();
    // Searching from the back finds the last stored of several markers at one time: with times 2,
    // 5, 5 and `before` 6 the second 5 is returned, and with `before` 5 the marker at 2.
    const auto found =
        std::find_if(sorted.rbegin(), sorted.rend(), [&before](const TimelineMarker& m) { return m.time < before; });
    if (found == sorted.rend()) return std::nullopt;
    return *found;
}

void MarkerManager::addMarker(TimelineMarker marker) {
    markers_.push_back(std::move(marker));
    changed_.emit(Property::markers);
}

std::optional<TimelineMarker> MarkerManager::removeMarker(const Uuid& id) {
    const auto found =
        std::find_if(markers_.begin(), markers_.end(), [&id](const TimelineMarker& m) { return m.id == id; });
    if (found == markers_.end()) return std::nullopt;
    // Moved out first, because erasing destroys the element that `found` points to.
    TimelineMarker removed = std::move(*found);
    markers_.erase(found);
    changed_.emit(Property::markers);
    return removed;
}

void MarkerManager::replaceMarkers(std::vector<TimelineMarker> markers) {
    markers_ = std::move(markers);
    changed_.emit(Property::markers);
}

void MarkerManager::insertMarker(TimelineMarker marker, std::size_t index) {
    // The clamp keeps the iterator within the list: index 5 with 3 markers inserts at 3, the end.
    markers_.insert(markers_.begin() + static_cast<std::ptrdiff_t>(std::min(index, markers_.size())),
                    std::move(marker));
    changed_.emit(Property::markers);
}

std::optional<std::size_t> MarkerManager::indexOfMarker(const Uuid& id) const {
    const auto found =
        std::find_if(markers_.begin(), markers_.end(), [&id](const TimelineMarker& m) { return m.id == id; });
    if (found == markers_.end()) return std::nullopt;
    return static_cast<std::size_t>(found - markers_.begin());
}

void MarkerManager::updateMarker(const Uuid& id, std::optional<std::string> name,
                                 std::optional<TimelineMarker::Color> color, std::optional<std::string> notes,
                                 std::optional<Rational> duration) {
    const auto found =
        std::find_if(markers_.begin(), markers_.end(), [&id](const TimelineMarker& m) { return m.id == id; });
    if (found == markers_.end()) return;
    // Re-find by index after each announcement: an observer may add or remove markers meanwhile.
    const auto index = static_cast<std::size_t>(found - markers_.begin());
    // Compares the id again before each write. If an observer has moved or removed the marker, so
    // that `index` holds another one or none, the remaining fields are not written.
    auto writeField = [&](auto&& assign) {
        if (index >= markers_.size() || markers_[index].id != id) return;
        assign(markers_[index]);
        changed_.emit(Property::markers);
    };
    if (name) writeField([&](TimelineMarker& m) { m.name = std::move(*name); });
    if (color) writeField([&](TimelineMarker& m) { m.color = *color; });
    if (notes) writeField([&](TimelineMarker& m) { m.notes = std::move(*notes); });
    if (duration)
        writeField([&](TimelineMarker& m) {
            // Both fields change within one write, so observers do not see a new duration under
            // the old type.
            m.duration = *duration;
            m.markerType = MarkerType::duration;
        });
}

}  // namespace TimelineKit
