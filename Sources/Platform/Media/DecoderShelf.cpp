#include "Platform/Media/DecoderShelf.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <optional>

namespace Platform::Media {

namespace {

bool sameDecoding(const VideoDecoderOptions& a, const VideoDecoderOptions& b) {
    return a.videoTrack == b.videoTrack && a.outputFormat == b.outputFormat && a.threadCount == b.threadCount &&
           a.failOnDamage == b.failOnDamage && a.appliesRotation == b.appliesRotation;
}

}  // namespace

DecoderShelf::DecoderShelf(std::size_t spareCount) : spareCount_(spareCount) {
    Core::IdleReserves::shared().add(*this);
}

DecoderShelf::~DecoderShelf() { Core::IdleReserves::shared().remove(*this); }

std::uint64_t DecoderShelf::newUser() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

DecoderShelf::Lent DecoderShelf::take(const std::filesystem::path& path, const VideoDecoderOptions& options,
                                      std::uint64_t user) {
    std::optional<std::optional<FileVersion>> current;  // looked up once, when first needed
    std::list<Shelved> stale;                           // closed outside the lock
    {
        std::lock_guard lock(mutex_);
        for (auto it = idle_.begin(); it != idle_.end();) {
            const Lent& lent = it->lent;
            if (lent.path != path || !sameDecoding(lent.options, options)) {
                ++it;
                continue;
            }
            if (lent.lastUser != user) {
                // Lent to another user since: it may have been kept across a change of the file.
                if (!current) current = fileVersion(path);
                if (!*current || *current != lent.version) {
                    stale.splice(stale.end(), idle_, it++);
                    continue;
                }
            }
            Lent found = std::move(it->lent);
            idle_.erase(it);
            return found;
        }
    }
    // The stamp is taken before opening: a file changed meanwhile is opened again next time, never reused stale.
    const std::optional<FileVersion> version = current ? *current : fileVersion(path);
    Lent lent;
    lent.decoder = std::make_unique<VideoDecoder>(path, options);
    lent.path = path;
    lent.options = options;
    lent.version = version;
    return lent;
}

void DecoderShelf::giveBack(std::vector<Lent> decoders, std::uint64_t user) {
    if (decoders.empty()) return;  // the last batch given back stays the last
    std::list<Shelved> closing;    // closed outside the lock
    const Clock::time_point now = Clock::now();
    {
        std::lock_guard lock(mutex_);
        const std::uint64_t batch = ++lastBatch_;
        for (Lent& lent : decoders) {
            lent.lastUser = user;
            idle_.push_front({std::move(lent), batch, now});
        }
        const std::size_t keep =
            decoders.size() + std::min(spareCount_, std::numeric_limits<std::size_t>::max() - decoders.size());
        while (idle_.size() > keep) closing.splice(closing.begin(), idle_, std::prev(idle_.end()));
    }
}

std::size_t DecoderShelf::releaseIfUnusedSince(Clock::time_point unusedSince) {
    std::list<Shelved> closing;  // closed outside the lock: a render thread taking a decoder never waits for it
    {
        std::lock_guard lock(mutex_);
        for (auto it = idle_.begin(); it != idle_.end();) {
            const auto next = std::next(it);
            const bool unusedSpare = it->batch != lastBatch_ && it->givenBack < unusedSince;
            if (unusedSpare) closing.splice(closing.end(), idle_, it);
            it = next;
        }
    }
    return closing.size();
}

std::size_t DecoderShelf::idleCount() const {
    std::lock_guard lock(mutex_);
    return idle_.size();
}

}  // namespace Platform::Media
