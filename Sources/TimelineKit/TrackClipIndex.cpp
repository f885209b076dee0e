#include "TimelineKit/TrackClipIndex.h"

#include "TimelineKit/ClipStartOrder.h"

#include <algorithm>
#include <atomic>
#include <iterator>

namespace TimelineKit {
namespace {

/// Past this many clips waiting, the track is put in order whole (one pass when the writes kept the order, as a
/// ripple does) rather than clip by clip.
bool worthPuttingInOrderWhole(std::size_t waiting, std::size_t ordered) { return waiting > 32 + ordered / 128; }

}  // namespace

TrackClipIndex::~TrackClipIndex() { clear(); }

void TrackClipIndex::clear() {
    // Clips may outlive the timeline (held by views or records): they must not report to a dead index.
    const auto letGo = [this](const std::shared_ptr<ClipModel>& clip) {
        if (clip->storeObserver() == this) clip->setStoreObserver(nullptr);
    };
    for (const auto& [trackID, track] : tracks_) {
        track.order.forEach(letGo);
        for (const auto& [clip, waiting] : track.waiting)
            if (waiting.arrived) letGo(waiting.arrived);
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
        settle(track);
        const Rational end = track.order.latestValidEnd();
        if (end.isValid() && (!latest || *latest < end)) latest = end;
    }
    return latest;
}

void TrackClipIndex::settle(Track& track) {
    if (track.waiting.empty() && !track.orderStale) return;
    if (track.orderStale || worthPuttingInOrderWhole(track.waiting.size(), track.order.size())) {
        std::vector<std::shared_ptr<ClipModel>> arrived;
        for (auto& [clip, waiting] : track.waiting)
            if (waiting.arrived) arrived.push_back(std::move(waiting.arrived));
        // The clips in the order first, in one pass when their order held (a ripple); then the few that arrived
        // (an insert beside the ripple) one by one.
        if (track.order.refileInPlace() && !worthPuttingInOrderWhole(arrived.size(), track.order.size())) {
            for (auto& clip : arrived) track.order.insert(std::move(clip));
        } else {
            auto clips = track.order.release();
            std::move(arrived.begin(), arrived.end(), std::back_inserter(clips));
            restoreOrder(clips);
            track.order.assign(std::move(clips));
        }
    } else {
        // Out first, then in: each is filed under its current start, whatever the others' were.
        std::vector<std::shared_ptr<ClipModel>> clips;
        clips.reserve(track.waiting.size());
        for (auto& [clip, waiting] : track.waiting)
            clips.push_back(waiting.arrived ? std::move(waiting.arrived)
                                            : track.order.erase(*clip, waiting.filedStart));
        for (auto& clip : clips)
            if (clip) track.order.insert(std::move(clip));
    }
    track.waiting.clear();
    track.orderStale = false;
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
    Track& track = tracks_.try_emplace(trackID, chunkCapacity_).first->second;
    touch(track, clip->id());
    // A clip that comes after every other one filed (a track built from its start, an append) goes in at once:
    // the order stays one by the starts filed, and the clips waiting find their places in it as before.
    if (track.order.wouldComeLast(clip->startTime(), clip->id())) track.order.insert(clip);
    else track.waiting.insert_or_assign(clip.get(), Waiting{clip, {}});
}

std::shared_ptr<ClipModel> TrackClipIndex::unfile(const ClipModel& clip, const Uuid& trackID) {
    const auto found = tracks_.find(trackID);
    if (found == tracks_.end()) return nullptr;
    Track& track = found->second;
    std::shared_ptr<ClipModel> removed;
    if (const auto waiting = track.waiting.find(&clip); waiting != track.waiting.end()) {
        removed = waiting->second.arrived ? std::move(waiting->second.arrived)
                                          : track.order.erase(clip, waiting->second.filedStart);
        track.waiting.erase(waiting);
    } else if (track.orderStale) {
        removed = track.order.eraseLookingEverywhere(clip);
    } else {
        // Not waiting: no time of it was written since it was filed.
        removed = track.order.erase(clip, clip.startTime());
    }
    if (!removed) return nullptr;
    if (track.order.empty() && track.waiting.empty()) {
        tracks_.erase(found);
        return removed;
    }
    touch(track, clip.id());
    return removed;
}

void TrackClipIndex::clipChanged(ClipModel& clip, ClipModel::Property property, const Placement& before) {
    switch (property) {
    case ClipModel::Property::trackID:
        if (auto shared = unfile(clip, before.trackID)) file(shared, clip.trackID());
        break;
    case ClipModel::Property::startTime:
    case ClipModel::Property::sourceIn:
    case ClipModel::Property::sourceOut:
        if (const auto found = tracks_.find(clip.trackID()); found != tracks_.end()) {
            Track& track = found->second;
            touch(track, clip.id());
            if (track.orderStale) break;
            // A clip already waiting keeps what it waits with (the start it was filed under, or itself).
            track.waiting.try_emplace(&clip, Waiting{nullptr, before.startTime});
            if (!worthPuttingInOrderWhole(track.waiting.size(), track.order.size())) break;
            track.orderStale = true;
            std::erase_if(track.waiting, [](const auto& waiting) { return !waiting.second.arrived; });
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

TrackClipOrder::Shifted TrackClipIndex::shiftFrom(const Uuid& trackID, const Rational& start, const Uuid& id,
                                                  const Rational& offset) {
    const auto found = tracks_.find(trackID);
    if (found == tracks_.end()) return {TrackClipOrder::Shifted::Outcome::nothingToMove, {}, {}};
    Track& track = found->second;
    settle(track);
    const auto shifted = track.order.shiftFrom(start, id, offset);
    if (shifted.outcome != TrackClipOrder::Shifted::Outcome::moved) return shifted;
    touch(track, shifted.firstID);
    // Which clips moved is not kept one by one: whoever follows the track's changes takes it whole.
    track.forgottenUpTo = track.revision;
    track.changes.clear();
    announceWrite();
    return shifted;
}

std::size_t TrackClipIndex::clipTimesWritten(const Uuid& trackID) const {
    const auto found = tracks_.find(trackID);
    return found == tracks_.end() ? 0 : found->second.order.clipTimesWritten();
}

std::size_t TrackClipIndex::chunksRewritten(const Uuid& trackID) const {
    const auto found = tracks_.find(trackID);
    return found == tracks_.end() ? 0 : found->second.order.chunksRewritten();
}

std::uint64_t TrackClipIndex::revision(const Uuid& trackID) const {
    const auto found = tracks_.find(trackID);
    return found == tracks_.end() ? 0 : found->second.revision;
}

const TrackClipIndex::Track* TrackClipIndex::settledTrack(const Uuid& trackID) const {
    const auto found = tracks_.find(trackID);
    if (found == tracks_.end()) return nullptr;
    settle(found->second);
    return &found->second;
}

std::vector<std::shared_ptr<ClipModel>> TrackClipIndex::clipsOnTrack(const Uuid& trackID) const {
    std::vector<std::shared_ptr<ClipModel>> clips;
    const Track* track = settledTrack(trackID);
    if (!track) return clips;
    clips.reserve(track->order.size());
    track->order.forEach([&clips](const auto& clip) { clips.push_back(clip); });
    return clips;
}

std::vector<std::shared_ptr<ClipModel>> TrackClipIndex::clipsOverlapping(const Uuid& trackID, const Rational& from,
                                                                         const Rational& to) const {
    std::vector<std::shared_ptr<ClipModel>> clips;
    if (const Track* track = settledTrack(trackID))
        track->order.forEachOverlapping(from, to, [&clips](const auto& clip) { clips.push_back(clip); });
    return clips;
}

std::shared_ptr<ClipModel> TrackClipIndex::clipAt(const Rational& time, const Uuid& trackID) const {
    const Track* track = settledTrack(trackID);
    return track ? track->order.clipAt(time) : nullptr;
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
