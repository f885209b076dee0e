#pragma once
// ChunkShifts: how far each chunk of one track's clip order has moved, and the latest ends of the chunks, kept
// in a tree over the chunks so that moving every chunk from one on (a ripple) and finding the chunk whose clips
// reach past a time both cost O(log chunks), whatever the track's length.
//
// Each node holds an addition that applies to every chunk beneath it: a chunk's total shift is the sum of the
// additions on its way to the root, so moving the chunks from one on adds the offset to the few nodes that
// cover them. Each node also holds the latest end (and latest valid end) of the chunks beneath it, counted
// with the additions of the node and those below it; the root's is the track's.
//
// A chunk's clips read their chunk's total through its `ClipModel::SharedShift`, which keeps the total it read
// last until the shifts move again (`moves`): after a ripple each chunk looks its total up once.

#include "TimelineKit/ClipModel.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "CoreMediaPlus/Rational.h"

namespace TimelineKit {

class ChunkShifts {
public:
    /// One chunk as its order holds it: its shift object and its ends, both less the chunk's total.
    struct Chunk {
        ClipModel::SharedShift* shift;
        Rational latestEnd;       // invalid when none counts
        Rational latestValidEnd;  // invalid when none
    };
    ChunkShifts() = default;
    ChunkShifts(const ChunkShifts&) = delete;
    ChunkShifts& operator=(const ChunkShifts&) = delete;

    /// Lays the tree out again over `chunks`, in order: each keeps the total it had here, a shift not laid out
    /// here before starts from zero. Called when chunks are put in or taken out.
    void relayout(const std::vector<Chunk>& chunks);

    /// The total of the chunk at `index`.
    Rational totalAt(std::size_t index) const;
    /// Takes the total of the chunk that `shift` follows back to zero, its ends as they lie unchanged: whoever
    /// calls adds the total to the chunk's times. Returns the total taken.
    Rational settle(ClipModel::SharedShift& shift);
    /// Sets the chunk's ends (less its total).
    void setEnds(std::size_t index, const Rational& latestEnd, const Rational& latestValidEnd);
    /// Adds `offset` to the total of every chunk from `index` on; false, and nothing changed, when a sum
    /// kept in the tree would not fit.
    bool addFrom(std::size_t index, const Rational& offset);

    /// The latest valid end of every chunk, where it lies; invalid when none has one.
    Rational latestValidEnd() const;
    /// The latest valid end of the chunks from `index` on, where it lies; invalid when none has one.
    Rational latestValidEndFrom(std::size_t index) const;
    /// The first chunk whose latest end lies after `time` (time < end); `size()` when none.
    std::size_t firstReachingPast(const Rational& time) const;

    std::size_t size() const { return size_; }
    /// Changes whenever a total other than a settled one changes.
    const std::uint64_t& moves() const { return moves_; }

private:
    struct Node {
        Rational add;             // applies to every chunk beneath
        Rational latestEnd;       // beneath, with this node's addition and those below
        Rational latestValidEnd;  // likewise
    };
    void refreshUpFrom(std::size_t node);

    std::vector<Node> nodes_;  // 1 is the root; leaves from `leaves_` on
    std::size_t leaves_ = 0;
    std::size_t size_ = 0;
    std::uint64_t moves_ = 0;
};

}  // namespace TimelineKit
