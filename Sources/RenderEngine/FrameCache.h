#pragma once
// FrameCache: rendered frames kept in memory by FrameHash, bounded both in entries and in bytes; when a new
// frame does not fit, the least recently used frames (last stored or hit longest ago) go first.
//
// A store into a cache holding `maxEntries` frames (or, with `maxEntries` of 0 or less, holding one) first
// evicts the least recently used frame, also when the key is already cached; then frames are evicted while
// the new frame would take the cache over `maxBytes`. A frame larger than `maxBytes` on its own is not kept
// (and evicts nothing). Invalidation, dropping and clearing are not evictions; clearing keeps the counters.
// A video frame whose picture equals the frame stored last (a still, a title or a gap gives such frames one
// after another) is kept over that frame's pixels; the byte bound still counts each frame in full.
//
// Thread-safe: every operation holds one mutex for a short, non-blocking step; frames are shared with
// whoever got them from `hit`.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "RenderEngine/RecentFrameStore.h"

namespace RenderEngine {

class FrameCache {
public:
    /// 1 GiB: 128 frames of 1080p in 8-bit BGRA, 32 of 4K.
    static constexpr std::int64_t defaultMaxBytes = std::int64_t{1} << 30;
    /// The default bound on a machine with `physicalMemory` bytes (0: unknown): an eighth of it, at most
    /// `defaultMaxBytes` and at least 384 MiB (a pre-render window of 41 frames of 1080p); `defaultMaxBytes`
    /// when unknown.
    static std::int64_t defaultMaxBytesFor(std::int64_t physicalMemory);

    explicit FrameCache(std::int64_t maxEntries, std::int64_t maxBytes = defaultMaxBytes);
    FrameCache(const FrameCache&) = delete;
    FrameCache& operator=(const FrameCache&) = delete;

    /// The frame kept for `key` (counting a hit and refreshing its recency), or nothing (counting a miss).
    std::optional<CachedFrame> hit(const FrameHash& key);
    /// True when a frame is kept for `key`; counts nothing and refreshes nothing.
    bool contains(const FrameHash& key) const;
    /// Keeps `frame` under `key`, replacing an earlier frame of the key; returns the frame as kept (over the
    /// pixels of an equal frame stored last, see above), or `frame` when it is too large to keep.
    CachedFrame store(CachedFrame frame, const FrameHash& key);
    /// Drops every frame of one clip.
    void invalidate(const Platform::Core::Uuid& clipID);
    /// Drops the frames of these keys (keys not kept are passed over).
    void drop(const std::vector<FrameHash>& keys);
    /// Drops every frame; the counters stay.
    void clear();
    /// Drops every frame whose pixels nothing outside the cache holds; returns the bytes dropped. A frame
    /// still on screen or queued for playing stays.
    std::int64_t dropUnshared();
    /// When a frame was last stored or hit (or the cache made, before either).
    std::chrono::steady_clock::time_point lastUse() const;

    CacheStatistics statistics() const;
    /// The bytes of the frames kept.
    std::int64_t memoryUsage() const;
    std::int64_t maxEntries() const { return maxEntries_; }
    std::int64_t maxBytes() const { return maxBytes_; }

private:
    /// The frame stored last, when still kept.
    std::optional<CachedFrame> lastStoredFrame() const;

    const std::int64_t maxEntries_;
    const std::int64_t maxBytes_;
    mutable std::mutex mutex_;
    RecentFrameStore frames_;
    std::chrono::steady_clock::time_point lastUse_ = std::chrono::steady_clock::now();
    std::optional<FrameHash> lastStoredKey_;
};

}  // namespace RenderEngine
