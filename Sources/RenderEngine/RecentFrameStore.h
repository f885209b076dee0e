#pragma once
// RecentFrameStore: frames kept by FrameHash with their sizes in bytes and a recency stamp, so the least
// recently used frame (last stored or hit longest ago) can be found and dropped; it counts hits, misses and
// evictions. It has no limits of its own and no lock: each cache decides when to evict and guards it with its
// own mutex.
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

#include "RenderEngine/CachedFrame.h"
#include "RenderEngine/FrameHash.h"

namespace RenderEngine {

class RecentFrameStore {
public:
    /// Whether frames dropped by `dropIf` count as evictions.
    enum class DropCounting { notEvictions, asEvictions };

    /// The frame kept for `key` (counting a hit and refreshing its recency), or nothing (counting a miss).
    std::optional<CachedFrame> hit(const FrameHash& key);
    bool contains(const FrameHash& key) const { return entries_.contains(key); }
    /// The frame kept for `key`, or null; counts nothing and refreshes nothing.
    const CachedFrame* find(const FrameHash& key) const;
    /// Calls `visit` with every frame kept.
    void forEachFrame(const std::function<void(const CachedFrame&)>& visit) const;
    /// Keeps `frame` of `bytes` under `key` as the most recently used, replacing an earlier frame of the key.
    void put(CachedFrame frame, const FrameHash& key, std::int64_t bytes);
    /// Drops the least recently used frame, counting an eviction; nothing when empty.
    void evictLeastRecentlyUsed();
    /// Drops every frame whose key `drop` accepts.
    void dropIf(const std::function<bool(const FrameHash&)>& drop, DropCounting counting);
    /// Drops every frame `drop` accepts (not counted as evictions).
    void dropFramesIf(const std::function<bool(const CachedFrame&)>& drop);
    /// Drops every frame; the counters stay.
    void clear();

    bool empty() const { return entries_.empty(); }
    std::int64_t size() const { return static_cast<std::int64_t>(entries_.size()); }
    /// The bytes of the frames kept.
    std::int64_t bytes() const { return bytes_; }
    CacheStatistics statistics() const;

private:
    struct Entry {
        CachedFrame frame;
        std::int64_t bytes = 0;
        std::uint64_t lastAccess = 0;
    };

    std::unordered_map<FrameHash, Entry> entries_;
    std::uint64_t accessCounter_ = 0;
    std::int64_t bytes_ = 0;
    CacheStatistics stats_;
};

}  // namespace RenderEngine
