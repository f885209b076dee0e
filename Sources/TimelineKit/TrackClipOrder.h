#pragma once
// TrackClipOrder: one track's clips in (start, id) order (ClipStartOrder.h), with what `clipAt` and the latest
// end need, held in chunks of at most a few hundred clips. A clip put in or taken out costs a search, its
// chunk and a path of the tree over the chunks: an edit on a track of 50,000 clips costs about what it costs on
// a track of 5,000, where one flat list would be walked whole.
//
// Each clip is filed with the start and end it had when it was put in; the order and the searches go by those.
// Whoever writes a clip's times takes it out (under the start it was filed with) and puts it in again.
//
// Per chunk, each clip keeps the latest end among the chunk's clips up to it (counting a clip whose end is
// invalid as ending at its start; a clip with an invalid start counts for nothing, and those come last), and
// the chunk its latest valid end. Over the chunks, a tree (ChunkShifts) keeps the chunks' latest ends where
// they lie, so `clipAt` and the latest end find the chunk they need in O(log chunks).
//
// A ripple moves chunks, not clips (`shiftFrom`): each chunk keeps its clips' times as offsets from how far the
// chunk moved (its `ClipModel::SharedShift`, which its clips follow), and the tree keeps how far every chunk
// moved, so moving every clip from a point on moves the clips of the chunk the point falls in from there on one
// by one and adds the offset to O(log chunks) nodes of the tree. No chunk is put in or taken out by a ripple.
// A chunk that is changed otherwise first takes its shift into its clips' times (a pass over one chunk).

#include "TimelineKit/ChunkShifts.h"
#include "TimelineKit/ClipModel.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "CoreMediaPlus/Rational.h"

namespace TimelineKit {

class TrackClipOrder {
public:
    static constexpr std::size_t defaultChunkCapacity = 256;
    /// `chunkCapacity` (at least 2): the most clips a chunk holds before it is cut in two.
    explicit TrackClipOrder(std::size_t chunkCapacity = defaultChunkCapacity);
    TrackClipOrder(TrackClipOrder&&) = default;
    TrackClipOrder& operator=(TrackClipOrder&&) = delete;
    /// The clips held stop following the chunks' shifts.
    ~TrackClipOrder();

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    /// Files the clip under its current start, id and end.
    void insert(std::shared_ptr<ClipModel> clip);
    /// Whether a clip starting at `start` with id `id` would come after every clip held.
    bool wouldComeLast(const Rational& start, const Uuid& id) const {
        return chunks_.empty() || chunks_.back().placedBefore(chunks_.back().entries.back(), start, id);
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
        visitFrom(firstNotBefore(from), [&](const auto& clip) {
            visit(clip);
            return true;
        });
    }
    /// Calls `visit` with the clips from the first that ends after `from` (its end, or its start when the end is
    /// invalid) to the last that starts before `to`, in order: every clip overlapping [from, to), and those lying
    /// between them in the order (a clip inside a longer one may end before `from`).
    template <class Visit>
    void forEachOverlapping(const Rational& from, const Rational& to, Visit&& visit) const {
        if (!from.isValid() || !to.isValid()) return;
        visitFrom(firstReachingPast(from), [&](const auto& clip) {
            const Rational& start = clip->startTime();
            if (!start.isValid() || !(start < to)) return false;
            visit(clip);
            return true;
        });
    }
    /// What `shiftFrom` did.
    struct Shifted {
        enum class Outcome {
            moved,          ///< the run moved; `first` is where its first clip lies now
            nothingToMove,  ///< no clip with a valid start lies from there on
            refused,        ///< moving the run would break the order or a time would not fit: nothing moved
        };
        Outcome outcome;
        Rational firstStart;
        Uuid firstID;
    };
    /// Moves every clip placed at or after (`start`, `id`) by `offset` without writing a clip (see above).
    Shifted shiftFrom(const Rational& start, const Uuid& id, const Rational& offset);
    /// How many clips had their times written into their chunk since the order was made: moving a run by its
    /// chunks writes none but those of the chunk the run starts in.
    std::size_t clipTimesWritten() const { return clipTimesWritten_; }
    /// How many times a chunk had its clips rewritten (a shift taken into their times, a clip put in or taken
    /// out, a cut or a join: each makes the chunk's running ends again) since the order was made: a ripple
    /// rewrites the chunks around its edit point only.
    std::size_t chunksRewritten() const { return chunksRewritten_; }

    /// Of the clips with start ≤ time < end, the first in order; null if none.
    std::shared_ptr<ClipModel> clipAt(const Rational& time) const;
    /// The latest valid end of the clips held; the invalid value when none has one.
    Rational latestValidEnd() const;

private:
    // An entry's times are as filed, less its chunk's shift.
    struct Entry {
        std::shared_ptr<ClipModel> clip;
        Rational start;           // as filed
        Rational end;             // as filed
        Rational latestEndSoFar;  // over the chunk's entries up to this one; invalid when none counts
        /// The end the searches count: the end, or the start when the end is invalid; nothing (invalid) when
        /// the start is invalid.
        Rational searchedEnd() const;
    };
    struct Chunk {
        Chunk() : shift(std::make_unique<ClipModel::SharedShift>()) {}
        std::unique_ptr<ClipModel::SharedShift> shift;  // its clips follow it; never null
        std::vector<Entry> entries;                     // never empty
        Rational latestValidEnd;                        // invalid when no entry has a valid end
        Rational latestEndSoFar;                        // = entries.back().latestEndSoFar

        /// How far the chunk moved.
        const Rational& total() const { return shift->total(); }
        /// A time of an entry where it lies on the timeline.
        Rational placed(const Rational& time) const {
            const Rational& moved = total();
            return moved == Rational::zero() ? time : time + moved;
        }
        bool placedBefore(const Entry& entry, const Rational& otherStart, const Uuid& otherID) const;
        bool placedAfter(const Entry& entry, const Rational& otherStart, const Uuid& otherID) const;
    };
    struct Place {
        std::size_t chunk = 0;
        std::size_t entry = 0;
    };

    Place firstNotBefore(const Rational& from) const;
    /// The first clip whose end (its start when the end is invalid) lies after `time`.
    Place firstReachingPast(const Rational& time) const;
    /// Calls `visit` with each clip from `place` on, in order, while it returns true.
    template <class Visit>
    void visitFrom(Place place, Visit&& visit) const {
        for (; place.chunk < chunks_.size(); ++place.chunk, place.entry = 0) {
            const auto& entries = chunks_[place.chunk].entries;
            for (; place.entry < entries.size(); ++place.entry)
                if (!visit(entries[place.entry].clip)) return;
        }
    }
    /// Takes the chunk's shift into its entries' times (its clips take it in as well): the chunk can then be
    /// changed like any other.
    void settleShift(std::size_t chunk);
    /// Cuts the chunk before entry `at` (0 < at < size); the right part's clips follow its own shift.
    void cutChunk(std::size_t chunk, std::size_t at);
    /// Makes the chunk's running ends again from entry `from` on, and tells the tree its ends: every rewrite of a
    /// chunk's clips ends here, so this is where rewrites are counted.
    void refreshRunningEnds(std::size_t chunk, std::size_t from);
    /// Makes the chunk's running ends and latest valid end again from its entries.
    void refreshChunk(std::size_t chunk);
    /// Takes out the entry at `entry` of `chunk`.
    std::shared_ptr<ClipModel> eraseAt(std::size_t chunk, std::vector<Entry>::iterator entry);
    /// Cuts a chunk grown past the capacity in two; joins one shrunk below a quarter of it to a neighbour.
    void keepChunkSize(std::size_t chunk);
    /// Lays the tree out again after chunks were put in or taken out.
    void relayout();

    std::size_t chunkCapacity_;
    std::size_t size_ = 0;
    std::size_t clipTimesWritten_ = 0;
    std::size_t chunksRewritten_ = 0;
    std::vector<Chunk> chunks_;
    // Its address is what the chunks' shifts hold: it stays put when the order is moved.
    std::unique_ptr<ChunkShifts> shifts_ = std::make_unique<ChunkShifts>();
};

}  // namespace TimelineKit
