#pragma once
// ThumbnailExtractor: the default way thumbnails are taken from files, through the media layer's image
// generator (exact frame, rotation applied, fitted into the maximum size).
//
// A few generators are kept open after use, keyed by file and size, so that a strip or a run of
// thumbnails of one clip decodes on instead of reopening and seeking for each picture. At most
// `keptOpen` files stay open, and none once no thumbnail has been taken for a while: the open generators
// are an idle reserve (Platform::Core::IdleReserves), since a decoder of a 1080p movie holds tens of
// megabytes of frames. Thread-safe: a generator is used by one extraction at a time.

#include <cstddef>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>

#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/IdleReserves.h"
#include "Platform/Media/Image.h"
#include "Platform/Media/ImageGenerator.h"

namespace MediaManager {

class ThumbnailExtractor final : public Platform::Core::IdleReserve {
public:
    static constexpr std::size_t keptOpen = 4;

    ThumbnailExtractor();
    ~ThumbnailExtractor();
    ThumbnailExtractor(const ThumbnailExtractor&) = delete;
    ThumbnailExtractor& operator=(const ThumbnailExtractor&) = delete;

    /// The frame of `url` at `time`, no larger than maximumWidth × maximumHeight (0: unbounded).
    /// Throws Platform::Media::MediaError.
    Platform::Media::Image extract(const std::filesystem::path& url, const CoreMediaPlus::Rational& time,
                                   int maximumWidth, int maximumHeight);

    /// Generators kept open for the next thumbnails.
    std::size_t openCount() const;
    /// Closes the kept generators when none was taken or given back since `unusedSince`; returns how many it
    /// closed (their decoders' bytes are not known here).
    std::size_t releaseIfUnusedSince(Clock::time_point unusedSince) override;

private:
    struct Idle {
        std::filesystem::path url;
        int maximumWidth;
        int maximumHeight;
        std::unique_ptr<Platform::Media::ImageGenerator> generator;
    };

    std::unique_ptr<Platform::Media::ImageGenerator> takeIdle(const std::filesystem::path& url, int maximumWidth,
                                                              int maximumHeight);
    void giveBack(Idle idle);

    mutable std::mutex mutex_;
    std::list<Idle> idle_;                       ///< most recently used first
    Clock::time_point lastUsed_ = Clock::now();  ///< a generator last taken or given back
};

}  // namespace MediaManager
