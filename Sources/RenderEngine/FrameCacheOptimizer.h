#pragma once
// FrameCacheOptimizer: a frame cache bounded by a memory budget. Each frame is kept with its caller's estimate
// of its size in bytes; a store evicts the least recently used frames until the new frame fits under
// `evictionThreshold` × `memoryBudgetBytes`, and a frame larger than the whole budget is not kept (the
// evictions made for it stand). Two window operations around a playhead tell a pre-renderer which frames
// are still missing and drop every frame outside the window. Unlike FrameCache, invalidation and dropping
// distant frames count as evictions. Every number comes from the Configuration.
//
// Thread-safe: one mutex; the `hashForTime` callbacks run inside it and must not call back into the optimizer.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "RenderEngine/RecentFrameStore.h"

namespace RenderEngine {

class FrameCacheOptimizer {
public:
    struct Configuration {
        std::int64_t memoryBudgetBytes = 0;
        std::int64_t prewarmAhead = 0;
        std::int64_t prewarmBehind = 0;
        CoreMediaPlus::Rational frameDuration;
        double evictionThreshold = 1.0;
    };
    using HashForTime = std::function<FrameHash(const CoreMediaPlus::Rational&)>;

    /// A threshold × budget that is not a number or out of the 64-bit range is clamped into it; negative
    /// window sizes count as 0.
    explicit FrameCacheOptimizer(Configuration configuration);

    std::optional<CachedFrame> hit(const FrameHash& key);
    void store(CachedFrame frame, const FrameHash& key, std::int64_t estimatedBytes);
    void invalidate(const Platform::Core::Uuid& clipID);
    void clear();
    CacheStatistics statistics() const;
    std::int64_t memoryUsage() const;
    std::int64_t entryCount() const;

    /// The keys of the window around `playhead` (ascending times, none below zero) that have no frame, in the
    /// order they should be rendered. Counts nothing.
    std::vector<FrameHash> prewarmHashes(const CoreMediaPlus::Rational& playhead, const HashForTime& hashForTime) const;
    /// Drops every frame whose key the window around `playhead` does not produce.
    void evictDistant(const CoreMediaPlus::Rational& playhead, const HashForTime& hashForTime);

    const Configuration& configuration() const { return config_; }

private:
    std::vector<CoreMediaPlus::Rational> windowTimes(const CoreMediaPlus::Rational& playhead) const;

    const Configuration config_;
    const std::int64_t storeLimit_;
    mutable std::mutex mutex_;
    RecentFrameStore frames_;
};

}  // namespace RenderEngine
