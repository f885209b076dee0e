/*
 * Answers thumbnail requests from the cache and sends misses through obtain, which joins requests
 * for the same key so that they share one extraction. A strip first probes the file's duration,
 * computes its times and then fetches them one after another along the same path. Sizes are
 * checked before the cache or the file is touched, and obtain relies on that check when it builds
 * its key. Images are cached only after a successful extraction.
 */
#include "MediaManager/ThumbnailGenerator.h"

#include <climits>
#include <cmath>
#include <stdexcept>

#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/MediaError.h"

namespace MediaManager {
namespace {

using CoreMediaPlus::Rational;
using CoreMediaPlus::Size2D;
using Platform::Core::MediaTime;

struct MaximumSize {
    int width;
    int height;
};

// The image generator's bound for a requested size: its truncated sides, 0 meaning unbounded.
MaximumSize checkedMaximum(const Size2D& size) {
    // Uses the cache's own truncation, so the size extracted and the size in the key come from the
    // same whole number.
    const auto width = ThumbnailCache::keySide(size.width);
    const auto height = ThumbnailCache::keySide(size.height);
    if (!width || !height || *width < 0 || *height < 0)
        throw std::invalid_argument(
            "A thumbnail size must be finite, at least zero and within the signed 64-bit range");
    // Sides too large for int are clamped: 3,000,000,000 becomes 2,147,483,647 here, while the
    // keys keep the full value.
    auto bound = [](std::int64_t side) { return static_cast<int>(std::min<std::int64_t>(side, INT_MAX)); };
    return {bound(*width), bound(*height)};
}

}  // namespace

std::size_t ThumbnailGenerator::RequestKeyHash::operator()(const RequestKey& key) const noexcept {
    std::size_t seed = std::hash<std::string>{}(key.url);
    for (std::int64_t part : {key.timeNumerator, key.timeDenominator, key.width, key.height})
        seed ^= std::hash<std::int64_t>{}(part) + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2);
    return seed;
}

ThumbnailGenerator::ThumbnailGenerator() : defaultExtractor_(std::make_shared<ThumbnailExtractor>()) {
    // The lambda shares ownership of the extractor and does not capture `this`, so it depends on
    // no address inside this object.
    extractor_ = [extractor = defaultExtractor_](const std::filesystem::path& url, const Rational& time, int width,
                                                 int height) { return extractor->extract(url, time, width, height); };
}

ThumbnailGenerator::ThumbnailGenerator(FrameExtractor extractor) : extractor_(std::move(extractor)) {}

Platform::Core::Task<ThumbnailGenerator::ImagePtr> ThumbnailGenerator::generateThumbnail(std::filesystem::path url,
                                                                                         Rational time, Size2D size) {
    // Called only for its exception; the bounds themselves are computed again in obtain.
    checkedMaximum(size);
    if (ImagePtr hit = cache_->get(url, time, size)) co_return hit;
    co_return co_await obtain(url, time, size);
}

// The parameters are taken by value and live in the coroutine frame, so the lambdas below can
// capture them by reference while this coroutine is suspended.
Platform::Core::Task<ThumbnailGenerator::ImagePtr> ThumbnailGenerator::obtain(std::filesystem::path url, Rational time,
                                                                              Size2D size) {
    const MaximumSize maximum = checkedMaximum(size);
    // Dereferencing keySide is valid here because checkedMaximum has already thrown for a side
    // without a key.
    RequestKey key{url.string(), time.numerator(), time.denominator(), *ThumbnailCache::keySide(size.width),
                   *ThumbnailCache::keySide(size.height)};
    // The frame is stored before the request ends, so a request arriving later finds it in the cache.
    co_return co_await inFlight_.obtain(
        std::move(key),
        [&]() -> std::optional<ImagePtr> {
            // Looks again because another request may have stored the image since the caller's own
            // miss. A null pointer is turned into an empty optional, so that a miss is not taken
            // for a result.
            if (ImagePtr hit = cache_->get(url, time, size)) return hit;
            return std::nullopt;
        },
        [&]() -> ImagePtr {
            auto image =
                std::make_shared<const Platform::Media::Image>(extractor_(url, time, maximum.width, maximum.height));
            // Reached only when the extractor returned, so a failure is not remembered and a later
            // request tries again.
            cache_->store(image, url, time, size);
            return image;
        });
}

std::vector<Rational> ThumbnailGenerator::stripTimes(const MediaTime& duration, std::int64_t count) {
    std::vector<Rational> times;
    if (count <= 0) return times;
    // Without a numeric duration the list still has `count` entries, all invalid times.
    if (!duration.isNumeric()) return std::vector<Rational>(static_cast<std::size_t>(count), Rational::invalid());
    // The interval is rounded before it is multiplied, so the rounding carries into later times. A
    // duration of 1000 at timescale 600 with count 3 gives 333, and times of 0, 333 and 666 over
    // 600, not 667 for the last.
    const double interval = std::round(static_cast<double>(duration.value) * (1.0 / static_cast<double>(count)));
    for (std::int64_t i = 0; i < count; ++i)
        times.emplace_back(static_cast<std::int64_t>(std::llround(interval * static_cast<double>(i))),
                           duration.timescale);
    return times;
}

Platform::Core::Task<std::vector<ThumbnailGenerator::ImagePtr>> ThumbnailGenerator::generateThumbnailStrip(
    std::filesystem::path url, std::int64_t count, Size2D size) {
    // The null handler becomes an empty std::function, which the loop tests before calling.
    co_return co_await generateThumbnailStripProgressively(std::move(url), count, size, nullptr);
}

Platform::Core::Task<std::vector<ThumbnailGenerator::ImagePtr>> ThumbnailGenerator::generateThumbnailStripProgressively(
    std::filesystem::path url, std::int64_t count, Size2D size, ThumbnailHandler onThumbnail) {
    if (count < 0) throw std::invalid_argument("A thumbnail strip cannot have a negative count");
    checkedMaximum(size);
    // Runs for a count of 0 too, so an unreadable file is reported even when the strip would be
    // empty.
    const MediaTime duration = Platform::Media::MediaAsset(url).info()->duration;
    const std::vector<Rational> times = stripTimes(duration, count);
    std::vector<ImagePtr> images;
    for (std::size_t i = 0; i < times.size(); ++i) {
        ImagePtr image = cache_->get(url, times[i], size);
        if (!image) {
            try {
                image = co_await obtain(url, times[i], size);
            } catch (const Platform::Media::MediaError&) {
                continue;  // a time whose frame cannot be extracted is left out
            }
        }
        images.push_back(image);
        // Passes the index of the time, not the position in `images`: if the second of three times
        // fails, the handler sees 0 and 2 while the list holds two images.
        if (onThumbnail) onThumbnail(static_cast<std::int64_t>(i), image);
    }
    co_return images;
}

}  // namespace MediaManager
