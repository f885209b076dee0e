#include "Platform/Media/FrameCadence.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "Platform/Core/IntegerMath.h"

namespace Platform::Media {
namespace {

constexpr FrameRate commonRates[] = {{24000, 1001}, {24, 1},       {25, 1}, {30000, 1001}, {30, 1},  {48, 1},
                                     {50, 1},       {60000, 1001}, {60, 1}, {100, 1},      {120, 1}, {240, 1}};
// How far a clock's jitter may move a measured rate from the rate it runs at.
constexpr double jitterTolerance = 0.02;
// Containers that round times to milliseconds (Matroska) move a steady frame by up to this much.
constexpr double roundingSeconds = 0.001;
// The share of the shortest steps taken for glitches (a frame stamped twice, or next to one stamped late) rather
// than for the length of the fastest run's steps.
constexpr double glitchShare = 0.05;
// Steps up to this much longer than the shortest belong to the fastest run (a clock wobbling by a quarter of a
// step); a left-out frame makes a step twice as long.
constexpr double runSpread = 1.5;
// How near the rate of the whole span's grid must be to the run's for the frames to lie on that grid.
constexpr double gridAgreement = 0.02;

FrameRate firstKnown(const std::vector<FrameRate>& rates) {
    const auto known = std::find_if(rates.begin(), rates.end(), [](const FrameRate& rate) { return rate.isKnown(); });
    return known == rates.end() ? FrameRate{} : *known;
}

// The rate of `steps` steps over `ticks` ticks of numerator/denominator seconds, exactly, when it fits.
FrameRate exactRate(std::int64_t steps, std::int64_t ticks, const FrameTimestamps& timestamps) {
    if (ticks <= 0 || timestamps.tickNumerator <= 0 || timestamps.tickDenominator <= 0) return {};
    const Core::Int128 numerator = static_cast<Core::Int128>(steps) * timestamps.tickDenominator;
    const Core::Int128 denominator = static_cast<Core::Int128>(ticks) * timestamps.tickNumerator;
    Core::Int128 a = numerator, b = denominator;
    while (b != 0) {
        const Core::Int128 rest = a % b;
        a = b;
        b = rest;
    }
    const Core::Int128 n = numerator / a, d = denominator / a;
    if (n > std::numeric_limits<int>::max() || d > std::numeric_limits<int>::max()) return {};
    return {static_cast<int>(n), static_cast<int>(d)};
}

// A measured rate and how far off it may be, as a share of it.
struct Measured {
    double rate = 0;
    double uncertainty = 0;
};

// Frames per second of the fastest steady run: the mean of the steps near the shortest ones, over which a clock's
// wobble evens out (a frame stamped late makes the next step short). When every frame lies on that run's grid (the
// others left out, as a phone does), the number of its steps over the whole span tells the rate more closely; the
// wobble of the first and last frames is then what is left of the error.
Measured fastestRun(const std::vector<std::int64_t>& ticks, double tickSeconds) {
    std::vector<std::int64_t> steps;
    steps.reserve(ticks.size() - 1);
    for (std::size_t i = 1; i < ticks.size(); ++i) steps.push_back(ticks[i] - ticks[i - 1]);
    std::sort(steps.begin(), steps.end());
    // The glitches count in the mean (a short step follows a late frame) but do not set the run's length.
    const auto shortest = static_cast<double>(steps[static_cast<std::size_t>(glitchShare * (steps.size() - 1))]);
    const auto runEnd = std::upper_bound(steps.begin(), steps.end(), shortest * runSpread,
                                         [](double limit, std::int64_t step) { return limit < step; });
    const double runLength = static_cast<double>(runEnd - steps.begin());
    const double runStep = static_cast<double>(std::accumulate(steps.begin(), runEnd, std::int64_t{0})) / runLength;
    const double wobble = static_cast<double>(*(runEnd - 1) - steps.front() + 1);
    const double span = static_cast<double>(ticks.back() - ticks.front());
    const double runRate = 1.0 / (runStep * tickSeconds);
    double slots = 0;  // steps of the run's length over the whole span: a longer step is a frame or more left out
    for (const std::int64_t step : steps) slots += std::max(1.0, std::round(static_cast<double>(step) / runStep));
    const double gridRate = slots / (span * tickSeconds);
    if (std::abs(gridRate - runRate) <= gridAgreement * runRate) return {gridRate, wobble / span};
    return {runRate, wobble / (runStep * runLength)};
}

// The common editing rate of a measured run; a whole rate rather than its 1000/1001 neighbour unless the
// measurement rules it out, since the clocks of phones and screen recorders count whole rates.
FrameRate nominalRate(const Measured& run) {
    const FrameRate common = commonEditingRate(run.rate);
    if (common.denominator != 1001) return common;
    const FrameRate whole{static_cast<int>(std::lround(common.framesPerSecond())), 1};
    return std::abs(whole.framesPerSecond() - run.rate) <= run.uncertainty * run.rate ? whole : common;
}

}  // namespace

FrameRate commonEditingRate(double framesPerSecond) {
    if (!std::isfinite(framesPerSecond) || framesPerSecond <= 0) return {};
    const FrameRate* nearest = nullptr;
    double nearestDistance = jitterTolerance;
    for (const FrameRate& rate : commonRates) {
        const double distance = std::abs(framesPerSecond - rate.framesPerSecond()) / rate.framesPerSecond();
        if (distance <= nearestDistance) {
            nearest = &rate;
            nearestDistance = distance;
        }
    }
    if (nearest) return *nearest;
    for (const FrameRate& rate : commonRates)
        if (rate.framesPerSecond() > framesPerSecond) return rate;
    const double whole = std::ceil(framesPerSecond);
    if (whole > std::numeric_limits<int>::max()) return {};
    return {static_cast<int>(whole), 1};
}

FrameCadence frameCadence(FrameTimestamps timestamps, const std::vector<FrameRate>& statedRates) {
    const FrameRate stated = firstKnown(statedRates);
    auto& ticks = timestamps.ticks;
    std::sort(ticks.begin(), ticks.end());
    ticks.erase(std::unique(ticks.begin(), ticks.end()), ticks.end());
    std::int64_t spanTicks = 0;
    if (ticks.size() < 3 || timestamps.tickNumerator <= 0 || timestamps.tickDenominator <= 0 ||
        __builtin_sub_overflow(ticks.back(), ticks.front(), &spanTicks))
        return {stated, false};

    const double tickSeconds = static_cast<double>(timestamps.tickNumerator) / timestamps.tickDenominator;
    const auto steps = static_cast<double>(ticks.size() - 1);
    const double span = static_cast<double>(spanTicks) * tickSeconds;
    const double step = span / steps;
    double deviation = 0;
    for (std::size_t i = 0; i < ticks.size(); ++i)
        deviation = std::max(deviation, std::abs(static_cast<double>(ticks[i] - ticks.front()) * tickSeconds -
                                                 static_cast<double>(i) * step));
    const double rounding = std::max(tickSeconds, roundingSeconds);
    if (deviation > rounding) return {nominalRate(fastestRun(ticks, tickSeconds)), true};

    // The rates the steady grid allows, each frame moved by up to the rounding.
    const double lowest = steps / (span + 2 * rounding);
    const double highest =
        span > 2 * rounding ? steps / (span - 2 * rounding) : std::numeric_limits<double>::infinity();
    const auto allowed = [&](const FrameRate& rate) {
        return rate.isKnown() && rate.framesPerSecond() >= lowest && rate.framesPerSecond() <= highest;
    };
    // Seen only in part, a stream whose container states another rate (its average, say) changes later on.
    const auto contradicts = [&](const FrameRate& rate) { return rate.isKnown() && !allowed(rate); };
    if (!timestamps.wholeStream && std::any_of(statedRates.begin(), statedRates.end(), contradicts))
        return {commonEditingRate(1.0 / step), true};
    for (const FrameRate& rate : statedRates)
        if (allowed(rate)) return {rate, false};
    if (const FrameRate common = commonEditingRate(1.0 / step); allowed(common)) return {common, false};
    if (stated.isKnown()) return {stated, false};
    return {exactRate(static_cast<std::int64_t>(ticks.size() - 1), spanTicks, timestamps), false};
}

}  // namespace Platform::Media
