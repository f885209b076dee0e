#include "Platform/Core/KeptBlocks.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "Platform/Core/IdleReserves.h"

namespace Platform::Core {

namespace {

constexpr std::size_t kAlignment = 64;

using Block = KeptBlock;

Block allocate(std::size_t bytes) {
    const std::size_t whole = (bytes + kAlignment - 1) / kAlignment * kAlignment;
    return {std::aligned_alloc(kAlignment, whole), whole};
}

}  // namespace

class KeptBlockPool::Pool final : public IdleReserve {
public:
    explicit Pool(const Options& options) : options_(options) { IdleReserves::shared().add(*this); }

    std::size_t releaseIfUnusedSince(Clock::time_point unusedSince) override {
        std::vector<Block> released;
        {
            const std::lock_guard lock(mutex_);
            if (lastAcquired_ >= unusedSince) return 0;
            released.swap(kept_);
            keptBytes_ = 0;
        }
        std::size_t bytes = 0;
        for (const Block& block : released) {
            bytes += block.bytes;
            std::free(block.data);
        }
        return bytes;
    }

    std::size_t keptBytes() {
        const std::lock_guard lock(mutex_);
        return keptBytes_;
    }

    Block acquire(std::size_t bytes) {
        if (bytes >= options_.smallestKept) {
            const std::lock_guard lock(mutex_);
            lastAcquired_ = Clock::now();
            // The smallest kept block that fits without wasting more than half of it (more than two thirds when
            // blocks are made with room to grow: a block made twice as large as a request still serves it).
            const std::size_t parts = options_.freshWithHeadroom ? 3 : 2;
            auto best = kept_.end();
            for (auto it = kept_.begin(); it != kept_.end(); ++it) {
                if (it->bytes >= bytes && it->bytes / parts <= bytes &&
                    (best == kept_.end() || it->bytes < best->bytes))
                    best = it;
            }
            if (best != kept_.end()) {
                const Block block = *best;
                keptBytes_ -= block.bytes;
                kept_.erase(best);
                return block;
            }
            // None fits: the oldest block this request has outgrown (one it would have taken were it large enough)
            // gives way, so requests that grow (a title growing frame after frame) do not pile up blocks; blocks of
            // other sizes, which other work reuses, stay.
            const auto small = std::find_if(kept_.begin(), kept_.end(), [&](const Block& block) {
                return block.bytes < bytes && block.bytes >= bytes / 2;
            });
            if (options_.outgrownGiveWay && small != kept_.end()) {
                keptBytes_ -= small->bytes;
                std::free(small->data);
                kept_.erase(small);
            }
        }
        if (options_.freshWithHeadroom && bytes <= std::size_t(-1) / 4) return allocate(keptBlockSize(2 * bytes));
        return allocate(bytes);
    }

    void release(const Block& block) {
        if (block.bytes < options_.smallestKept) {
            std::free(block.data);
            return;
        }
        const std::lock_guard lock(mutex_);
        kept_.push_back(block);
        keptBytes_ += block.bytes;
        // Over the limit: let the oldest blocks go.
        while (keptBytes_ > options_.limit && !kept_.empty()) {
            keptBytes_ -= kept_.front().bytes;
            std::free(kept_.front().data);
            kept_.erase(kept_.begin());
        }
    }

private:
    const Options options_;
    std::mutex mutex_;
    std::vector<Block> kept_;
    std::size_t keptBytes_ = 0;
    Clock::time_point lastAcquired_ = Clock::now();
};

KeptBlockPool::KeptBlockPool(const Options& options) : pool_(new Pool(options)) {}

KeptBlock KeptBlockPool::acquire(std::size_t bytes) { return pool_->acquire(bytes); }
void KeptBlockPool::release(const KeptBlock& block) { pool_->release(block); }
std::size_t KeptBlockPool::keptBytes() const { return pool_->keptBytes(); }

namespace {

// Never destroyed: blocks held by objects with static lifetimes may come back to it at exit.
KeptBlockPool& pool() {
    static KeptBlockPool& instance = *new KeptBlockPool({smallestKeptBlock, std::size_t(1) << 29, true, true});
    return instance;
}

}  // namespace

std::size_t keptBlockSize(std::size_t bytes) {
    if (bytes < smallestKeptBlock || bytes > (std::size_t(1) << 60)) return bytes;
    const std::size_t step = std::bit_floor(bytes) / 8;
    return (bytes + step - 1) / step * step;
}

KeptBlock acquireBlock(std::size_t bytes) { return pool().acquire(bytes); }

void releaseBlock(const KeptBlock& block) { pool().release(block); }

std::size_t keptBlockBytes() { return pool().keptBytes(); }

}  // namespace Platform::Core
