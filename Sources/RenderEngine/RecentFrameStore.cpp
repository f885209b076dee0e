/*
 * Keeps frames in a hash map whose entries carry a size and an access stamp. Storing and hitting
 * draw stamps from one rising counter, so the smallest stamp marks the next frame to evict.
 * Adding, replacing and dropping entries adjust the byte total in step, so an owner can check it
 * against a limit without walking the map.
 */
#include "RenderEngine/RecentFrameStore.h"

#include <algorithm>

namespace RenderEngine {

std::optional<CachedFrame> RecentFrameStore::hit(const FrameHash& key) {
    const auto found = entries_.find(key);
    if (found == entries_.end()) {
        ++stats_.misses;
        return std::nullopt;
    }
    ++stats_.hits;
    found->second.lastAccess = ++accessCounter_;
    return found->second.frame;
}

const CachedFrame* RecentFrameStore::find(const FrameHash& key) const {
    const auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : &found->second.frame;
}

void RecentFrameStore::forEachFrame(const std::function<void(const CachedFrame&)>& visit) const {
    for (const auto& [key, entry] : entries_) visit(entry.frame);
}

void RecentFrameStore::put(CachedFrame frame, const FrameHash& key, std::int64_t bytes) {
    Entry& entry = entries_[key];
    // A new key starts as an entry of 0 bytes, so this covers insertion and replacement alike: 5
    // bytes over an earlier 8 change the total by -3.
    bytes_ += bytes - entry.bytes;
    entry = Entry{std::move(frame), bytes, ++accessCounter_};
}

void RecentFrameStore::evictLeastRecentlyUsed() {
    if (entries_.empty()) return;
    const auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
        return a.second.lastAccess < b.second.lastAccess;
    });
    bytes_ -= oldest->second.bytes;
    entries_.erase(oldest);
    ++stats_.evictions;
}

void RecentFrameStore::dropIf(const std::function<bool(const FrameHash&)>& drop, DropCounting counting) {
    std::erase_if(entries_, [&](const auto& item) {
        if (!drop(item.first)) return false;
        // The size is read here because erase_if destroys the entry once the predicate returns
        // true.
        bytes_ -= item.second.bytes;
        if (counting == DropCounting::asEvictions) ++stats_.evictions;
        return true;
    });
}

void RecentFrameStore::dropFramesIf(const std::function<bool(const CachedFrame&)>& drop) {
    std::erase_if(entries_, [&](const auto& item) {
        if (!drop(item.second.frame)) return false;
        bytes_ -= item.second.bytes;
        return true;
    });
}

void RecentFrameStore::clear() {
    entries_.clear();
    bytes_ = 0;
}

CacheStatistics RecentFrameStore::statistics() const {
    CacheStatistics stats = stats_;
    // The entry count is filled in on the copy; stats_ carries just the running counters.
    stats.currentEntries = size();
    return stats;
}

}  // namespace RenderEngine
