#pragma once
// ThumbnailGenerator: still frames of media files no larger than a requested size (aspect kept, rotation
// applied): one frame at an exact time, or a strip of frames spaced evenly over the file's duration.
// Every frame it extracts goes into its ThumbnailCache, which answers later requests for the same file,
// time and size. Two requests for the same thumbnail that both miss the cache extract it once: the later
// one waits for the earlier one's result.
//
// The operations run in the calling task (start them on a worker executor); the generator may be shared
// by any number of tasks. A requested size of 0 leaves that side unbounded; a negative, non-finite or
// out-of-range size, and a negative strip count, are refused with std::invalid_argument before any work.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "CoreMediaPlus/Rational.h"
#include "CoreMediaPlus/VideoParams.h"
#include "MediaManager/InFlightRequests.h"
#include "MediaManager/ThumbnailCache.h"
#include "MediaManager/ThumbnailExtractor.h"
#include "Platform/Core/Task.h"

namespace MediaManager {

class ThumbnailGenerator {
public:
    using ImagePtr = ThumbnailCache::ImagePtr;
    /// Takes one frame of a file at an exact time, fitted into a maximum width and height (0: unbounded).
    /// Throws on failure (Platform::Media::MediaError).
    using FrameExtractor = std::function<Platform::Media::Image(
        const std::filesystem::path& url, const CoreMediaPlus::Rational& time, int maximumWidth, int maximumHeight)>;
    using ThumbnailHandler = std::function<void(std::int64_t index, const ImagePtr& image)>;

    /// Extracts through the media layer (ThumbnailExtractor).
    ThumbnailGenerator();
    /// Extracts through `extractor`; for tests that count or fail extractions.
    explicit ThumbnailGenerator(FrameExtractor extractor);

    /// The frame at exactly `time`, from the cache when there. Extraction errors reach the caller and
    /// leave the cache untouched.
    Platform::Core::Task<ImagePtr> generateThumbnail(std::filesystem::path url, CoreMediaPlus::Rational time,
                                                     CoreMediaPlus::Size2D size);
    /// `count` frames at duration × i / count for i = 0 … count − 1, in time order. The duration comes from
    /// probing the file (its errors reach the caller); a time whose frame cannot be extracted is left
    /// out, so the list may be shorter than `count`.
    Platform::Core::Task<std::vector<ImagePtr>> generateThumbnailStrip(std::filesystem::path url, std::int64_t count,
                                                                       CoreMediaPlus::Size2D size);
    /// As the strip, also handing each image to `onThumbnail` with the index of its time as soon as it
    /// exists (on the generating thread); left-out times produce no call.
    Platform::Core::Task<std::vector<ImagePtr>> generateThumbnailStripProgressively(std::filesystem::path url,
                                                                                    std::int64_t count,
                                                                                    CoreMediaPlus::Size2D size,
                                                                                    ThumbnailHandler onThumbnail);
    void clearCache() { cache_->clear(); }

    ThumbnailCache& cache() { return *cache_; }
    /// Requests currently waiting for an extraction another request started.
    std::size_t waitingRequestCount() const { return inFlight_.waitingCount(); }

    /// The times of a strip of `count` over `duration` (see generateThumbnailStrip), computed as the
    /// media layer's times are: interval = duration × (1 / count) and each time = interval × i, rounded to
    /// the duration's timescale in double precision, then reduced.
    static std::vector<CoreMediaPlus::Rational> stripTimes(const Platform::Core::MediaTime& duration,
                                                           std::int64_t count);

private:
    struct RequestKey {
        std::string url;
        std::int64_t timeNumerator;
        std::int64_t timeDenominator;
        std::int64_t width;
        std::int64_t height;
        friend bool operator==(const RequestKey&, const RequestKey&) = default;
    };
    struct RequestKeyHash {
        std::size_t operator()(const RequestKey& key) const noexcept;
    };

    // The frame from another request's extraction when one is running, else extracted and cached.
    Platform::Core::Task<ImagePtr> obtain(std::filesystem::path url, CoreMediaPlus::Rational time,
                                          CoreMediaPlus::Size2D size);

    std::shared_ptr<ThumbnailCache> cache_ = std::make_shared<ThumbnailCache>();
    std::shared_ptr<ThumbnailExtractor> defaultExtractor_;
    FrameExtractor extractor_;
    InFlightRequests<RequestKey, ImagePtr, RequestKeyHash> inFlight_;
};

}  // namespace MediaManager
