/*
 * Turns doubles (pointer positions, drags, seconds) and exact times into frame starts, offsets and
 * labels. A double is made a whole count of ticks or frames once, and the result is built from
 * that count as an exact Rational, so rounding errors don't add up. The frame functions pass their
 * rate through usableFrameRate and rebuild times with frameDuration. No function keeps state.
 */
#include "OrvantaApp/Common/TimeMapping.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "CoreMediaPlus/FrameTimecode.h"

namespace OrvantaApp::TimeMapping {

namespace {

struct WholeAndFrames {
    std::int64_t wholeSeconds = 0;
    std::int64_t frames = 0;
};

// Whole seconds of a non-negative time and the frames into that second, both exact.
WholeAndFrames split(const Rational& time, const Rational& frameRate) {
    if (!time.isValid() || time < Rational::zero() || !frameRate.isValid() || frameRate <= Rational::zero()) return {};
    // Integer division is a floor only because negative times returned above. 7/2 s at 24 per
    // second gives 3 whole seconds, a fraction of 1/2 and frame 12.
    const std::int64_t whole = time.numerator() / time.denominator();
    const Rational fraction = time - Rational(whole, 1);
    return {whole, fraction.frameNumber(frameRate)};
}

template <class... Args>
std::string format(const char* pattern, Args... args) {
    char buffer[96];
    const int length = std::snprintf(buffer, sizeof buffer, pattern, args...);
    // snprintf returns the length it wanted, which can exceed the buffer, or a negative number on
    // failure; the clamp keeps the string within 0 to 95 characters.
    return std::string(buffer, static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(sizeof buffer) - 1)));
}

}  // namespace

double seconds(const Rational& time) { return time.seconds(); }

double xForTime(const Rational& time, double pixelsPerSecond) { return time.seconds() * pixelsPerSecond; }

Rational timeForX(double x, double pixelsPerSecond) {
    double s = x / pixelsPerSecond;
    if (!(s >= 0)) s = 0;  // negative or not a number
    return Rational::fromSeconds(s, timescale);
}

Rational offsetForDrag(double dx, double pixelsPerSecond) {
    const double ticks = std::trunc(dx / pixelsPerSecond * timescale);
    // A double outside the 64-bit range must not be cast, and a zero zoom gives infinity or NaN;
    // such drags count as no movement.
    if (!std::isfinite(ticks) || std::fabs(ticks) > 9.0e18) return Rational::zero();
    return Rational(static_cast<std::int64_t>(ticks), timescale);
}

Rational usableFrameRate(const Rational& rate) {
    return rate.isValid() && rate > Rational::zero() ? rate : Rational(24, 1);
}

Rational frameDuration(const Rational& rate) {
    const Rational usable = usableFrameRate(rate);
    // The reciprocal of the rate: 30000/1001 gives 1001/30000 s. A usable rate has a positive
    // numerator, so the new denominator isn't zero.
    return Rational(usable.denominator(), usable.numerator());
}

namespace {

// Frame `index` at a usable rate, exactly; 0 for a count too large to be a time.
Rational frameStart(double index, const Rational& rate) {
    if (!std::isfinite(index) || index <= 0) return Rational::zero();
    if (index > 1.0e12) index = 1.0e12;  // far beyond any timeline, still exact in 64 bits
    const Rational frames(static_cast<std::int64_t>(index), 1);
    return frames * frameDuration(rate);
}

// A position a hair short of a frame's start still names that frame: the double division of an exact
// frame position can land just below the whole number.
constexpr double frameTolerance = 1.0e-6;

}  // namespace

Rational frameAtX(double x, double pixelsPerSecond, const Rational& rate) {
    // `seconds()` on a rate is just its value as a double. At x = 50, zoom 40 and 24 per second
    // this is 1.25 × 24 = 30, so the result is 30/24 = 5/4 s.
    const double frames = x / pixelsPerSecond * usableFrameRate(rate).seconds();
    return frameStart(std::floor(frames + frameTolerance), rate);
}

Rational nearestFrame(double seconds, const Rational& rate) {
    return frameStart(std::floor(seconds * usableFrameRate(rate).seconds() + 0.5), rate);
}

Rational nearestFrame(const Rational& time, const Rational& rate) {
    if (!time.isValid()) return time;
    if (time <= Rational::zero()) return Rational::zero();
    const Rational usable = usableFrameRate(rate);
    // Exact: the frame holding time + half a frame.
    const Rational shifted = time + frameDuration(usable) / Rational(2, 1);
    // If the exact sum can't be represented, the double overload gives the answer instead.
    if (!shifted.isValid()) return nearestFrame(time.seconds(), usable);
    return Rational(shifted.frameNumber(usable), 1) * frameDuration(usable);
}

Rational frameAtOrAfter(const Rational& time, const Rational& rate) {
    if (!time.isValid()) return time;
    if (time <= Rational::zero()) return Rational::zero();
    const Rational usable = usableFrameRate(rate);
    const Rational start = Rational(time.frameNumber(usable), 1) * frameDuration(usable);
    // 1/10 s at 24 per second lies in frame 2, which starts at 1/12 s, so frame 3 at 1/8 s is
    // returned.
    return start < time ? start + frameDuration(usable) : start;
}

bool isOnFrame(const Rational& time, const Rational& rate) {
    if (!time.isValid()) return false;
    const Rational frames = time * usableFrameRate(rate);
    return frames.isValid() && frames.denominator() == 1;
}

double contentWidth(double visibleWidth, const Rational& duration, double pixelsPerSecond) {
    return std::max(visibleWidth, duration.seconds() * pixelsPerSecond + 200);
}

std::string timecode(const Rational& time, const Rational& frameRate) {
    return CoreMediaPlus::frameTimecode(time, frameRate);
}

std::string minutesTimecode(const Rational& time, const Rational& frameRate) {
    // The rate is made usable first, because split returns zero seconds as well as zero frames for
    // a bad rate.
    const auto [w, f] = split(time, usableFrameRate(frameRate));
    return format("%02" PRId64 ":%02" PRId64 ":%02" PRId64, w / 60, w % 60, f);
}

std::string rulerLabel(double seconds) {
    const auto s = static_cast<std::int64_t>(std::max(0.0, seconds));
    // 3725.9 is cut to 3725 and reads "1:02:05".
    if (s < 3600) return format("%" PRId64 ":%02" PRId64, s / 60, s % 60);
    return format("%" PRId64 ":%02" PRId64 ":%02" PRId64, s / 3600, (s % 3600) / 60, s % 60);
}

RulerTicks rulerTicks(double pixelsPerSecond) {
    if (pixelsPerSecond >= 80) return {1, 5};
    if (pixelsPerSecond >= 30) return {2, 10};
    return {5, 30};
}

}  // namespace OrvantaApp::TimeMapping
