#pragma once
// TrackMeterRelay: carries each track's meter from the mixer's render thread to the main executor. Every
// track has a cell of its own (made on the main executor when its tap is installed) that the render thread
// writes with atomics only; the first write after a delivery posts one delivery, which hands every track's
// loudest peaks since the last delivery to every subscribed handler (as the main meter does).
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "OrvantaAPI/Facades/LoudestPeak.h"
#include "Platform/Core/Executor.h"
#include "Platform/Core/Uuid.h"

namespace OrvantaAPI {

class TrackMeterRelay : public std::enable_shared_from_this<TrackMeterRelay> {
public:
    using Handler = std::function<void(const Platform::Core::Uuid& trackID, float leftPeak, float rightPeak)>;

    explicit TrackMeterRelay(Platform::Core::Executor& main) : main_(main) {}

    /// Main executor: the render-thread function measuring `trackID` into its cell.
    std::function<void(float, float)> meterOf(const Platform::Core::Uuid& trackID);
    /// Main executor: forgets the tracks not in `kept` (their meters are gone).
    void keepOnly(const std::function<bool(const Platform::Core::Uuid&)>& kept);

    void subscribe(std::uint64_t id, Handler handler);
    void unsubscribe(std::uint64_t id);
    bool hasSubscribers() const { return !handlers_.empty(); }
    std::size_t subscriberCount() const { return handlers_.size(); }
    /// No delivery reaches a handler from now on.
    void close();

private:
    struct Cell {
        LoudestPeak left;
        LoudestPeak right;
    };
    void measured();  // render thread
    void deliver();   // main executor

    Platform::Core::Executor& main_;
    std::map<Platform::Core::Uuid, std::shared_ptr<Cell>> cells_;
    std::map<std::uint64_t, std::shared_ptr<Handler>> handlers_;
    bool active_ = true;
    std::atomic<bool> pending_{false};
};

}  // namespace OrvantaAPI
