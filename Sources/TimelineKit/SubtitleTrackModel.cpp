/*
 * Keeps a subtitle track's cues in one vector whose order is the stored order, and announces after
 * each change, so observers read the list as already changed. Lookups scan from the front, so with
 * duplicate ids or overlapping cues the first stored one wins. Removal and update leave the list
 * alone and announce nothing when the id is not found.
 */
#include "TimelineKit/SubtitleTrackModel.h"

#include "TimelineKit/TimeOrder.h"

#include <algorithm>

namespace TimelineKit {

std::shared_ptr<SubtitleTrackModel> SubtitleTrackModel::create(Uuid id, std::string name) {
    return std::make_shared<SubtitleTrackModel>(CreationToken{}, id, std::move(name));
}

SubtitleTrackModel::SubtitleTrackModel(CreationToken, Uuid id, std::string name)
    : TrackModel(CoreMediaPlus::TrackType::subtitle, id, std::move(name)) {}

std::vector<SubtitleCue> SubtitleTrackModel::sortedCues() const {
    auto sorted = cues_;
    // Compares with timeOrderedBefore rather than `<`, so cues with an invalid start time go last
    // instead of breaking the sort's ordering rules.
    std::stable_sort(sorted.begin(), sorted.end(), [](const SubtitleCue& a, const SubtitleCue& b) {
        return timeOrderedBefore(a.startTime, b.startTime);
    });
    return sorted;
}

std::optional<SubtitleCue> SubtitleTrackModel::cue(const Rational& at) const {
    // The end is exclusive: a cue from 2 s to 5 s is found at 2 s but not at 5 s, where a cue
    // starting at 5 s takes over.
    const auto found = std::find_if(cues_.begin(), cues_.end(),
                                    [&at](const SubtitleCue& c) { return c.startTime <= at && at < c.endTime; });
    if (found == cues_.end()) return std::nullopt;
    return *found;
}

void SubtitleTrackModel::addCue(SubtitleCue cue) {
    cues_.push_back(std::move(cue));
    announce(Property::cues);
}

void SubtitleTrackModel::insertCue(SubtitleCue cue, std::size_t index) {
    // Clamped because an iterator past end() is undefined: index 7 in a list of 3 inserts at 3,
    // the end.
    cues_.insert(cues_.begin() + static_cast<std::ptrdiff_t>(std::min(index, cues_.size())), std::move(cue));
    announce(Property::cues);
}

std::optional<std::size_t> SubtitleTrackModel::indexOfCue(const Uuid& id) const {
    const auto found = std::find_if(cues_.begin(), cues_.end(), [&id](const SubtitleCue& c) { return c.id == id; });
    if (found == cues_.end()) return std::nullopt;
    return static_cast<std::size_t>(found - cues_.begin());
}

std::optional<SubtitleCue> SubtitleTrackModel::removeCue(const Uuid& id) {
    const auto found = std::find_if(cues_.begin(), cues_.end(), [&id](const SubtitleCue& c) { return c.id == id; });
    if (found == cues_.end()) return std::nullopt;
    // Moved out before the erase, which destroys the element and invalidates `found`.
    SubtitleCue removed = std::move(*found);
    cues_.erase(found);
    announce(Property::cues);
    return removed;
}

void SubtitleTrackModel::updateCue(const Uuid& id, std::optional<std::string> text, std::optional<Rational> startTime,
                                   std::optional<Rational> endTime, std::optional<SubtitleStyle> style) {
    const auto found = std::find_if(cues_.begin(), cues_.end(), [&id](const SubtitleCue& c) { return c.id == id; });
    if (found == cues_.end()) return;
    // Each write is announced on its own; an observer may change the list meanwhile, so look the cue up
    // by index and id again before every write.
    const auto index = static_cast<std::size_t>(found - cues_.begin());
    // If an observer shifts the cue to another index or removes it, the remaining fields are
    // dropped. When both times are given, observers are called once with the new start and the old
    // end.
    auto writeField = [&](auto&& assign) {
        if (index >= cues_.size() || cues_[index].id != id) return;
        assign(cues_[index]);
        announce(Property::cues);
    };
    if (text) writeField([&](SubtitleCue& c) { c.text = std::move(*text); });
    if (startTime) writeField([&](SubtitleCue& c) { c.startTime = *startTime; });
    if (endTime) writeField([&](SubtitleCue& c) { c.endTime = *endTime; });
    if (style) writeField([&](SubtitleCue& c) { c.style = std::move(*style); });
}

}  // namespace TimelineKit
