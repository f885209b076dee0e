#pragma once
// Times each command between its two hooks and writes a "[Performance] " line (Platform::Core::Log):
//     [Performance] <id> completed in 0.250s
//     [Performance] WARNING: <id> took 0.750s (threshold: 0.500s)
// the warning when the elapsed time is greater than the threshold (equal is not a warning); numbers
// with three decimals and a point, whatever the locale.
//
// Start times are keyed by type identifier alone: a second dispatch of a type that starts before the
// first finished replaces the first start time, the first completion measures from it and removes it,
// and the second completion finds nothing and prints nothing. A dispatch that never reaches the
// after-hook leaves its start time until the next dispatch of that type replaces it.
//
// The hooks may be called from any thread; the start times are guarded by one lock, and the clock is
// read before taking it. The clock is a monotonic one (elapsed times do not jump with the wall
// clock); tests may give their own.

#include "CommandBus/CommandMiddleware.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace CommandBus {

class PerformanceMiddleware final : public CommandMiddleware {
public:
    /// Seconds from an arbitrary origin.
    using Clock = std::function<double()>;

    /// `warningThreshold` in seconds.
    explicit PerformanceMiddleware(double warningThreshold, Clock clock = monotonicSeconds);

    Platform::Core::Task<bool> beforeExecute(AnyCommand command) override;
    Platform::Core::Task<void> afterExecute(AnyCommand command, CommandResult result) override;

    static double monotonicSeconds();

private:
    // The start times of commands under way, by type identifier.
    class TimingStorage {
    public:
        void store(const std::string& typeIdentifier, double start);
        /// Removes and returns the start time stored under `typeIdentifier`.
        std::optional<double> take(const std::string& typeIdentifier);

    private:
        std::mutex mutex_;
        std::map<std::string, double> startTimes_;
    };

    const double warningThreshold_;
    const Clock clock_;
    TimingStorage storage_;
};

}  // namespace CommandBus
