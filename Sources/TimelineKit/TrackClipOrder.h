#pragma once
// TrackClipOrder: one track's clips in (start, id) order (ClipStartOrder.h), with what `clipAt` and the latest
// end need, held in chunks of at most a few hundred clips. A clip put in or taken out costs a search, its
// chunk and a pass over the chunks' summaries: an edit on a track of 50,000 clips costs about what it costs on a
// track of 5,000, where one flat list would be walked whole.
//
// Each clip is filed with the start and end it had when it was put in; the order and the searches go by those.
// Whoever writes a clip's times takes it out (under the start it was filed with) and puts it in again.
//
// Per chunk, each clip keeps the latest end among the chunk's clips up to it (counting a clip whose end is
// invalid as ending at its start; a clip with an invalid start counts for nothing, and those come last), and
// the chunk its latest valid end. Per chunk again, over it and every chunk before it, the same two figures:
// they are made again from the first chunk changed, when next read.

#include "TimelineKit/ClipModel.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace TimelineKit {

class TrackClipOrder {
public:
    static constexpr std::size_t defaultChunkCapacity = 256;
    /// `chunkCapacity` (at least 2): the most clips a chunk holds before it is cut in two.
    explicit TrackClipOrder(std::size_t chunkCapacity = defaultChunkCapacity);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    /// Files the clip under its current start, id and end.
    void insert(std::shared_ptr<ClipModel> clip);
    /// Whether a clip starting at `start` with id `id` would come after every clip held.
    bool wouldComeLast(const Rational& start, const Uuid& id) const {
        return chunks_.empty() || chunks_.back().entries.back().before(start, id);
    }
    /// Takes out this very clip, filed under `filedStart`; null when it is not held.
    std::shared_ptr<ClipModel> erase(const ClipModel& clip, const Rational& filedStart);
    /// Takes out this very clip whatever it was filed under, looking at every clip; null when it is not held.
    std::shared_ptr<ClipModel> eraseLookingEverywhere(const ClipModel& clip);
    /// Files every clip again under its current start and end where it lies, in one pass, when that keeps the
    /// order (a ripple moves clips but keeps their order); false otherwise, the order then fit only for `release`.
    bool refileInPlace();
    /// Replaces every clip held with `clips`, which are in order by their current starts and ids.
    void assign(std::vector<std::shared_ptr<ClipModel>> clips);
    /// Takes out every clip, in order.
    std::vector<std::shared_ptr<ClipModel>> release();

    /// Calls `visit` with each clip, in order.
    template <class Visit>
    void forEach(Visit&& visit) const {
        for (const auto& chunk : chunks_)
            for (const auto& entry : chunk.entries) visit(entry.clip);
    }
    /// Calls `visit` with each clip whose start is not ordered before `from` (TimeOrder.h), in order.
    template <class Visit>
    void forEachFrom(const Rational& from, Visit&& visit) const {
        for (auto place = firstNotBefore(from); place.chunk < chunks_.size(); ++place.chunk, place.entry = 0) {
            const auto& entries = chunks_[place.chunk].entries;
            for (; place.entry < entries.size(); ++place.entry) visit(entries[place.entry].clip);
        }
    }
    /// Of the clips with start ≤ time < end, the first in order; null if none.
    std::shared_ptr<ClipModel> clipAt(const Rational& time) const;
    /// The latest valid end of the clips held; the invalid value when none has one.
    Rational latestValidEnd() const;

private:
    struct Entry {
        std::shared_ptr<ClipModel> clip;
        Rational start;           // as filed
        Rational end;             // as filed
        Rational latestEndSoFar;  // over the chunk's entries up to this one; invalid when none counts
        /// The end the searches count: the end, or the start when the end is invalid; nothing (invalid) when
        /// the start is invalid.
        Rational searchedEnd() const;
        bool before(const Rational& otherStart, const Uuid& otherID) const;
        bool after(const Rational& otherStart, const Uuid& otherID) const;
    };
    struct Chunk {
        std::vector<Entry> entries;  // never empty
        Rational latestValidEnd;     // invalid when no entry has a valid end
    };
    struct Summary {
        Rational latestEndSoFar;
        Rational latestValidEnd;
    };
    struct Place {
        std::size_t chunk = 0;
        std::size_t entry = 0;
    };

    Place firstNotBefore(const Rational& from) const;
    /// Makes the chunk's running ends again from entry `from` on.
    static void refreshRunningEnds(Chunk& chunk, std::size_t from);
    /// Makes the chunk's running ends and latest valid end again from its entries.
    static void refreshChunk(Chunk& chunk);
    /// Takes out the entry at `entry` of `chunk`.
    std::shared_ptr<ClipModel> eraseAt(std::size_t chunk, std::vector<Entry>::iterator entry);
    /// Cuts a chunk grown past the capacity in two; joins one shrunk below a quarter of it to a neighbour.
    void keepChunkSize(std::size_t chunk);
    void markChanged(std::size_t chunk) { summariesUpTo_ = std::min(summariesUpTo_, chunk); }
    void refreshSummaries() const;

    std::size_t chunkCapacity_;
    std::size_t size_ = 0;
    std::vector<Chunk> chunks_;
    // Per chunk, over it and those before; [0, summariesUpTo_) are up to date.
    mutable std::vector<Summary> summaries_;
    mutable std::size_t summariesUpTo_ = 0;
};

}  // namespace TimelineKit
