/*
 * Measures a command as the difference of two clock readings: the before-hook stores its reading
 * in the shared storage, the after-hook takes it out again and logs the difference. The storage
 * does its own locking, so the hooks hold no lock while they read the clock or write the log.
 */
#include "CommandBus/Middleware/PerformanceMiddleware.h"

#include "Platform/Core/Log.h"

#include <array>
#include <charconv>
#include <chrono>

namespace CommandBus {
namespace {

constexpr std::string_view performancePrefix = "[Performance] ";

// "%.3f" without the locale's decimal separator.
std::string threeDecimals(double seconds) {
    std::array<char, 64> buffer{};
    auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds, std::chars_format::fixed, 3);
    // A value too long for the buffer, such as 1e70 with its 71 integer digits, is reported as an
    // error and printed as "?".
    if (error != std::errc()) return "?";
    // to_chars writes no terminator, so the returned end pointer bounds the text.
    return std::string(buffer.data(), end);
}

}  // namespace

PerformanceMiddleware::PerformanceMiddleware(double warningThreshold, Clock clock)
    : warningThreshold_(warningThreshold), clock_(std::move(clock)) {}

double PerformanceMiddleware::monotonicSeconds() {
    // The origin of steady_clock is unspecified, so only differences between two readings mean
    // anything.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Platform::Core::Task<bool> PerformanceMiddleware::beforeExecute(AnyCommand command) {
    const std::string typeIdentifier(command->typeIdentifier());
    const double start = clock_();
    storage_.store(typeIdentifier, start);
    co_return true;
}

Platform::Core::Task<void> PerformanceMiddleware::afterExecute(AnyCommand command, CommandResult) {
    const std::string typeIdentifier(command->typeIdentifier());
    // Read before the lookup, so that waiting for the storage's lock is not counted as the
    // command's time.
    const double end = clock_();
    const auto start = storage_.take(typeIdentifier);
    if (!start) co_return;
    const double elapsed = end - *start;
    // The unrounded time is compared: with a threshold of 0.5, 0.5004 s warns although it prints
    // as 0.500s.
    if (elapsed > warningThreshold_)
        Platform::Core::Log::line(performancePrefix, "WARNING: " + typeIdentifier + " took " + threeDecimals(elapsed) +
                                                         "s (threshold: " + threeDecimals(warningThreshold_) + "s)");
    else Platform::Core::Log::line(performancePrefix, typeIdentifier + " completed in " + threeDecimals(elapsed) + "s");
}

void PerformanceMiddleware::TimingStorage::store(const std::string& typeIdentifier, double start) {
    std::lock_guard lock(mutex_);
    // A plain insert would keep a start time left by a dispatch that never finished, and the next
    // one would be measured from it.
    startTimes_.insert_or_assign(typeIdentifier, start);
}

std::optional<double> PerformanceMiddleware::TimingStorage::take(const std::string& typeIdentifier) {
    // Lookup and removal share one lock, so two completions of the same type cannot both take the
    // same start time.
    std::lock_guard lock(mutex_);
    auto found = startTimes_.find(typeIdentifier);
    if (found == startTimes_.end()) return std::nullopt;
    double start = found->second;
    startTimes_.erase(found);
    return start;
}

}  // namespace CommandBus
