#include "Platform/Core/IdleReserves.h"

#include <ctime>
#include <thread>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Platform::Core {
namespace {

void trimHeap() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

std::chrono::nanoseconds processCpuTime() {
    timespec time{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

/// Trims the heap once each time the process goes quiet (under a twentieth of a core over a sweep period)
/// after real work (a tenth of a second of CPU since the last trim): the work (an edit's rebuild, a reply,
/// a save) may have freed pages the allocator keeps, and a quiet process will not reuse them soon.
class QuietHeapTrim {
public:
    void afterPeriod(std::chrono::nanoseconds period) {
        const auto now = processCpuTime();
        const auto used = now - lastSample_;
        lastSample_ = now;
        workSinceTrim_ += used;
        if (used * 20 >= period || workSinceTrim_ < std::chrono::milliseconds(100)) return;
        trimHeap();
        workSinceTrim_ = {};
    }

private:
    std::chrono::nanoseconds lastSample_ = processCpuTime();
    std::chrono::nanoseconds workSinceTrim_{};
};

}  // namespace

IdleReserves& IdleReserves::shared() {
    static auto* instance = new IdleReserves();
    return *instance;
}

void IdleReserves::add(IdleReserve& reserve) {
    bool startSweeper = false;
    {
        std::lock_guard lock(listLock_);
        reserves_.push_back(&reserve);
        startSweeper = !std::exchange(sweeperStarted_, true);
    }
    if (!startSweeper) return;
    // Detached: the registry lives as long as the process, and the sweeper only ever sleeps or sweeps.
    std::thread([this] {
        QuietHeapTrim quietTrim;
        for (;;) {
            std::this_thread::sleep_for(sweepPeriod);
            sweep(IdleReserve::Clock::now() - idleDelay);
            quietTrim.afterPeriod(sweepPeriod);
        }
    }).detach();
}

void IdleReserves::remove(IdleReserve& reserve) {
    {
        // From inside a sweep: a release let go of the last owner of another reserve (a dropped frame
        // whose pool was gone but for that frame). The sweep must not reach it, and must not be waited for.
        std::lock_guard lock(listLock_);
        if (sweepingThread_ == std::this_thread::get_id()) {
            std::erase(reserves_, &reserve);
            std::erase(notSweptYet_, &reserve);
            return;
        }
    }
    std::lock_guard sweeping(sweeping_);
    std::lock_guard lock(listLock_);
    std::erase(reserves_, &reserve);
}

std::size_t IdleReserves::sweep(IdleReserve::Clock::time_point unusedSince) {
    std::lock_guard sweeping(sweeping_);
    {
        std::lock_guard lock(listLock_);
        notSweptYet_.assign(reserves_.rbegin(), reserves_.rend());
        sweepingThread_ = std::this_thread::get_id();
    }
    std::size_t released = 0;
    for (;;) {
        IdleReserve* reserve = nullptr;
        {
            std::lock_guard lock(listLock_);
            if (notSweptYet_.empty()) {
                sweepingThread_ = {};
                break;
            }
            reserve = notSweptYet_.back();
            notSweptYet_.pop_back();
        }
        released += reserve->releaseIfUnusedSince(unusedSince);
    }
    if (released > 0) trimHeap();
    return released;
}

}  // namespace Platform::Core
