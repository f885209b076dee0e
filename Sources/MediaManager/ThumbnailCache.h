#pragma once
// ThumbnailCache: thumbnails kept by file, time and requested size, at most 500 of them.
//
// The key holds the file, the time's reduced numerator and denominator (so 1/2 and 2/4 are one key) and
// the requested width and height truncated toward zero (so 160×90 and 160.7×90.2 share an entry). A store
// into a full cache first drops 125 entries, the first ones in the table's iteration order (not the
// oldest), so the count never exceeds 500. Entries are served even if the file changed since.
// A requested size that is not finite or does not fit a signed 64-bit integer has no key: nothing is
// found for it and nothing is stored.
//
// Thread-safe; every operation is short and holds one lock.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "CoreMediaPlus/Rational.h"
#include "CoreMediaPlus/VideoParams.h"
#include "Platform/Media/Image.h"

namespace MediaManager {

class ThumbnailCache {
public:
    using ImagePtr = std::shared_ptr<const Platform::Media::Image>;

    static constexpr std::size_t maxEntries = 500;
    static constexpr std::size_t evictedWhenFull = 125;

    /// The cached image, or null.
    ImagePtr get(const std::filesystem::path& url, const CoreMediaPlus::Rational& time,
                 const CoreMediaPlus::Size2D& size) const;
    /// Keeps `image` under the key, replacing an earlier one; evicts first when full.
    void store(ImagePtr image, const std::filesystem::path& url, const CoreMediaPlus::Rational& time,
               const CoreMediaPlus::Size2D& size);
    void clear();
    std::size_t count() const;

    /// A requested side as the key holds it: truncated toward zero; nothing when not finite or out of range.
    static std::optional<std::int64_t> keySide(double side);

private:
    struct CacheKey {
        std::filesystem::path url;
        std::int64_t timeNumerator;
        std::int64_t timeDenominator;
        std::int64_t width;
        std::int64_t height;
        friend bool operator==(const CacheKey&, const CacheKey&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const CacheKey& key) const noexcept;
    };
    static std::optional<CacheKey> makeKey(const std::filesystem::path& url, const CoreMediaPlus::Rational& time,
                                           const CoreMediaPlus::Size2D& size);

    mutable std::mutex mutex_;
    std::unordered_map<CacheKey, ImagePtr, KeyHash> cache_;
};

}  // namespace MediaManager
