/*
 * Puts a mutex, an entry bound and a byte bound around a RecentFrameStore, which does the lookup,
 * the recency order and the counting. Storing runs in two locked steps with a pixel comparison
 * between them, so the cache may change in between; the other operations take the lock once. The
 * key of the last kept frame links one store to the next and lets a run of equal pictures share
 * one set of pixels.
 */
#include "RenderEngine/FrameCache.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace RenderEngine {

std::int64_t FrameCache::defaultMaxBytesFor(std::int64_t physicalMemory) {
    constexpr std::int64_t smallest = std::int64_t{384} << 20;
    if (physicalMemory <= 0) return defaultMaxBytes;
    // 2 GiB gives 256 MiB, raised to 384 MiB; 4 GiB gives 512 MiB; 16 GiB gives 2 GiB, lowered to
    // 1 GiB.
    return std::clamp(physicalMemory / 8, smallest, defaultMaxBytes);
}

FrameCache::FrameCache(std::int64_t maxEntries, std::int64_t maxBytes)
    : maxEntries_(maxEntries), maxBytes_(std::max<std::int64_t>(maxBytes, 0)) {}

std::optional<CachedFrame> FrameCache::hit(const FrameHash& key) {
    std::lock_guard lock(mutex_);
    lastUse_ = std::chrono::steady_clock::now();
    return frames_.hit(key);
}

bool FrameCache::contains(const FrameHash& key) const {
    std::lock_guard lock(mutex_);
    return frames_.contains(key);
}

CachedFrame FrameCache::store(CachedFrame frame, const FrameHash& key) {
    const auto bytes = static_cast<std::int64_t>(cachedFrameBytes(frame));
    // Compared outside the lock: a hit from the playing thread never waits for a comparison of whole frames.
    if (const std::optional<CachedFrame> earlier = lastStoredFrame())
        frame = sharingPixelsOfEqual(std::move(frame), *earlier);
    // Taken only now because lastStoredFrame locks the same non-recursive mutex itself.
    std::lock_guard lock(mutex_);
    lastUse_ = std::chrono::steady_clock::now();
    if (bytes > maxBytes_) return frame;
    // One eviction is enough, as a store adds at most one entry; the minimum of 1 keeps this from
    // evicting out of an empty store.
    if (frames_.size() >= std::max<std::int64_t>(maxEntries_, 1)) frames_.evictLeastRecentlyUsed();
    // The key's earlier frame still counts here: it goes only when replaced below.
    while (!frames_.empty() && frames_.bytes() + bytes > maxBytes_) frames_.evictLeastRecentlyUsed();
    frames_.put(frame, key, bytes);
    // Only the key is remembered: a copy of the frame would be one more owner of its pixels and
    // would make dropUnshared keep them.
    lastStoredKey_ = key;
    return frame;
}

std::optional<CachedFrame> FrameCache::lastStoredFrame() const {
    std::lock_guard lock(mutex_);
    const CachedFrame* frame = lastStoredKey_ ? frames_.find(*lastStoredKey_) : nullptr;
    return frame ? std::optional(*frame) : std::nullopt;
}

void FrameCache::invalidate(const Platform::Core::Uuid& clipID) {
    std::lock_guard lock(mutex_);
    frames_.dropIf([&](const FrameHash& key) { return key.clipID == clipID; },
                   RecentFrameStore::DropCounting::notEvictions);
}

void FrameCache::drop(const std::vector<FrameHash>& keys) {
    if (keys.empty()) return;
    // Built before locking, so that hashing a long key list does not hold up other threads.
    const std::unordered_set<FrameHash> dropped(keys.begin(), keys.end());
    std::lock_guard lock(mutex_);
    frames_.dropIf([&](const FrameHash& key) { return dropped.contains(key); },
                   RecentFrameStore::DropCounting::notEvictions);
}

void FrameCache::clear() {
    std::lock_guard lock(mutex_);
    frames_.clear();
}

std::int64_t FrameCache::dropUnshared() {
    std::lock_guard lock(mutex_);
    const std::int64_t before = frames_.bytes();
    // Equal frames kept here share their pixels: only owners besides this cache's own frames make them shared.
    std::unordered_map<const void*, long> ownersHere;
    frames_.forEachFrame([&](const CachedFrame& frame) { ++ownersHere[cachedFramePixels(frame)]; });
    // Two kept frames over the same pixels with 2 owners in all go (2 <= 2); with a viewer as
    // third owner both stay (3 > 2).
    frames_.dropFramesIf([&](const CachedFrame& frame) {
        return cachedFramePixelOwners(frame) <= ownersHere[cachedFramePixels(frame)];
    });
    return before - frames_.bytes();
}

std::chrono::steady_clock::time_point FrameCache::lastUse() const {
    std::lock_guard lock(mutex_);
    return lastUse_;
}

CacheStatistics FrameCache::statistics() const {
    std::lock_guard lock(mutex_);
    return frames_.statistics();
}

std::int64_t FrameCache::memoryUsage() const {
    std::lock_guard lock(mutex_);
    return frames_.bytes();
}

}  // namespace RenderEngine
