/*
 * Runs a loop's chunks inside the group's own task arena, which is what bounds the threads;
 * execute and parallel_for both block, so the body may refer to the caller's locals.
 */
#include "Platform/Imaging/WorkerGroup.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>

namespace Platform::Imaging {

struct WorkerGroup::Implementation {
    explicit Implementation(int maxThreads) : arena(maxThreads > 0 ? maxThreads : tbb::task_arena::automatic) {}
    mutable tbb::task_arena arena;
};

WorkerGroup::WorkerGroup(int maxThreads) : implementation_(std::make_unique<Implementation>(maxThreads)) {}

WorkerGroup::~WorkerGroup() = default;

void WorkerGroup::forRanges(int count, int grain, const std::function<void(int, int)>& body) const {
    if (count <= 0) return;
    implementation_->arena.execute([&] {
        // A blocked_range needs a positive grain, so zero or less becomes 1. Chunks can be larger
        // than the grain, as the default partitioner decides when to stop splitting.
        tbb::parallel_for(tbb::blocked_range<int>(0, count, std::max(grain, 1)),
                          [&](const tbb::blocked_range<int>& range) { body(range.begin(), range.end()); });
    });
}

int WorkerGroup::concurrency() const { return implementation_->arena.max_concurrency(); }

}  // namespace Platform::Imaging
