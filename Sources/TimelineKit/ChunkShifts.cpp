/*
 * Moves runs of chunks lazily in a binary tree held in one array, where node n has children 2n and
 * 2n + 1. relayout builds the tree and ties each SharedShift to its leaf, so it comes before any
 * use of a chunk's index. addFrom and setEnds change nodes, then bring the ends above them up to
 * date through refreshUpFrom; the searches rely on those ends. The moves_ counter tells the shifts
 * when their cached totals are stale.
 */
#include "TimelineKit/ChunkShifts.h"

#include "TimelineKit/TimeOrder.h"

#include <bit>

namespace TimelineKit {
namespace {

/// a + b, without the sum's reduction when b is zero (most additions are).
Rational plusUnlessZero(const Rational& a, const Rational& b) { return b == Rational::zero() ? a : a + b; }

}  // namespace

// Needs a shift that relayout has tied to a tree, since both pointers are followed unchecked.
void ClipModel::SharedShift::refresh() const {
    total_ = shifts_->totalAt(index_);
    seen_ = *moves_;
}

void ChunkShifts::relayout(const std::vector<Chunk>& chunks) {
    // Every chunk's total as laid out now, from the root down.
    std::vector<Rational> totals(nodes_.size());
    for (std::size_t node = 1; node < nodes_.size(); ++node)
        totals[node] = node == 1 ? nodes_[1].add : plusUnlessZero(nodes_[node].add, totals[node / 2]);
    const std::size_t oldLeaves = leaves_;
    size_ = chunks.size();
    // A power of two puts all leaves on one level: 5 chunks get 8 leaves and 16 nodes, and the
    // spare leaves keep invalid ends.
    leaves_ = std::bit_ceil(std::max<std::size_t>(size_, 1));
    std::vector<Node> nodes(2 * leaves_, Node{Rational::zero(), Rational::invalid(), Rational::invalid()});
    ++moves_;
    for (std::size_t index = 0; index < size_; ++index) {
        const Chunk& chunk = chunks[index];
        ClipModel::SharedShift& shift = *chunk.shift;
        // index_ is still the old position here, so it is read with the old leaf count before
        // being overwritten below.
        const Rational total = shift.shifts_ == this ? totals[oldLeaves + shift.index_] : Rational::zero();
        nodes[leaves_ + index] = {total, plusUnlessZero(chunk.latestEnd, total),
                                  plusUnlessZero(chunk.latestValidEnd, total)};
        shift.shifts_ = this;
        shift.moves_ = &moves_;
        shift.index_ = index;
        shift.seen_ = moves_;
        shift.total_ = total;
    }
    // Runs from the last inner node down to the root so that children are ready before their
    // parent. With one leaf the root is that leaf and the loop does not run.
    for (std::size_t node = leaves_ - 1; node >= 1; --node)
        nodes[node] = {Rational::zero(), laterEnd(nodes[2 * node].latestEnd, nodes[2 * node + 1].latestEnd),
                       laterEnd(nodes[2 * node].latestValidEnd, nodes[2 * node + 1].latestValidEnd)};
    nodes_ = std::move(nodes);
}

Rational ChunkShifts::totalAt(std::size_t index) const {
    Rational total = Rational::zero();
    // Halving climbs to the parent: with 4 leaves, index 2 sums nodes 6, 3 and 1.
    for (std::size_t node = leaves_ + index; node >= 1; node /= 2) total = plusUnlessZero(total, nodes_[node].add);
    return total;
}

Rational ChunkShifts::settle(ClipModel::SharedShift& shift) {
    const Rational total = totalAt(shift.index_);
    // The leaf's addition cancels what its ancestors add. If they add 3 and the leaf 2, the total
    // is 5 and the leaf becomes -3. No ends change and no other chunk moves, so neither
    // refreshUpFrom nor a new moves_ value is needed.
    Node& leaf = nodes_[leaves_ + shift.index_];
    // The leaf's ends lie where they lay: the chunk's times take the total in.
    leaf.add = leaf.add - total;
    shift.total_ = Rational::zero();
    shift.seen_ = moves_;
    return total;
}

// Starts at the parent, so the given node must already be up to date.
void ChunkShifts::refreshUpFrom(std::size_t node) {
    for (node /= 2; node >= 1; node /= 2) {
        Node& n = nodes_[node];
        n.latestEnd = plusUnlessZero(laterEnd(nodes_[2 * node].latestEnd, nodes_[2 * node + 1].latestEnd), n.add);
        n.latestValidEnd =
            plusUnlessZero(laterEnd(nodes_[2 * node].latestValidEnd, nodes_[2 * node + 1].latestValidEnd), n.add);
    }
}

void ChunkShifts::setEnds(std::size_t index, const Rational& latestEnd, const Rational& latestValidEnd) {
    Node& leaf = nodes_[leaves_ + index];
    // Just the leaf's own addition goes in here; those of its ancestors join on the way up.
    leaf.latestEnd = plusUnlessZero(latestEnd, leaf.add);
    leaf.latestValidEnd = plusUnlessZero(latestValidEnd, leaf.add);
    refreshUpFrom(leaves_ + index);
}

bool ChunkShifts::addFrom(std::size_t index, const Rational& offset) {
    if (index >= size_) return true;
    // The chunks from `index` on lie beneath its leaf and beneath the right neighbour of each of the leaf's
    // ancestors that is a left child.
    std::size_t covering[64];
    std::size_t count = 0;
    covering[count++] = leaves_ + index;
    // With 4 leaves and index 1, leaf 5 is a right child and adds nothing, then node 2 is a left
    // child and adds node 3: nodes 5 and 3 cover chunks 1 to 3.
    for (std::size_t node = leaves_ + index; node > 1; node /= 2)
        if (node % 2 == 0) covering[count++] = node + 1;
    // All additions are checked before the first is written, so a refusal leaves no chunk half
    // moved.
    for (std::size_t i = 0; i < count; ++i)
        if (!(nodes_[covering[i]].add + offset).isValid()) return false;
    for (std::size_t i = 0; i < count; ++i) {
        Node& node = nodes_[covering[i]];
        node.add = node.add + offset;
        if (node.latestEnd.isValid()) node.latestEnd = node.latestEnd + offset;
        if (node.latestValidEnd.isValid()) node.latestValidEnd = node.latestValidEnd + offset;
    }
    // Each covering node is the leaf or a child of one of its ancestors, so one climb from the
    // leaf updates every parent concerned.
    refreshUpFrom(leaves_ + index);
    ++moves_;
    return true;
}

Rational ChunkShifts::latestValidEnd() const { return size_ == 0 ? Rational::invalid() : nodes_[1].latestValidEnd; }

Rational ChunkShifts::latestValidEndFrom(std::size_t index) const {
    if (index >= size_) return Rational::invalid();
    // The path from the leaf up, and what the nodes above each of its nodes add.
    std::size_t path[64];
    std::size_t depth = 0;
    for (std::size_t node = leaves_ + index; node >= 1; node /= 2) path[depth++] = node;
    Rational above = Rational::zero();
    Rational latest = Rational::invalid();
    // Goes from the root down so that `above` holds the additions of the nodes over the current
    // one. With 4 leaves and index 1 the path is 1, 2, 5: node 3 is counted at the root, then leaf
    // 5 itself.
    for (std::size_t level = depth; level-- > 0;) {
        const std::size_t node = path[level];
        // The leaf itself, and the right neighbour of each node of the path that is a left child.
        if (level == 0) latest = laterEnd(latest, plusUnlessZero(nodes_[node].latestValidEnd, above));
        else if (path[level - 1] % 2 == 0)
            latest = laterEnd(latest, plusUnlessZero(nodes_[path[level - 1] + 1].latestValidEnd,
                                                     plusUnlessZero(above, nodes_[node].add)));
        above = plusUnlessZero(above, nodes_[node].add);
    }
    return latest;
}

std::size_t ChunkShifts::firstReachingPast(const Rational& time) const {
    const auto reaches = [&time](const Rational& end) { return end.isValid() && time < end; };
    // The root's end is the latest of all, so this one test rules out a search without a result.
    if (size_ == 0 || !reaches(nodes_[1].latestEnd)) return size_;
    std::size_t node = 1;
    Rational above = Rational::zero();
    while (node < leaves_) {
        above = plusUnlessZero(above, nodes_[node].add);
        // The left child is tried first to find the earliest chunk; if it falls short, the right
        // one must reach. With ends 4, 9, 7, 12 and time 8, the left half reaches 9, its first
        // leaf does not, and the answer is 1.
        node = reaches(plusUnlessZero(nodes_[2 * node].latestEnd, above)) ? 2 * node : 2 * node + 1;
    }
    return node - leaves_;
}

}  // namespace TimelineKit
