#include "RenderEngine/FrameCache.h"

#include <algorithm>

namespace RenderEngine {

FrameCache::FrameCache(std::int64_t maxEntries, std::int64_t maxBytes)
    : maxEntries_(maxEntries), maxBytes_(std::max<std::int64_t>(maxBytes, 0)) {}

std::optional<CachedFrame> FrameCache::hit(const FrameHash& key) {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(key);
    if (found == entries_.end()) {
        ++stats_.misses;
        return std::nullopt;
    }
    ++stats_.hits;
    found->second.lastAccess = ++accessCounter_;
    return found->second.frame;
}

bool FrameCache::contains(const FrameHash& key) const {
    std::lock_guard lock(mutex_);
    return entries_.contains(key);
}

void FrameCache::store(CachedFrame frame, const FrameHash& key) {
    const auto bytes = static_cast<std::int64_t>(cachedFrameBytes(frame));
    std::lock_guard lock(mutex_);
    if (bytes > maxBytes_) return;
    const auto entryLimit = static_cast<std::size_t>(std::max<std::int64_t>(maxEntries_, 1));
    if (entries_.size() >= entryLimit) evictLeastRecentlyUsed();
    // The key's earlier frame still counts here: it goes only when replaced below.
    while (!entries_.empty() && bytes_ + bytes > maxBytes_) evictLeastRecentlyUsed();
    Entry& entry = entries_[key];
    bytes_ += bytes - entry.bytes;
    entry = Entry{std::move(frame), bytes, ++accessCounter_};
    stats_.currentEntries = static_cast<std::int64_t>(entries_.size());
}

void FrameCache::invalidate(const Platform::Core::Uuid& clipID) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const auto& item) {
        if (item.first.clipID != clipID) return false;
        bytes_ -= item.second.bytes;
        return true;
    });
    stats_.currentEntries = static_cast<std::int64_t>(entries_.size());
}

void FrameCache::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    bytes_ = 0;
    stats_.currentEntries = 0;
}

CacheStatistics FrameCache::statistics() const {
    std::lock_guard lock(mutex_);
    return stats_;
}

std::int64_t FrameCache::memoryUsage() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

void FrameCache::evictLeastRecentlyUsed() {
    if (entries_.empty()) return;
    const auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
        return a.second.lastAccess < b.second.lastAccess;
    });
    bytes_ -= oldest->second.bytes;
    entries_.erase(oldest);
    ++stats_.evictions;
    stats_.currentEntries = static_cast<std::int64_t>(entries_.size());
}

}  // namespace RenderEngine
