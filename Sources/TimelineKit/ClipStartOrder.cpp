/*
 * Splits the clips in one pass into a run already in order and the strays left over, then merges
 * the two or sorts everything.
 */
#include "TimelineKit/ClipStartOrder.h"

#include <algorithm>
#include <iterator>

namespace TimelineKit {

void restoreOrder(std::vector<std::shared_ptr<ClipModel>>& clips) {
    std::vector<std::shared_ptr<ClipModel>> kept, strays;
    kept.reserve(clips.size());
    for (std::size_t i = 0; i < clips.size(); ++i) {
        // Starts 1, 9, 2, 3 keep 1, 2, 3 and set 9 aside; with the belowKept test alone, 9 would
        // be kept and 2 and 3 would become strays.
        const bool belowKept = !kept.empty() && clipOrderedBefore(clips[i], kept.back());
        // Above its successor while the successor fits after the kept ones: this one is out of place.
        const bool aboveNext = i + 1 < clips.size() && clipOrderedBefore(clips[i + 1], clips[i]) &&
                               (kept.empty() || !clipOrderedBefore(clips[i + 1], kept.back()));
        (belowKept || aboveNext ? strays : kept).push_back(std::move(clips[i]));
    }
    clips.clear();
    // With 80 clips kept, 18 strays are still merged, while 19 lead to a full sort.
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

}  // namespace TimelineKit
