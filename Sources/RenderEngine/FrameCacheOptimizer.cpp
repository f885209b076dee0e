/*
 * Keeps frames within a byte budget and answers which frames around a playhead are missing or too
 * far away. Stores are measured against two limits: the threshold share of the budget, down to
 * which older frames are evicted, and the whole budget, which decides whether the new frame is
 * kept. Both window operations turn the same list of times into keys through the caller's callback
 * and compare these with the stored keys, so the callback has to give the key under which the
 * frame was stored.
 */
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
    // Infinity times a budget of 0 is not a number, for example; a limit of 0 then leaves room for
    // no earlier frame of any size.
    if (std::isnan(limit)) return 0;
    // 2^63 is the first double past the 64-bit range.
    if (limit >= 9223372036854775808.0) return INT64_MAX;
    // Converting a double outside the integer's range is undefined behaviour, so both ends are
    // caught before the cast.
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
    return frames_.hit(key);
}

void FrameCacheOptimizer::store(CachedFrame frame, const FrameHash& key, std::int64_t estimatedBytes) {
    // With a budget of 1000 and a threshold of 0.8, a frame of 900 empties the store and is still
    // kept, being within 1000; one of 1001 empties it and is not kept. The sum is made in 128 bits
    // because two large 64-bit counts could overflow.
    std::lock_guard lock(mutex_);
    // The key's earlier frame still counts while room is made.
    while (!frames_.empty() && Platform::Core::Int128{frames_.bytes()} + estimatedBytes > storeLimit_)
        frames_.evictLeastRecentlyUsed();
    if (estimatedBytes > config_.memoryBudgetBytes) return;
    frames_.put(std::move(frame), key, estimatedBytes);
}

void FrameCacheOptimizer::invalidate(const Platform::Core::Uuid& clipID) {
    std::lock_guard lock(mutex_);
    frames_.dropIf([&](const FrameHash& key) { return key.clipID == clipID; },
                   RecentFrameStore::DropCounting::asEvictions);
}

void FrameCacheOptimizer::clear() {
    std::lock_guard lock(mutex_);
    frames_.clear();
}

CacheStatistics FrameCacheOptimizer::statistics() const {
    std::lock_guard lock(mutex_);
    return frames_.statistics();
}

std::int64_t FrameCacheOptimizer::memoryUsage() const {
    std::lock_guard lock(mutex_);
    return frames_.bytes();
}

std::int64_t FrameCacheOptimizer::entryCount() const {
    std::lock_guard lock(mutex_);
    return frames_.size();
}

std::vector<FrameHash> FrameCacheOptimizer::prewarmHashes(const Rational& playhead,
                                                          const HashForTime& hashForTime) const {
    std::lock_guard lock(mutex_);
    std::vector<FrameHash> missing;
    for (const Rational& time : windowTimes(playhead)) {
        FrameHash key = hashForTime(time);
        if (!frames_.contains(key)) missing.push_back(std::move(key));
    }
    return missing;
}

void FrameCacheOptimizer::evictDistant(const Rational& playhead, const HashForTime& hashForTime) {
    std::lock_guard lock(mutex_);
    std::unordered_set<FrameHash> window;
    // The window's keys are collected first, so the callback runs once per window time and not
    // once per stored frame. An empty window drops everything.
    for (const Rational& time : windowTimes(playhead)) window.insert(hashForTime(time));
    frames_.dropIf([&](const FrameHash& key) { return !window.contains(key); },
                   RecentFrameStore::DropCounting::asEvictions);
}

// Reads only the constant configuration and so needs no lock of its own; its callers already hold
// the mutex.
std::vector<Rational> FrameCacheOptimizer::windowTimes(const Rational& playhead) const {
    return prerenderWindow(playhead, config_.frameDuration, config_.prewarmBehind, config_.prewarmAhead);
}

}  // namespace RenderEngine
