#pragma once
// ThumbnailExtractor: the default way thumbnails are taken from files, through the media layer's image
// generator (exact frame, rotation applied, fitted into the maximum size).
//
// A few generators are kept open after use, keyed by file and size, so that a strip or a run of
// thumbnails of one clip decodes on instead of reopening and seeking for each picture. At most
// `keptOpen` files stay open. Thread-safe: a generator is used by one extraction at a time.

#include <cstddef>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>

#include "CoreMediaPlus/Rational.h"
#include "Platform/Media/Image.h"
#include "Platform/Media/ImageGenerator.h"

namespace MediaManager {

class ThumbnailExtractor {
public:
    static constexpr std::size_t keptOpen = 4;

    /// The frame of `url` at `time`, no larger than maximumWidth × maximumHeight (0: unbounded).
    /// Throws Platform::Media::MediaError.
    Platform::Media::Image extract(const std::filesystem::path& url, const CoreMediaPlus::Rational& time, int maximumWidth,
                                   int maximumHeight);

private:
    struct Idle {
        std::filesystem::path url;
        int maximumWidth;
        int maximumHeight;
        std::unique_ptr<Platform::Media::ImageGenerator> generator;
    };

    std::unique_ptr<Platform::Media::ImageGenerator> takeIdle(const std::filesystem::path& url, int maximumWidth, int maximumHeight);
    void giveBack(Idle idle);

    std::mutex mutex_;
    std::list<Idle> idle_;  ///< most recently used first
};

}  // namespace MediaManager
