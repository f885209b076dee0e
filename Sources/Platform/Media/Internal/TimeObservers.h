#pragma once
// Internal to Platform/Media: a player's periodic time observers. Ticks are posted to each observer's
// executor; a removed observer's ticks that are already queued find it inactive and do nothing, so
// removal on the observer's executor silences it at once. Guarded by the player's lock.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/Core/Executor.h"
#include "Platform/Core/MediaTime.h"

namespace Platform::Media::Internal {

class TimeObservers {
public:
    using Callback = std::function<void(const Core::MediaTime&)>;

    /// Returns the new observer's id (unique in the process, never 0).
    std::uint64_t add(std::int64_t intervalNanoseconds, Core::Executor& executor, Callback callback, std::int64_t now);
    /// False when no observer has this id.
    bool remove(std::uint64_t id);
    bool isEmpty() const { return observers_.empty(); }

    /// Ticks every observer now with `time` and restarts their periods.
    void tickAll(const Core::MediaTime& time, std::int64_t now);
    /// Ticks the observers whose period has run out.
    void tickDue(const Core::MediaTime& time, std::int64_t now);
    /// Restarts every period from `now` without ticking.
    void restartPeriods(std::int64_t now);
    /// The clock time of the next due tick; INT64_MAX without observers.
    std::int64_t nextDue() const;
    /// Deactivates every observer (the player is going away).
    void deactivateAll();

private:
    struct Shared {
        std::atomic<bool> active{true};
        Callback callback;
    };
    struct Observer {
        std::uint64_t id;
        std::int64_t interval;
        Core::Executor* executor;
        std::shared_ptr<Shared> shared;
        std::int64_t nextDue;
    };
    static void post(const Observer& observer, const Core::MediaTime& time);

    std::vector<Observer> observers_;
};

}  // namespace Platform::Media::Internal
