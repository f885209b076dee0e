#include "TimelineKit/TrackClipIndex.h"

#include "TimelineKit/TimeOrder.h"

#include <algorithm>
#include <atomic>
#include <iterator>

namespace TimelineKit {
namespace {

bool clipOrderedBefore(const std::shared_ptr<ClipModel>& a, const std::shared_ptr<ClipModel>& b) {
    if (timeOrderedBefore(a->startTime(), b->startTime())) return true;
    if (timeOrderedBefore(b->startTime(), a->startTime())) return false;
    return a->id() < b->id();
}

using Clips = std::vector<std::shared_ptr<ClipModel>>;

/// Sorts clips by (start, id). A move or an insert leaves a few clips out of place among clips in order
/// (where a plain sort of nearly sorted clips costs the most): those are taken out, sorted and merged back
/// in one pass. Clips mostly out of order get a plain sort.
void restoreOrder(Clips& clips) {
    Clips kept, strays;
    kept.reserve(clips.size());
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const bool belowKept = !kept.empty() && clipOrderedBefore(clips[i], kept.back());
        // Above its successor while the successor fits after the kept ones: this one is out of place.
        const bool aboveNext = i + 1 < clips.size() && clipOrderedBefore(clips[i + 1], clips[i]) &&
                               (kept.empty() || !clipOrderedBefore(clips[i + 1], kept.back()));
        (belowKept || aboveNext ? strays : kept).push_back(std::move(clips[i]));
    }
    clips.clear();
    if (strays.size() > kept.size() / 8 + 8) {
        std::move(kept.begin(), kept.end(), std::back_inserter(clips));
        std::move(strays.begin(), strays.end(), std::back_inserter(clips));
        std::sort(clips.begin(), clips.end(), clipOrderedBefore);
        return;
    }
    std::sort(strays.begin(), strays.end(), clipOrderedBefore);
    std::merge(std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()),
               std::make_move_iterator(strays.begin()), std::make_move_iterator(strays.end()),
               std::back_inserter(clips), clipOrderedBefore);
}

void keepLater(std::optional<Rational>& latest, const Rational& end) {
    if (end.isValid() && (!latest || *latest < end)) latest = end;
}

}  // namespace

void TrackClipIndex::appendRunningEnd(Track& track, const ClipModel& clip) {
    const Rational end = clip.endTime();
    if (track.endKnown) keepLater(track.latestValidEnd, end);
    const Rational effectiveEnd = end.isValid() ? end : clip.startTime();
    const bool later = track.latestEndSoFar.empty() || track.latestEndSoFar.back() < effectiveEnd;
    track.starts.push_back(clip.startTime());
    track.latestEndSoFar.push_back(later ? effectiveEnd : track.latestEndSoFar.back());
}

TrackClipIndex::~TrackClipIndex() { clear(); }

void TrackClipIndex::clear() {
    // Clips may outlive the timeline (held by views or records): they must not report to a dead index.
    for (const auto& [trackID, track] : tracks_) {
        for (const auto& clip : track.clips) {
            if (clip->storeObserver() == this) clip->setStoreObserver(nullptr);
        }
    }
    tracks_.clear();
}

void TrackClipIndex::add(const std::shared_ptr<ClipModel>& clip) {
    // Adding a clip twice files it once. (A clip that another store holds too reports to this one only.)
    remove(*clip);
    clip->setStoreObserver(this);
    file(clip, clip->trackID());
}

void TrackClipIndex::remove(ClipModel& clip) {
    if (clip.storeObserver() != this) return;
    // Every change of the track was reported at once, so the clip is filed under the track it names.
    unfile(clip, clip.trackID());
    clip.setStoreObserver(nullptr);
}

std::optional<Rational> TrackClipIndex::latestEnd() const {
    std::optional<Rational> latest;
    for (auto& [trackID, track] : tracks_) {
        const auto& end = latestValidEnd(track);
        if (end && (!latest || *latest < *end)) latest = end;
    }
    return latest;
}

const std::optional<Rational>& TrackClipIndex::latestValidEnd(Track& track) {
    // The pass that finds it also makes the searches: the next query finds the track in order.
    if (!track.endKnown) putInOrder(track);
    return track.latestValidEnd;
}

void TrackClipIndex::putInOrder(Track& track) {
    // Most writes (a trim, a removal, a ripple, an undone split) leave the order as it was: one pass then.
    if (!refreshSearches(track)) {
        restoreOrder(track.clips);
        refreshSearches(track);
    }
    track.ordered = true;
}

bool TrackClipIndex::refreshSearches(Track& track) {
    track.starts.clear();
    track.latestEndSoFar.clear();
    track.latestValidEnd.reset();
    track.endKnown = true;
    const std::shared_ptr<ClipModel>* previous = nullptr;
    for (const auto& clip : track.clips) {
        if (previous && clipOrderedBefore(clip, *previous)) {
            track.endKnown = false;
            return false;
        }
        previous = &clip;
        // The invalid starts come last; they contain no time and have no valid end.
        if (clip->startTime().isValid()) appendRunningEnd(track, *clip);
    }
    return true;
}

namespace {
std::atomic<std::uint64_t> revisionsGiven{0};
}

std::uint64_t TrackClipIndex::latestRevision() { return revisionsGiven.load(std::memory_order_relaxed); }

void TrackClipIndex::touch(Track& track, const Uuid& clipID) {
    track.revision = revisionsGiven.fetch_add(1, std::memory_order_relaxed) + 1;
    // A ripple touches thousands of clips: the older half goes at once, not one entry per change.
    if (track.changes.size() >= changesKept) {
        const auto half = track.changes.begin() + static_cast<std::ptrdiff_t>(changesKept / 2);
        track.forgottenUpTo = std::prev(half)->first;
        track.changes.erase(track.changes.begin(), half);
    }
    track.changes.emplace_back(track.revision, clipID);
}

void TrackClipIndex::file(const std::shared_ptr<ClipModel>& clip, const Uuid& trackID) {
    Track& track = tracks_[trackID];
    touch(track, clip->id());
    // A clip that sorts after every other one (a track built from its start, an append) keeps the order.
    const bool sortsLast = track.ordered && (track.clips.empty() || clipOrderedBefore(track.clips.back(), clip));
    if (sortsLast && clip->startTime().isValid()) appendRunningEnd(track, *clip);  // keeps the latest end too
    else if (track.endKnown) keepLater(track.latestValidEnd, clip->endTime());
    if (!sortsLast) track.ordered = false;
    track.clips.push_back(clip);
}

std::shared_ptr<ClipModel> TrackClipIndex::unfile(const ClipModel& clip, const Uuid& trackID) {
    const auto track = tracks_.find(trackID);
    if (track == tracks_.end()) return nullptr;
    auto& clips = track->second.clips;
    const auto found = std::find_if(clips.begin(), clips.end(), [&clip](const auto& c) { return c.get() == &clip; });
    if (found == clips.end()) return nullptr;
    std::shared_ptr<ClipModel> removed = std::move(*found);
    clips.erase(found);  // the others keep their order, but the running latest ends no longer fit
    if (clips.empty()) {
        tracks_.erase(track);
        return removed;
    }
    track->second.ordered = false;
    touch(track->second, clip.id());
    // Only a clip that ended at the latest end can take it away.
    const Rational end = removed->endTime();
    if (end.isValid() && !(end < track->second.latestValidEnd.value_or(end))) track->second.endKnown = false;
    return removed;
}

void TrackClipIndex::clipChanged(ClipModel& clip, ClipModel::Property property, const Uuid& previousTrackID) {
    switch (property) {
    case ClipModel::Property::trackID:
        if (auto shared = unfile(clip, previousTrackID)) file(shared, clip.trackID());
        break;
    case ClipModel::Property::startTime:
    case ClipModel::Property::sourceIn:
    case ClipModel::Property::sourceOut:
        if (const auto track = tracks_.find(clip.trackID()); track != tracks_.end()) {
            track->second.ordered = false;
            track->second.endKnown = false;
            touch(track->second, clip.id());
        }
        break;
    default:
        if (const auto track = tracks_.find(clip.trackID()); track != tracks_.end()) touch(track->second, clip.id());
        break;
    }
    announceWrite();
}

void TrackClipIndex::announceWrite() {
    if (batchDepth_ > 0) writtenInBatch_ = true;
    else if (writeListener_) writeListener_();
}

TrackClipIndex::WriteBatch::~WriteBatch() {
    if (--index_.batchDepth_ > 0 || !index_.writtenInBatch_) return;
    index_.writtenInBatch_ = false;
    if (index_.writeListener_) index_.writeListener_();
}

std::uint64_t TrackClipIndex::revision(const Uuid& trackID) const {
    const auto found = tracks_.find(trackID);
    return found == tracks_.end() ? 0 : found->second.revision;
}

const TrackClipIndex::Track* TrackClipIndex::orderedTrack(const Uuid& trackID) const {
    const auto found = tracks_.find(trackID);
    if (found == tracks_.end()) return nullptr;
    Track& track = found->second;
    if (!track.ordered) putInOrder(track);
    return &track;
}

std::vector<std::shared_ptr<ClipModel>> TrackClipIndex::clipsOnTrack(const Uuid& trackID) const {
    const auto clips = clipsOnTrackInPlace(trackID);
    return {clips.begin(), clips.end()};
}

std::span<const std::shared_ptr<ClipModel>> TrackClipIndex::clipsOnTrackInPlace(const Uuid& trackID) const {
    const Track* track = orderedTrack(trackID);
    if (!track) return {};
    return track->clips;
}

std::shared_ptr<ClipModel> TrackClipIndex::clipAt(const Rational& time, const Uuid& trackID) const {
    const Track* track = orderedTrack(trackID);
    if (!track || !time.isValid()) return nullptr;
    const auto& starts = track->starts;
    const auto& ends = track->latestEndSoFar;
    // Clips [0, startedBy) start at or before `time`; the first of those whose end passes `time` is the
    // first index where the running latest end does.
    const auto startedBy = static_cast<std::size_t>(
        std::partition_point(starts.begin(), starts.end(), [&time](const Rational& start) { return start <= time; }) -
        starts.begin());
    const auto firstPassing = static_cast<std::size_t>(
        std::partition_point(ends.begin(), ends.begin() + static_cast<std::ptrdiff_t>(startedBy),
                             [&time](const Rational& end) { return end <= time; }) -
        ends.begin());
    return firstPassing < startedBy ? track->clips[firstPassing] : nullptr;
}

std::optional<std::vector<Uuid>> TrackClipIndex::clipsChangedSince(const Uuid& trackID, std::uint64_t revision) const {
    const auto found = tracks_.find(trackID);
    if (found == tracks_.end()) return std::nullopt;  // its clips are gone, and what they were with them
    const Track& track = found->second;
    if (revision < track.forgottenUpTo) return std::nullopt;
    const auto since = std::upper_bound(track.changes.begin(), track.changes.end(), revision,
                                        [](std::uint64_t r, const auto& change) { return r < change.first; });
    std::vector<Uuid> clips;
    for (auto change = since; change != track.changes.end(); ++change) clips.push_back(change->second);
    std::sort(clips.begin(), clips.end());
    clips.erase(std::unique(clips.begin(), clips.end()), clips.end());
    return clips;
}

}  // namespace TimelineKit
