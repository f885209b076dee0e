/*
 * Takes each picture with a matching generator from the idle list, or a newly opened one, and
 * normally returns it to the list afterwards. A generator in use is in no list, so decoding runs
 * without the lock and two simultaneous extractions of one clip use two generators. The mutex
 * guards the list and the time of last use, from which releaseIfUnusedSince decides whether to
 * close what is idle.
 */
#include "MediaManager/ThumbnailExtractor.h"

#include "Platform/Media/MediaError.h"

namespace MediaManager {

using Platform::Media::ImageGenerator;

ThumbnailExtractor::ThumbnailExtractor() { Platform::Core::IdleReserves::shared().add(*this); }

// Unregisters in the destructor body, which runs before the members are destroyed, so the list and
// mutex still exist at that point.
ThumbnailExtractor::~ThumbnailExtractor() { Platform::Core::IdleReserves::shared().remove(*this); }

std::size_t ThumbnailExtractor::openCount() const {
    std::lock_guard lock(mutex_);
    return idle_.size();
}

std::size_t ThumbnailExtractor::releaseIfUnusedSince(Clock::time_point unusedSince) {
    std::list<Idle> closing;
    {
        std::lock_guard lock(mutex_);
        // A use at exactly `unusedSince` counts as recent and keeps the generators open.
        if (lastUsed_ >= unusedSince) return 0;
        closing.swap(idle_);
    }
    return closing.size();  // closed here, outside the lock
}

std::unique_ptr<ImageGenerator> ThumbnailExtractor::takeIdle(const std::filesystem::path& url, int maximumWidth,
                                                             int maximumHeight) {
    std::lock_guard lock(mutex_);
    // Set even when no entry matches, since the caller then opens a generator and that counts as
    // use.
    lastUsed_ = Clock::now();
    for (auto it = idle_.begin(); it != idle_.end(); ++it) {
        // The size must match as well as the file, because a generator is built with its maximum
        // size.
        if (it->url == url && it->maximumWidth == maximumWidth && it->maximumHeight == maximumHeight) {
            auto generator = std::move(it->generator);
            idle_.erase(it);
            return generator;
        }
    }
    return nullptr;
}

void ThumbnailExtractor::giveBack(Idle idle) {
    std::lock_guard lock(mutex_);
    lastUsed_ = Clock::now();  // in use until now, however long the picture took
    idle_.push_front(std::move(idle));
    // Trimming after the insertion drops the entry returned longest ago: a fifth generator goes to
    // the front and the one at the back is closed.
    if (idle_.size() > keptOpen) idle_.pop_back();
}

Platform::Media::Image ThumbnailExtractor::extract(const std::filesystem::path& url,
                                                   const CoreMediaPlus::Rational& time, int maximumWidth,
                                                   int maximumHeight) {
    std::unique_ptr<ImageGenerator> generator = takeIdle(url, maximumWidth, maximumHeight);
    if (!generator)
        generator = std::make_unique<ImageGenerator>(
            url, Platform::Media::ImageGeneratorOptions{
                     .maximumWidth = maximumWidth, .maximumHeight = maximumHeight, .appliesRotation = true});
    try {
        Platform::Media::Image image = generator->imageAt(time.mediaTime());
        giveBack({url, maximumWidth, maximumHeight, std::move(generator)});
        return image;
    } catch (const Platform::Media::MediaError& error) {
        // A time without a frame leaves the generator usable; after other failures it is dropped.
        if (error.kind() == Platform::Media::MediaError::Kind::noFrameAtTime ||
            error.kind() == Platform::Media::MediaError::Kind::invalidArgument)
            giveBack({url, maximumWidth, maximumHeight, std::move(generator)});
        // The caller gets the original error. A generator that was not given back is closed as the
        // stack unwinds.
        throw;
    }
}

}  // namespace MediaManager
