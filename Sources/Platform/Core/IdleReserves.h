#pragma once
// IdleReserves: memory kept for reuse (pools of frame buffers and scratch planes) handed back to the system
// once nothing has drawn on it for a while. While frames are composed steadily (playback, export) each pool
// is used every frame and keeps its blocks, so steady rendering faults in no fresh pages; once the editor
// stops composing (paused, the pre-rendered window complete) its pools sit unused, and a sweep shortly after
// frees what they keep and returns the heap's free pages to the system (freed large blocks otherwise stay
// in the allocator's arenas).
//
// A reserve registers itself while it exists; its destructor unregisters it, waiting for a sweep in flight,
// so a sweep never reaches a reserve that is gone. Sweeps run on a thread of their own, started with the
// first registration, every `sweepPeriod`, releasing what has been unused for `idleDelay`; that thread also
// returns the heap's free pages once each time the process goes quiet after work. Thread-safe.

#include <chrono>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace Platform::Core {

class IdleReserve {
public:
    using Clock = std::chrono::steady_clock;
    /// Frees what the reserve keeps when it was last drawn on before `unusedSince`; returns the bytes freed
    /// (a reserve that cannot count them returns a smaller positive figure; 0 means nothing was freed).
    /// Memory handed out to users is theirs: only idle blocks go. Runs on the sweeper's thread while the
    /// registry is locked for the sweep: it must not destroy itself nor wait for another thread's reserve;
    /// what it frees may let go of another reserve's last owner (that reserve is then passed over).
    virtual std::size_t releaseIfUnusedSince(Clock::time_point unusedSince) = 0;

protected:
    IdleReserve() = default;
    ~IdleReserve() = default;
};

class IdleReserves {
public:
    static constexpr std::chrono::seconds idleDelay{2};
    static constexpr std::chrono::milliseconds sweepPeriod{1000};

    /// The process's registry (never destroyed: reserves with static lifetimes unregister into it at exit).
    static IdleReserves& shared();

    void add(IdleReserve& reserve);
    /// Returns once no sweep is inside `reserve` (at once when called by a release during a sweep).
    void remove(IdleReserve& reserve);

    /// Asks every reserve to release what was unused since `unusedSince`; when any released memory, the
    /// heap's free pages go back to the system. Returns the bytes the reserves freed.
    std::size_t sweep(IdleReserve::Clock::time_point unusedSince);

private:
    IdleReserves() = default;

    std::mutex sweeping_;  ///< held for a whole sweep, and by `remove`
    std::mutex listLock_;  ///< guards the four below
    std::vector<IdleReserve*> reserves_;
    std::vector<IdleReserve*> notSweptYet_;  ///< the sweep in progress's, last to sweep first
    std::thread::id sweepingThread_;         ///< the thread inside a sweep, if any
    bool sweeperStarted_ = false;
};

}  // namespace Platform::Core
