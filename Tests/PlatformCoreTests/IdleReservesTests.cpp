#include "Platform/Core/IdleReserves.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>

using Platform::Core::IdleReserve;
using Platform::Core::IdleReserves;

namespace {

// Holds `bytes` last used at `lastUse`; releases them once to a sweep that finds them unused since then.
class CountedReserve final : public IdleReserve {
public:
    CountedReserve(std::size_t bytes, Clock::time_point lastUse) : bytes_(bytes), lastUse_(lastUse) {
        IdleReserves::shared().add(*this);
    }
    ~CountedReserve() { IdleReserves::shared().remove(*this); }

    std::size_t releaseIfUnusedSince(Clock::time_point unusedSince) override {
        if (lastUse_ >= unusedSince) return 0;
        return bytes_.exchange(0);
    }
    std::size_t kept() const { return bytes_.load(); }

private:
    std::atomic<std::size_t> bytes_;
    const Clock::time_point lastUse_;
};

}  // namespace

TEST(IdleReserves, ASweepReleasesOnlyWhatWasUnusedSinceItsCutOffAndSkipsRemovedReserves) {
    // Last used in the future as far as the periodic sweeps are concerned: only the sweeps below reach them.
    const auto now = IdleReserve::Clock::now();
    CountedReserve early(1000, now + std::chrono::hours(1));
    CountedReserve late(20, now + std::chrono::hours(3));
    std::size_t removedKept = 0;
    {
        CountedReserve removed(300, now + std::chrono::hours(1));
        IdleReserves::shared().remove(removed);
        EXPECT_EQ(IdleReserves::shared().sweep(now), 0u) << "nothing was unused since then";
        EXPECT_EQ(IdleReserves::shared().sweep(now + std::chrono::hours(2)), 1000u) << "the early one only";
        EXPECT_EQ(early.kept(), 0u);
        EXPECT_EQ(late.kept(), 20u);
        removedKept = removed.kept();
        IdleReserves::shared().add(removed);  // its destructor removes it again
    }
    EXPECT_EQ(removedKept, 300u) << "a removed reserve is not swept";
    EXPECT_EQ(IdleReserves::shared().sweep(now + std::chrono::hours(4)), 20u);
}

namespace {

// Releasing lets go of the last owner of another reserve, as dropping a frame can let go of its pool.
class OwningReserve final : public IdleReserve {
public:
    OwningReserve(std::unique_ptr<CountedReserve> owned, Clock::time_point lastUse)
        : owned_(std::move(owned)), lastUse_(lastUse) {
        IdleReserves::shared().add(*this);
    }
    ~OwningReserve() { IdleReserves::shared().remove(*this); }

    std::size_t releaseIfUnusedSince(Clock::time_point unusedSince) override {
        if (lastUse_ >= unusedSince || !owned_) return 0;
        owned_.reset();
        return 7;
    }

private:
    std::unique_ptr<CountedReserve> owned_;
    const Clock::time_point lastUse_;
};

}  // namespace

TEST(IdleReserves, AReserveLetGoDuringASweepIsPassedOverWithoutWaitingForTheSweep) {
    // Last used in the future as far as the periodic sweeps are concerned: only the sweeps below reach them.
    const auto now = IdleReserve::Clock::now();
    auto owned = std::make_unique<CountedReserve>(500, now + std::chrono::hours(1));
    CountedReserve* ownedReserve = owned.get();
    IdleReserves::shared().remove(*ownedReserve);
    OwningReserve owner(std::move(owned), now + std::chrono::hours(1));
    IdleReserves::shared().add(*ownedReserve);  // after its owner: the sweep reaches the owner first
    EXPECT_EQ(IdleReserves::shared().sweep(now + std::chrono::hours(2)), 7u) << "the owned reserve is gone";
    EXPECT_EQ(IdleReserves::shared().sweep(now + std::chrono::hours(2)), 0u);
}
