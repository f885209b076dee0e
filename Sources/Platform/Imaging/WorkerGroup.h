#pragma once
// WorkerGroup: the imaging layer's parallel loops for code outside it. A group runs the chunks of a
// range on the shared worker threads, at most `maxThreads` at once (0: all cores), and returns when every
// chunk has run. Chunks run in any order and in parallel; a body must only write what its chunk owns.
//
// A group may be used from several threads at once; each loop then has its own limit.

#include <functional>
#include <memory>

namespace Platform::Imaging {

class WorkerGroup {
public:
    explicit WorkerGroup(int maxThreads = 0);
    ~WorkerGroup();
    WorkerGroup(const WorkerGroup&) = delete;
    WorkerGroup& operator=(const WorkerGroup&) = delete;

    /// Calls `body(begin, end)` for chunks of [0, count) of about `grain` items (at least 1) each.
    void forRanges(int count, int grain, const std::function<void(int begin, int end)>& body) const;
    /// The most threads a loop of this group uses.
    int concurrency() const;

private:
    struct Implementation;
    std::unique_ptr<Implementation> implementation_;
};

}  // namespace Platform::Imaging
