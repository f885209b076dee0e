#pragma once
// The order of a track's clips: by start (valid starts first by value, the invalid start last), ties by id.

#include "TimelineKit/ClipModel.h"
#include "TimelineKit/TimeOrder.h"

#include <memory>
#include <vector>

namespace TimelineKit {

/// Whether a clip starting at `startA` with id `idA` comes before one starting at `startB` with id `idB`.
inline bool placedBefore(const Rational& startA, const Uuid& idA, const Rational& startB, const Uuid& idB) {
    if (timeOrderedBefore(startA, startB)) return true;
    if (timeOrderedBefore(startB, startA)) return false;
    return idA < idB;
}

inline bool clipOrderedBefore(const std::shared_ptr<ClipModel>& a, const std::shared_ptr<ClipModel>& b) {
    return placedBefore(a->startTime(), a->id(), b->startTime(), b->id());
}

/// Sorts clips by their current starts and ids. A move or an insert leaves a few clips out of place among clips
/// in order (where a plain sort of nearly sorted clips costs the most): those are taken out, sorted and merged
/// back in one pass. Clips mostly out of order get a plain sort.
void restoreOrder(std::vector<std::shared_ptr<ClipModel>>& clips);

}  // namespace TimelineKit
