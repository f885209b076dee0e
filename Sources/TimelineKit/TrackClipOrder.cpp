#include "TimelineKit/TrackClipOrder.h"

#include "TimelineKit/ClipStartOrder.h"

#include <algorithm>
#include <iterator>

namespace TimelineKit {
namespace {

/// The later of two ends, the invalid value standing for none.
Rational later(const Rational& a, const Rational& b) {
    if (!b.isValid()) return a;
    if (!a.isValid()) return b;
    return a < b ? b : a;
}

bool passes(const Rational& end, const Rational& time) { return end.isValid() && time < end; }

}  // namespace

Rational TrackClipOrder::Entry::searchedEnd() const {
    if (!start.isValid()) return Rational::invalid();
    return end.isValid() ? end : start;
}

bool TrackClipOrder::Entry::before(const Rational& otherStart, const Uuid& otherID) const {
    return placedBefore(start, clip->id(), otherStart, otherID);
}

bool TrackClipOrder::Entry::after(const Rational& otherStart, const Uuid& otherID) const {
    return placedBefore(otherStart, otherID, start, clip->id());
}

TrackClipOrder::TrackClipOrder(std::size_t chunkCapacity) : chunkCapacity_(std::max<std::size_t>(chunkCapacity, 2)) {}

void TrackClipOrder::refreshRunningEnds(Chunk& chunk, std::size_t from) {
    Rational endSoFar = from > 0 ? chunk.entries[from - 1].latestEndSoFar : Rational::invalid();
    for (auto entry = chunk.entries.begin() + static_cast<std::ptrdiff_t>(from); entry != chunk.entries.end();
         ++entry) {
        endSoFar = later(endSoFar, entry->searchedEnd());
        entry->latestEndSoFar = endSoFar;
    }
}

void TrackClipOrder::refreshChunk(Chunk& chunk) {
    refreshRunningEnds(chunk, 0);
    Rational validEnd = Rational::invalid();
    for (const auto& entry : chunk.entries) validEnd = later(validEnd, entry.end);
    chunk.latestValidEnd = validEnd;
}

void TrackClipOrder::insert(std::shared_ptr<ClipModel> clip) {
    Entry entry{std::move(clip), {}, {}, {}};
    entry.start = entry.clip->startTime();
    entry.end = entry.clip->endTime();
    const Uuid& id = entry.clip->id();
    ++size_;
    if (chunks_.empty()) {
        chunks_.emplace_back().entries.push_back(std::move(entry));
        refreshChunk(chunks_.back());
        markChanged(0);
        return;
    }
    // The first chunk ending after the clip takes it; past every one, the last.
    const auto found = std::partition_point(chunks_.begin(), chunks_.end(), [&](const Chunk& chunk) {
        return !chunk.entries.back().after(entry.start, id);
    });
    const auto chunk = static_cast<std::size_t>(std::min(found, std::prev(chunks_.end())) - chunks_.begin());
    auto& entries = chunks_[chunk].entries;
    const auto at = std::partition_point(entries.begin(), entries.end(),
                                         [&](const Entry& held) { return !held.after(entry.start, id); });
    const auto position = static_cast<std::size_t>(at - entries.begin());
    // Appending (a track built from its start) looks at the new clip alone.
    const Rational end = entry.end;
    entries.insert(at, std::move(entry));
    auto& changed = chunks_[chunk];
    refreshRunningEnds(changed, position);
    changed.latestValidEnd = later(changed.latestValidEnd, end);
    markChanged(chunk);
    keepChunkSize(chunk);
}

std::shared_ptr<ClipModel> TrackClipOrder::erase(const ClipModel& clip, const Rational& filedStart) {
    const Uuid& id = clip.id();
    auto chunk = static_cast<std::size_t>(
        std::partition_point(chunks_.begin(), chunks_.end(),
                             [&](const Chunk& c) { return c.entries.back().before(filedStart, id); }) -
        chunks_.begin());
    // Clips sharing the start and id (only ever the same clip filed twice) may run on into the next chunk.
    for (; chunk < chunks_.size(); ++chunk) {
        auto& entries = chunks_[chunk].entries;
        auto held = std::partition_point(entries.begin(), entries.end(),
                                         [&](const Entry& e) { return e.before(filedStart, id); });
        for (; held != entries.end(); ++held) {
            if (held->after(filedStart, id)) return nullptr;
            if (held->clip.get() == &clip) return eraseAt(chunk, held);
        }
    }
    return nullptr;
}

std::shared_ptr<ClipModel> TrackClipOrder::eraseLookingEverywhere(const ClipModel& clip) {
    for (std::size_t chunk = 0; chunk < chunks_.size(); ++chunk) {
        auto& entries = chunks_[chunk].entries;
        const auto held =
            std::find_if(entries.begin(), entries.end(), [&clip](const Entry& e) { return e.clip.get() == &clip; });
        if (held != entries.end()) return eraseAt(chunk, held);
    }
    return nullptr;
}

std::shared_ptr<ClipModel> TrackClipOrder::eraseAt(std::size_t chunk, std::vector<Entry>::iterator entry) {
    auto& entries = chunks_[chunk].entries;
    std::shared_ptr<ClipModel> taken = std::move(entry->clip);
    entries.erase(entry);
    --size_;
    markChanged(chunk);
    if (entries.empty()) {
        chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(chunk));
    } else {
        refreshChunk(chunks_[chunk]);
        keepChunkSize(chunk);
    }
    return taken;
}

bool TrackClipOrder::refileInPlace() {
    markChanged(0);
    const Entry* previous = nullptr;
    for (auto& chunk : chunks_) {
        for (auto& entry : chunk.entries) {
            entry.start = entry.clip->startTime();
            if (previous && !previous->before(entry.start, entry.clip->id())) return false;
            entry.end = entry.clip->endTime();
            previous = &entry;
        }
        refreshChunk(chunk);
    }
    return true;
}

void TrackClipOrder::keepChunkSize(std::size_t chunk) {
    const auto at = [this](std::size_t c) { return chunks_.begin() + static_cast<std::ptrdiff_t>(c); };
    auto& entries = chunks_[chunk].entries;
    if (entries.size() > chunkCapacity_) {
        Chunk upper;
        const auto half = entries.begin() + static_cast<std::ptrdiff_t>(entries.size() / 2);
        upper.entries.assign(std::make_move_iterator(half), std::make_move_iterator(entries.end()));
        entries.erase(half, entries.end());
        refreshChunk(chunks_[chunk]);
        refreshChunk(upper);
        chunks_.insert(at(chunk + 1), std::move(upper));
        return;
    }
    if (entries.size() >= chunkCapacity_ / 4) return;
    // A run of removals would otherwise leave a chunk per clip behind.
    const auto join = [&](std::size_t into, std::size_t from) {
        auto& kept = chunks_[into].entries;
        auto& moved = chunks_[from].entries;
        if (kept.size() + moved.size() > chunkCapacity_) return false;
        kept.insert(kept.end(), std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()));
        chunks_.erase(at(from));
        refreshChunk(chunks_[into]);
        markChanged(into);
        return true;
    };
    if (chunk + 1 < chunks_.size() && join(chunk, chunk + 1)) return;
    if (chunk > 0) join(chunk - 1, chunk);
}

void TrackClipOrder::assign(std::vector<std::shared_ptr<ClipModel>> clips) {
    chunks_.clear();
    markChanged(0);
    size_ = clips.size();
    // Half full, so that the next insertions find room.
    const std::size_t perChunk = std::max<std::size_t>(chunkCapacity_ / 2, 1);
    for (std::size_t first = 0; first < clips.size(); first += perChunk) {
        auto& chunk = chunks_.emplace_back();
        const std::size_t last = std::min(first + perChunk, clips.size());
        chunk.entries.reserve(last - first);
        for (std::size_t i = first; i < last; ++i) {
            auto& clip = clips[i];
            const Rational start = clip->startTime(), end = clip->endTime();
            chunk.entries.push_back({std::move(clip), start, end, {}});
        }
        refreshChunk(chunk);
    }
}

std::vector<std::shared_ptr<ClipModel>> TrackClipOrder::release() {
    std::vector<std::shared_ptr<ClipModel>> clips;
    clips.reserve(size_);
    for (auto& chunk : chunks_)
        for (auto& entry : chunk.entries) clips.push_back(std::move(entry.clip));
    chunks_.clear();
    size_ = 0;
    markChanged(0);
    return clips;
}

void TrackClipOrder::refreshSummaries() const {
    summaries_.resize(chunks_.size());
    for (std::size_t c = summariesUpTo_; c < chunks_.size(); ++c) {
        const Summary before = c > 0 ? summaries_[c - 1] : Summary{Rational::invalid(), Rational::invalid()};
        summaries_[c] = {later(before.latestEndSoFar, chunks_[c].entries.back().latestEndSoFar),
                         later(before.latestValidEnd, chunks_[c].latestValidEnd)};
    }
    summariesUpTo_ = chunks_.size();
}

Rational TrackClipOrder::latestValidEnd() const {
    refreshSummaries();
    return summaries_.empty() ? Rational::invalid() : summaries_.back().latestValidEnd;
}

TrackClipOrder::Place TrackClipOrder::firstNotBefore(const Rational& from) const {
    const auto chunk = std::partition_point(chunks_.begin(), chunks_.end(), [&](const Chunk& c) {
        return timeOrderedBefore(c.entries.back().start, from);
    });
    if (chunk == chunks_.end()) return {chunks_.size(), 0};
    const auto entry = std::partition_point(chunk->entries.begin(), chunk->entries.end(),
                                            [&](const Entry& e) { return timeOrderedBefore(e.start, from); });
    return {static_cast<std::size_t>(chunk - chunks_.begin()),
            static_cast<std::size_t>(entry - chunk->entries.begin())};
}

std::shared_ptr<ClipModel> TrackClipOrder::clipAt(const Rational& time) const {
    if (!time.isValid() || chunks_.empty()) return nullptr;
    refreshSummaries();
    // The clips that start at or before `time` end at `startedBy`; the first of those whose end passes `time` is
    // the first where the running latest end does: in the first chunk whose summary passes it.
    const auto startsBy = [&time](const Entry& e) { return e.start.isValid() && e.start <= time; };
    const auto startedByChunk =
        static_cast<std::size_t>(std::partition_point(chunks_.begin(), chunks_.end(),
                                                      [&](const Chunk& c) { return startsBy(c.entries.back()); }) -
                                 chunks_.begin());
    const auto passingChunk = static_cast<std::size_t>(
        std::partition_point(summaries_.begin(), summaries_.end(),
                             [&](const Summary& s) { return !passes(s.latestEndSoFar, time); }) -
        summaries_.begin());
    if (passingChunk > startedByChunk || passingChunk == chunks_.size()) return nullptr;
    const auto& entries = chunks_[passingChunk].entries;
    const auto passing = std::partition_point(entries.begin(), entries.end(),
                                              [&](const Entry& e) { return !passes(e.latestEndSoFar, time); });
    if (passingChunk == startedByChunk && passing >= std::partition_point(entries.begin(), entries.end(), startsBy))
        return nullptr;
    return passing->clip;
}

}  // namespace TimelineKit
