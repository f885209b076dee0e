#include "TimelineKit/ClipTable.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace TimelineKit {

void ClipTable::clear() {
    // Released by address, not in the table's order: each clip's memory is then freed next to the one
    // freed before it, and the allocator hands out the same stretch in order to the clips made next.
    std::vector<std::shared_ptr<ClipModel>> released = table_.takeAll();
    std::ranges::sort(released, std::less<>{}, [](const auto& clip) { return clip.get(); });
}

}  // namespace TimelineKit
