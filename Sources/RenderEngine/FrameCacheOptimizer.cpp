#include "RenderEngine/FrameCacheOptimizer.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "Platform/Core/IntegerMath.h"
#include "RenderEngine/PrerenderWindow.h"

namespace RenderEngine {
namespace {

using CoreMediaPlus::Rational;

std::int64_t storeLimitOf(const FrameCacheOptimizer::Configuration& config) {
    const double limit = config.evictionThreshold * static_cast<double>(config.memoryBudgetBytes);
    if (std::isnan(limit)) return 0;
    // 2^63 is the first double past the 64-bit range.
    if (limit >= 9223372036854775808.0) return INT64_MAX;
    if (limit <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<std::int64_t>(limit);  // toward zero
}

FrameCacheOptimizer::Configuration sanitized(FrameCacheOptimizer::Configuration config) {
    config.prewarmAhead = std::max<std::int64_t>(config.prewarmAhead, 0);
    config.prewarmBehind = std::max<std::int64_t>(config.prewarmBehind, 0);
    return config;
}

}  // namespace

FrameCacheOptimizer::FrameCacheOptimizer(Configuration configuration)
    : config_(sanitized(configuration)), storeLimit_(storeLimitOf(configuration)) {}

std::optional<CachedFrame> FrameCacheOptimizer::hit(const FrameHash& key) {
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

void FrameCacheOptimizer::store(CachedFrame frame, const FrameHash& key, std::int64_t estimatedBytes) {
    std::lock_guard lock(mutex_);
    // The key's earlier frame still counts while room is made.
    while (!entries_.empty() && Platform::Core::Int128{memoryUsage_} + estimatedBytes > storeLimit_)
        evictLeastRecentlyUsed();
    if (estimatedBytes > config_.memoryBudgetBytes) return;
    Entry& entry = entries_[key];
    memoryUsage_ += estimatedBytes - entry.estimatedBytes;
    entry = Entry{std::move(frame), estimatedBytes, ++accessCounter_};
    countEntries();
}

void FrameCacheOptimizer::invalidate(const Platform::Core::Uuid& clipID) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const auto& item) {
        if (item.first.clipID != clipID) return false;
        memoryUsage_ -= item.second.estimatedBytes;
        ++stats_.evictions;
        return true;
    });
    countEntries();
}

void FrameCacheOptimizer::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    memoryUsage_ = 0;
    countEntries();
}

CacheStatistics FrameCacheOptimizer::statistics() const {
    std::lock_guard lock(mutex_);
    return stats_;
}

std::int64_t FrameCacheOptimizer::memoryUsage() const {
    std::lock_guard lock(mutex_);
    return memoryUsage_;
}

std::int64_t FrameCacheOptimizer::entryCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::int64_t>(entries_.size());
}

std::vector<FrameHash> FrameCacheOptimizer::prewarmHashes(const Rational& playhead,
                                                          const HashForTime& hashForTime) const {
    std::lock_guard lock(mutex_);
    std::vector<FrameHash> missing;
    for (const Rational& time : windowTimes(playhead)) {
        FrameHash key = hashForTime(time);
        if (!entries_.contains(key)) missing.push_back(std::move(key));
    }
    return missing;
}

void FrameCacheOptimizer::evictDistant(const Rational& playhead, const HashForTime& hashForTime) {
    std::lock_guard lock(mutex_);
    std::unordered_set<FrameHash> window;
    for (const Rational& time : windowTimes(playhead)) window.insert(hashForTime(time));
    std::erase_if(entries_, [&](const auto& item) {
        if (window.contains(item.first)) return false;
        memoryUsage_ -= item.second.estimatedBytes;
        ++stats_.evictions;
        return true;
    });
    countEntries();
}

std::vector<Rational> FrameCacheOptimizer::windowTimes(const Rational& playhead) const {
    return prerenderWindow(playhead, config_.frameDuration, config_.prewarmBehind, config_.prewarmAhead);
}

void FrameCacheOptimizer::evictLeastRecentlyUsed() {
    if (entries_.empty()) return;
    const auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
        return a.second.lastAccess < b.second.lastAccess;
    });
    memoryUsage_ -= oldest->second.estimatedBytes;
    entries_.erase(oldest);
    ++stats_.evictions;
    countEntries();
}

}  // namespace RenderEngine
