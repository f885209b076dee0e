#include "Platform/Imaging/Internal/PlaneMemory.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "Platform/Core/IdleReserves.h"

namespace Platform::Imaging::Internal {

namespace {

// Small blocks come from the allocator's own caches; only large ones are worth keeping.
constexpr std::size_t kSmallestKeptFloats = std::size_t(1) << 18;  // 1 MiB
constexpr std::size_t kKeptLimitFloats = std::size_t(1) << 27;     // 512 MiB

struct Block {
    float* data;
    std::size_t floats;
};

class Pool final : public Core::IdleReserve {
public:
    Pool() { Core::IdleReserves::shared().add(*this); }

    ~Pool() {
        Core::IdleReserves::shared().remove(*this);
        for (const Block& block : kept_) delete[] block.data;
    }

    std::size_t releaseIfUnusedSince(Clock::time_point unusedSince) override {
        std::vector<Block> released;
        {
            const std::lock_guard lock(mutex_);
            if (lastAcquired_ >= unusedSince) return 0;
            released.swap(kept_);
            keptFloats_ = 0;
        }
        std::size_t bytes = 0;
        for (const Block& block : released) {
            bytes += block.floats * sizeof(float);
            delete[] block.data;
        }
        return bytes;
    }

    std::size_t keptBytes() {
        const std::lock_guard lock(mutex_);
        return keptFloats_ * sizeof(float);
    }

    PlaneMemory acquire(std::size_t floats) {
        if (floats >= kSmallestKeptFloats) {
            const std::lock_guard lock(mutex_);
            lastAcquired_ = Clock::now();
            // The smallest kept block that fits without wasting more than half of it.
            auto best = kept_.end();
            for (auto it = kept_.begin(); it != kept_.end(); ++it) {
                if (it->floats >= floats && it->floats / 2 <= floats &&
                    (best == kept_.end() || it->floats < best->floats)) {
                    best = it;
                }
            }
            if (best != kept_.end()) {
                const Block block = *best;
                kept_.erase(best);
                keptFloats_ -= block.floats;
                return PlaneMemory(block.data, PlaneMemoryRelease{block.floats});
            }
        }
        return PlaneMemory(new float[floats], PlaneMemoryRelease{floats});
    }

    void release(float* data, std::size_t floats) {
        if (floats < kSmallestKeptFloats) {
            delete[] data;
            return;
        }
        const std::lock_guard lock(mutex_);
        kept_.push_back({data, floats});
        keptFloats_ += floats;
        // Over the limit: let the oldest blocks go.
        while (keptFloats_ > kKeptLimitFloats && !kept_.empty()) {
            keptFloats_ -= kept_.front().floats;
            delete[] kept_.front().data;
            kept_.erase(kept_.begin());
        }
    }

private:
    std::mutex mutex_;
    std::vector<Block> kept_;
    std::size_t keptFloats_ = 0;
    Clock::time_point lastAcquired_ = Clock::now();
};

Pool& pool() {
    static Pool instance;
    return instance;
}

}  // namespace

void PlaneMemoryRelease::operator()(float* block) const { pool().release(block, floats); }

PlaneMemory acquirePlaneMemory(std::size_t floats) { return pool().acquire(floats); }

std::size_t keptPlaneMemoryBytes() { return pool().keptBytes(); }

}  // namespace Platform::Imaging::Internal
