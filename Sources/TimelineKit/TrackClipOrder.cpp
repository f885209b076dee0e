/*
 * Keeps one track's clips sorted in chunks and answers time searches by a binary search over the
 * chunks, on their last entries or in the tree `shifts_`, then one inside the chunk found. Entry
 * times are stored less their chunk's shift, so searches go through `placed`, while inserting,
 * cutting, joining and refiling call `settleShift` first to make the stored times whole. A change
 * ends in `refreshRunningEnds`, which hands the chunk's ends to the tree by position; when chunks
 * come or go, `relayout` runs before it. Clips point at their chunk's shift, so changing chunk or
 * leaving goes with a `followShift` call.
 */
#include "TimelineKit/TrackClipOrder.h"

#include "TimelineKit/ClipStartOrder.h"
#include "TimelineKit/TimeOrder.h"

#include <algorithm>
#include <iterator>

namespace TimelineKit {
namespace {

// Strict, because a clip does not contain its end: an end of 10 passes time 9 but not time 10. An
// invalid end passes no time.
bool passes(const Rational& end, const Rational& time) { return end.isValid() && time < end; }

}  // namespace

// Counting an invalid end as the start keeps such a clip out of `clipAt`: once start ≤ time holds,
// that same start cannot lie after the time.
Rational TrackClipOrder::Entry::searchedEnd() const {
    if (!start.isValid()) return Rational::invalid();
    return end.isValid() ? end : start;
}

// Compares where the entry lies now, shift included, so it works on a chunk that has not been
// settled.
bool TrackClipOrder::Chunk::placedBefore(const Entry& entry, const Rational& otherStart, const Uuid& otherID) const {
    return TimelineKit::placedBefore(placed(entry.start), entry.clip->id(), otherStart, otherID);
}

// Not the opposite of `placedBefore`: for an equal start and id both are false, which is how
// `erase` recognises the run of entries it must look through.
bool TrackClipOrder::Chunk::placedAfter(const Entry& entry, const Rational& otherStart, const Uuid& otherID) const {
    return TimelineKit::placedBefore(otherStart, otherID, placed(entry.start), entry.clip->id());
}

TrackClipOrder::TrackClipOrder(std::size_t chunkCapacity) : chunkCapacity_(std::max<std::size_t>(chunkCapacity, 2)) {}

// Clips are shared and may outlive the order, while the shifts they point at are destroyed with
// the chunks.
TrackClipOrder::~TrackClipOrder() {
    for (auto& chunk : chunks_)
        for (auto& entry : chunk.entries) entry.clip->followShift(nullptr, Rational::zero());
}

void TrackClipOrder::settleShift(std::size_t index) {
    Chunk& chunk = chunks_[index];
    // A copy, since `total()` returns a reference into the shift that `settle` changes below, and
    // the old value is still needed after that.
    const Rational total = chunk.total();
    if (total == Rational::zero()) return;
    for (auto& entry : chunk.entries) {
        // Must come before `settle`: the clip takes in its moved start while the shift still holds
        // the distance.
        entry.clip->followShift(chunk.shift.get(), Rational::zero());  // it reads its start as moved so far
        entry.start = entry.start + total;
        entry.end = entry.end + total;
    }
    shifts_->settle(*chunk.shift);
    if (chunk.latestValidEnd.isValid()) chunk.latestValidEnd = chunk.latestValidEnd + total;
    clipTimesWritten_ += chunk.entries.size();
    refreshRunningEnds(index, 0);
}

void TrackClipOrder::cutChunk(std::size_t chunk, std::size_t at) {
    // The upper part gets a new shift of its own, so times stored less the old shift would be
    // misplaced there.
    settleShift(chunk);
    Chunk upper;
    auto& entries = chunks_[chunk].entries;
    const auto cut = entries.begin() + static_cast<std::ptrdiff_t>(at);
    upper.entries.assign(std::make_move_iterator(cut), std::make_move_iterator(entries.end()));
    entries.erase(cut, entries.end());
    // The shift lives on the heap, so this pointer stays good when the chunk is moved into the
    // array and when the array grows.
    for (auto& entry : upper.entries) entry.clip->followShift(upper.shift.get(), Rational::zero());
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(chunk + 1), std::move(upper));
    // The tree needs a place for the new chunk before the two refreshes below report ends by chunk
    // position.
    relayout();
    refreshChunk(chunk);
    refreshChunk(chunk + 1);
}

void TrackClipOrder::relayout() {
    std::vector<ChunkShifts::Chunk> laid;
    laid.reserve(chunks_.size());
    // The ends are handed over as the chunk stores them, that is, less its shift.
    for (auto& chunk : chunks_) laid.push_back({chunk.shift.get(), chunk.latestEndSoFar, chunk.latestValidEnd});
    shifts_->relayout(laid);
}

void TrackClipOrder::refreshRunningEnds(std::size_t index, std::size_t from) {
    Chunk& chunk = chunks_[index];
    // Entries before `from` must already have right running ends, as the pass continues from the
    // one just before. Ends 5, 9, 7 give 5, 9, 9, so the running ends never decrease and can be
    // searched by halves.
    Rational endSoFar = from > 0 ? chunk.entries[from - 1].latestEndSoFar : Rational::invalid();
    for (auto entry = chunk.entries.begin() + static_cast<std::ptrdiff_t>(from); entry != chunk.entries.end();
         ++entry) {
        endSoFar = laterEnd(endSoFar, entry->searchedEnd());
        entry->latestEndSoFar = endSoFar;
    }
    chunk.latestEndSoFar = chunk.entries.back().latestEndSoFar;
    ++chunksRewritten_;
    if (index < shifts_->size()) shifts_->setEnds(index, chunk.latestEndSoFar, chunk.latestValidEnd);
}

void TrackClipOrder::refreshChunk(std::size_t index) {
    Chunk& chunk = chunks_[index];
    Rational validEnd = Rational::invalid();
    for (const auto& entry : chunk.entries) validEnd = laterEnd(validEnd, entry.end);
    // Unlike `latestEndSoFar`, this leaves out clips with an invalid end. With one clip from 0 to
    // 10 and another starting at 12 without a valid end, it is 10 while `latestEndSoFar` is 12.
    chunk.latestValidEnd = validEnd;
    refreshRunningEnds(index, 0);
}

void TrackClipOrder::insert(std::shared_ptr<ClipModel> clip) {
    Entry entry{std::move(clip), {}, {}, {}};
    entry.start = entry.clip->startTime();
    entry.end = entry.clip->endTime();
    const Uuid& id = entry.clip->id();
    ++size_;
    if (chunks_.empty()) {
        auto& only = chunks_.emplace_back();
        entry.clip->followShift(only.shift.get(), Rational::zero());
        only.entries.push_back(std::move(entry));
        relayout();
        refreshChunk(0);
        return;
    }
    // The first chunk ending after the clip takes it; past every one, the last.
    const auto found = std::partition_point(chunks_.begin(), chunks_.end(), [&](const Chunk& chunk) {
        return !chunk.placedAfter(chunk.entries.back(), entry.start, id);
    });
    // With chunks whose last clips start at 10, 20 and 30, a clip starting at 15 goes to the
    // second, and one starting at 35 to the third rather than to a chunk of its own.
    const auto chunk = static_cast<std::size_t>(std::min(found, std::prev(chunks_.end())) - chunks_.begin());
    // The new clip brings whole times, so the chunk's stored times must be whole too; the search
    // below then compares them without `placed`.
    settleShift(chunk);
    entry.clip->followShift(chunks_[chunk].shift.get(), Rational::zero());
    auto& entries = chunks_[chunk].entries;
    const auto at = std::partition_point(entries.begin(), entries.end(), [&](const Entry& held) {
        return !TimelineKit::placedBefore(entry.start, id, held.start, held.clip->id());
    });
    const auto position = static_cast<std::size_t>(at - entries.begin());
    // Appending (a track built from its start) looks at the new clip alone.
    const Rational end = entry.end;
    // `entry` is emptied here, which is why its end was copied first; `id` is not used after this.
    entries.insert(at, std::move(entry));
    auto& changed = chunks_[chunk];
    changed.latestValidEnd = laterEnd(changed.latestValidEnd, end);
    // Entries before the new one do not count its end, so their running ends still hold.
    refreshRunningEnds(chunk, position);
    keepChunkSize(chunk);
}

// `filedStart` is compared with where the entries lie now, so it must include any shift the chunk
// has taken since the clip was filed. The clip's current start will not do once it has been
// written.
std::shared_ptr<ClipModel> TrackClipOrder::erase(const ClipModel& clip, const Rational& filedStart) {
    const Uuid& id = clip.id();
    auto chunk = static_cast<std::size_t>(
        std::partition_point(chunks_.begin(), chunks_.end(),
                             [&](const Chunk& c) { return c.placedBefore(c.entries.back(), filedStart, id); }) -
        chunks_.begin());
    // Clips sharing the start and id (only ever the same clip filed twice) may run on into the next chunk.
    for (; chunk < chunks_.size(); ++chunk) {
        const Chunk& c = chunks_[chunk];
        auto& entries = chunks_[chunk].entries;
        auto held = std::partition_point(entries.begin(), entries.end(),
                                         [&](const Entry& e) { return c.placedBefore(e, filedStart, id); });
        for (; held != entries.end(); ++held) {
            // Past the last entry with this start and id, the clip cannot follow any more, so the
            // search stops without looking at the remaining chunks.
            if (c.placedAfter(*held, filedStart, id)) return nullptr;
            if (held->clip.get() == &clip) return eraseAt(chunk, held);
        }
    }
    return nullptr;
}

// Compares objects only and no times, so it finds the clip even when the entries are out of order
// or the filed start is not known.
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
    // Done while the chunk's shift is still alive and unsettled; the chunk may be removed just
    // below.
    taken->followShift(nullptr, Rational::zero());
    entries.erase(entry);
    --size_;
    if (entries.empty()) {
        // An empty chunk cannot stay, since the searches read `entries.back()` of the chunks they
        // test.
        chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(chunk));
        relayout();
    } else {
        settleShift(chunk);
        // Taking a clip out can lower the latest ends, which cannot be undone from the old
        // maximum, so both are made again from all entries.
        refreshChunk(chunk);
        keepChunkSize(chunk);
    }
    return taken;
}

bool TrackClipOrder::refileInPlace() {
    // The clips' starts read below are whole times; a shift left on a chunk would be added to them
    // a second time.
    for (std::size_t chunk = 0; chunk < chunks_.size(); ++chunk) settleShift(chunk);
    const Entry* previous = nullptr;
    for (std::size_t chunk = 0; chunk < chunks_.size(); ++chunk) {
        for (auto& entry : chunks_[chunk].entries) {
            entry.start = entry.clip->startTime();
            // `previous` carries over from one chunk to the next, so the order is checked across
            // their borders too. An equal start and id also counts as out of order. Returning here
            // leaves some entries with new times and the rest with old ones.
            if (previous &&
                !TimelineKit::placedBefore(previous->start, previous->clip->id(), entry.start, entry.clip->id()))
                return false;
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
        // With a capacity of 256, the 257th clip cuts the chunk into 128 and 129.
        cutChunk(chunk, entries.size() / 2);
        return;
    }
    // At least two, so that tests on chunks of two clips join chunks too.
    if (entries.size() >= std::max<std::size_t>(chunkCapacity_ / 4, 2)) return;
    // A run of removals would otherwise leave a chunk per clip behind.
    const auto join = [&](std::size_t into, std::size_t from) {
        auto& kept = chunks_[into].entries;
        auto& moved = chunks_[from].entries;
        // 63 and 193 clips join into 256; 63 and 194 do not, and a chunk with no neighbour that
        // fits stays small.
        if (kept.size() + moved.size() > chunkCapacity_) return false;
        settleShift(into);
        settleShift(from);
        // Must come before the erase below, which destroys the shift these clips followed. `from`
        // is the chunk right after `into` in both calls, so appending keeps the order and the
        // erase leaves `kept` in place.
        for (auto& entry : moved) entry.clip->followShift(chunks_[into].shift.get(), Rational::zero());
        kept.insert(kept.end(), std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()));
        chunks_.erase(at(from));
        relayout();
        refreshChunk(into);
        return true;
    };
    if (chunk + 1 < chunks_.size() && join(chunk, chunk + 1)) return;
    if (chunk > 0) join(chunk - 1, chunk);
}

void TrackClipOrder::assign(std::vector<std::shared_ptr<ClipModel>> clips) {
    chunks_.clear();
    size_ = clips.size();
    // Half full, so that the next insertions find room.
    const std::size_t perChunk = std::max<std::size_t>(chunkCapacity_ / 2, 1);
    // With a capacity of 256, 300 clips make chunks of 128, 128 and 44.
    for (std::size_t first = 0; first < clips.size(); first += perChunk) {
        auto& chunk = chunks_.emplace_back();
        const std::size_t last = std::min(first + perChunk, clips.size());
        chunk.entries.reserve(last - first);
        for (std::size_t i = first; i < last; ++i) {
            auto& clip = clips[i];
            // Read before the clip is moved into its entry and before it follows the new shift.
            const Rational start = clip->startTime(), end = clip->endTime();
            clip->followShift(chunk.shift.get(), Rational::zero());
            chunk.entries.push_back({std::move(clip), start, end, {}});
        }
    }
    relayout();
    for (std::size_t chunk = 0; chunk < chunks_.size(); ++chunk) refreshChunk(chunk);
}

std::vector<std::shared_ptr<ClipModel>> TrackClipOrder::release() {
    std::vector<std::shared_ptr<ClipModel>> clips;
    clips.reserve(size_);
    for (auto& chunk : chunks_) {
        for (auto& entry : chunk.entries) {
            // The clips leave with the starts they read now; the shifts go with `chunks_.clear()`
            // below.
            entry.clip->followShift(nullptr, Rational::zero());
            clips.push_back(std::move(entry.clip));
        }
    }
    chunks_.clear();
    size_ = 0;
    relayout();
    return clips;
}

Rational TrackClipOrder::latestValidEnd() const { return shifts_->latestValidEnd(); }

TrackClipOrder::Place TrackClipOrder::firstNotBefore(const Rational& from) const {
    const auto chunk = std::partition_point(chunks_.begin(), chunks_.end(), [&](const Chunk& c) {
        return timeOrderedBefore(c.placed(c.entries.back().start), from);
    });
    // A place past the last chunk, for which `visitFrom` visits nothing.
    if (chunk == chunks_.end()) return {chunks_.size(), 0};
    const auto entry = std::partition_point(chunk->entries.begin(), chunk->entries.end(), [&](const Entry& e) {
        return timeOrderedBefore(chunk->placed(e.start), from);
    });
    return {static_cast<std::size_t>(chunk - chunks_.begin()),
            static_cast<std::size_t>(entry - chunk->entries.begin())};
}

TrackClipOrder::Shifted TrackClipOrder::shiftFrom(const Rational& start, const Uuid& id, const Rational& offset) {
    using Outcome = Shifted::Outcome;
    // The first clip of the run.
    auto chunk = static_cast<std::size_t>(
        std::partition_point(chunks_.begin(), chunks_.end(),
                             [&](const Chunk& c) { return c.placedBefore(c.entries.back(), start, id); }) -
        chunks_.begin());
    // Otherwise the chunk's last entry is not before the point, so the search inside it always
    // finds an entry.
    if (chunk == chunks_.size()) return {Outcome::nothingToMove, {}, {}};
    const Chunk& first = chunks_[chunk];
    auto entry = static_cast<std::size_t>(
        std::partition_point(first.entries.begin(), first.entries.end(),
                             [&](const Entry& e) { return first.placedBefore(e, start, id); }) -
        first.entries.begin());
    const Rational firstStart = first.placed(first.entries[entry].start);
    const Uuid firstID = first.entries[entry].clip->id();
    // Clips without a valid start (the last) stay where they are, moved or not.
    if (!firstStart.isValid()) return {Outcome::nothingToMove, {}, {}};
    const Rational movedStart = firstStart + offset;
    if (!movedStart.isValid()) return {Outcome::refused, {}, {}};
    // Moving back, the run must still come after the clip before it.
    const Entry* previous = entry > 0   ? &first.entries[entry - 1]
                            : chunk > 0 ? &chunks_[chunk - 1].entries.back()
                                        : nullptr;
    const Chunk& previousChunk = entry > 0 ? first : chunk > 0 ? chunks_[chunk - 1] : first;
    // Equal starts are settled by id. If the clip before starts at 10 and the run at 15, an offset
    // of -5 passes only when the earlier clip's id orders first, and -6 is refused.
    if (previous && !previousChunk.placedBefore(*previous, movedStart, firstID)) return {Outcome::refused, {}, {}};
    // Every time moved must fit.
    const Rational latest = shifts_->latestValidEndFrom(chunk);
    if (latest.isValid() && !(latest + offset).isValid()) return {Outcome::refused, {}, {}};
    // The chunks after the one the point falls in move whole (that one too when the point is its first clip).
    if (!shifts_->addFrom(entry > 0 ? chunk + 1 : chunk, offset)) return {Outcome::refused, {}, {}};
    if (entry > 0) {
        // The chunk the point falls in stays whole (no chunk is put in or taken out, so none after it is moved
        // in the array): its shift is settled, and its clips from the point on take the offset one by one.
        settleShift(chunk);
        Chunk& split = chunks_[chunk];
        const Rational back = Rational::zero() - offset;
        for (auto moved = split.entries.begin() + static_cast<std::ptrdiff_t>(entry); moved != split.entries.end();
             ++moved) {
            moved->clip->followShift(split.shift.get(), back);  // it reads its start `offset` later
            moved->start = moved->start + offset;
            moved->end = moved->end + offset;
        }
        refreshChunk(chunk);
        clipTimesWritten_ += split.entries.size() - entry;
    }
    return {Outcome::moved, movedStart, firstID};
}

TrackClipOrder::Place TrackClipOrder::firstReachingPast(const Rational& time) const {
    const std::size_t chunk = shifts_->firstReachingPast(time);
    if (chunk >= chunks_.size()) return {chunks_.size(), 0};
    const Chunk& c = chunks_[chunk];
    // The first entry whose running end passes `time` is the one that raised it, so its own end
    // passes too.
    const auto entry = std::partition_point(c.entries.begin(), c.entries.end(),
                                            [&](const Entry& e) { return !passes(c.placed(e.latestEndSoFar), time); });
    return {chunk, static_cast<std::size_t>(entry - c.entries.begin())};
}

std::shared_ptr<ClipModel> TrackClipOrder::clipAt(const Rational& time) const {
    if (!time.isValid() || chunks_.empty()) return nullptr;
    // The clips that start at or before `time` end at `startedBy`; the first of those whose end passes `time` is
    // the first where the running latest end does: in the first chunk whose latest end passes it.
    const auto startsBy = [&time](const Chunk& c, const Entry& e) {
        const Rational start = c.placed(e.start);
        return start.isValid() && start <= time;
    };
    // The first chunk whose last clip starts after `time` or has no valid start. Chunks before it
    // have started whole; this one may have started in part.
    const auto startedByChunk =
        static_cast<std::size_t>(std::partition_point(chunks_.begin(), chunks_.end(),
                                                      [&](const Chunk& c) { return startsBy(c, c.entries.back()); }) -
                                 chunks_.begin());
    const std::size_t passingChunk = shifts_->firstReachingPast(time);
    // The second test matters when every chunk has started: both indexes can then equal the number
    // of chunks, and there is no chunk to read.
    if (passingChunk > startedByChunk || passingChunk == chunks_.size()) return nullptr;
    const Chunk& chunk = chunks_[passingChunk];
    const auto& entries = chunk.entries;
    const auto passing = std::partition_point(
        entries.begin(), entries.end(), [&](const Entry& e) { return !passes(chunk.placed(e.latestEndSoFar), time); });
    // For clips 0 to 10, 2 to 4 and 12 to 20, the running ends are 10, 10, 20. Time 5 passes at
    // the first clip, which has started, so it is returned. Time 11 passes only at the third,
    // which has not started, so the answer is null. In an earlier chunk every clip has started and
    // no test is needed.
    if (passingChunk == startedByChunk &&
        passing >=
            std::partition_point(entries.begin(), entries.end(), [&](const Entry& e) { return startsBy(chunk, e); }))
        return nullptr;
    return passing->clip;
}

}  // namespace TimelineKit
