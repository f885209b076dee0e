/*
 * Maps a file, time and size to a shared image. Both get and store build their key through
 * makeKey, so they agree on which requests are the same, and a request without a key returns
 * before the lock is taken. The mutex guards the table alone; images leave as shared pointers, so
 * one handed out outlives its eviction.
 */
#include "MediaManager/ThumbnailCache.h"

#include <cmath>
#include <functional>

namespace MediaManager {

using CoreMediaPlus::Rational;
using CoreMediaPlus::Size2D;

std::optional<std::int64_t> ThumbnailCache::keySide(double side) {
    // 2^63 is the first double beyond the signed 64-bit range.
    if (!std::isfinite(side) || std::trunc(side) >= 9223372036854775808.0 || std::trunc(side) < -9223372036854775808.0)
        return std::nullopt;
    // The range test has to come first, because converting a double that does not fit the integer
    // type is undefined behaviour.
    return static_cast<std::int64_t>(std::trunc(side));
}

std::optional<ThumbnailCache::CacheKey> ThumbnailCache::makeKey(const std::filesystem::path& url, const Rational& time,
                                                                const Size2D& size) {
    const auto width = keySide(size.width);
    const auto height = keySide(size.height);
    if (!width || !height) return std::nullopt;
    return CacheKey{url, time.numerator(), time.denominator(), *width, *height};
}

// Uses the same five fields as the key's equality, so equal keys hash equally. The shifted seed
// makes the order of the parts count, which tends to separate 160×90 from 90×160.
std::size_t ThumbnailCache::KeyHash::operator()(const CacheKey& key) const noexcept {
    std::size_t seed = std::filesystem::hash_value(key.url);
    for (std::int64_t part : {key.timeNumerator, key.timeDenominator, key.width, key.height})
        seed ^= std::hash<std::int64_t>{}(part) + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2);
    return seed;
}

ThumbnailCache::ImagePtr ThumbnailCache::get(const std::filesystem::path& url, const Rational& time,
                                             const Size2D& size) const {
    const auto key = makeKey(url, time, size);
    if (!key) return nullptr;
    std::lock_guard lock(mutex_);
    const auto found = cache_.find(*key);
    return found == cache_.end() ? nullptr : found->second;
}

void ThumbnailCache::store(ImagePtr image, const std::filesystem::path& url, const Rational& time, const Size2D& size) {
    auto key = makeKey(url, time, size);
    if (!key) return;
    std::lock_guard lock(mutex_);
    // The test does not ask whether the key is already present, so replacing an image in a full
    // table evicts too: 500 entries drop to 375 before the insertion.
    if (cache_.size() >= maxEntries) {
        auto victim = cache_.begin();
        for (std::size_t i = 0; i < evictedWhenFull && victim != cache_.end(); ++i) victim = cache_.erase(victim);
    }
    cache_.insert_or_assign(std::move(*key), std::move(image));
}

void ThumbnailCache::clear() {
    std::lock_guard lock(mutex_);
    cache_.clear();
}

std::size_t ThumbnailCache::count() const {
    std::lock_guard lock(mutex_);
    return cache_.size();
}

}  // namespace MediaManager
