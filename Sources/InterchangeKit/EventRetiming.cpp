#include "InterchangeKit/EventRetiming.h"

#include <algorithm>
#include <cmath>

#include "CoreMediaPlus/ExactSpeed.h"
#include "InterchangeKit/FrameRate.h"

namespace InterchangeKit {

using CoreMediaPlus::Rational;

namespace {

/// A written speed is a decimal of at most this many digits after the point; more is no real list's.
constexpr int maxExactDecimals = 9;

Rational powerOfTen(int exponent) {
    std::int64_t value = 1;
    for (int i = 0; i < exponent; ++i) value *= 10;
    return Rational(value, 1);
}

/// True when `length` is more than one frame at `rate`: a range given on purpose, not only an entry frame.
bool isRangeGiven(const Rational& length, const Rational& rate) {
    return length.isValid() && Rational(1, 1) < length * rate;
}

/// The motion speed as written ("047.6" with one decimal), exactly, in frames per second.
std::optional<Rational> writtenMotionSpeed(const EDLEditEvent& event) {
    if (!event.motionSpeed || !std::isfinite(*event.motionSpeed)) return std::nullopt;
    const double value = *event.motionSpeed;
    if (event.motionSpeedDecimals <= maxExactDecimals) {
        const double scaled = value * std::pow(10.0, event.motionSpeedDecimals);
        if (std::fabs(scaled) < 1e15) return Rational(std::llround(scaled), 1) / powerOfTen(event.motionSpeedDecimals);
    }
    if (std::fabs(value) >= 1e12) return Rational(value < 0 ? -1'000'000'000'000 : 1'000'000'000'000, 1);
    return CoreMediaPlus::exactSpeed(value);
}

/// Takes the speed of the event's motion line into `retiming`, as the header says.
void applyMotion(EventRetiming& retiming, const EDLEditEvent& event, const Rational& rate,
                 const Rational& sourceLength) {
    const std::int64_t nominal = nominalFrameRate(rate);
    const auto written = writtenMotionSpeed(event);
    if (!written || nominal < 1 || Rational(nominal * EventRetiming::maxSpeedFactor, 1) < written->abs()) {
        retiming.motionIgnored = true;
        return;
    }
    retiming.speed = *written / Rational(nominal, 1);
    if (*written == Rational::zero()) return;
    if (isRangeGiven(sourceLength, rate)) {
        // Lists round the speed to their last written digit: a range that fits it within that gives it exactly.
        const Rational halfLastDigit =
            Rational(1, 2) / powerOfTen(std::min(event.motionSpeedDecimals, maxExactDecimals));
        const Rational ratio = sourceLength / retiming.recordLength;
        if ((ratio * Rational(nominal, 1) - written->abs()).abs() <= halfLastDigit) {
            retiming.speed = *written < Rational::zero() ? Rational::zero() - ratio : ratio;
        } else {
            // The written speed stands; its range is a whole number of frames, so it may be half a frame off.
            const Rational run = retiming.recordLength * retiming.speed.abs();
            retiming.motionMisfits = Rational(1, 2) / rate < (sourceLength - run).abs();
        }
    }
}

}  // namespace

std::optional<EventRetiming> retimingOf(const EDLEditEvent& event, const Rational& rate) {
    EventRetiming retiming;
    retiming.recordLength = event.recordOut - event.recordIn;
    if (!retiming.recordLength.isValid() || retiming.recordLength <= Rational::zero()) return std::nullopt;
    const Rational sourceLength = event.sourceOut - event.sourceIn;
    if (event.motionSpeed) applyMotion(retiming, event, rate, sourceLength);
    if (!event.motionSpeed || retiming.motionIgnored) {
        if (sourceLength.isValid() && sourceLength > Rational::zero() && sourceLength != retiming.recordLength) {
            retiming.oneFrameLonger = sourceLength - retiming.recordLength == Rational(1, 1) / rate;
            if (!retiming.oneFrameLonger) retiming.speed = sourceLength / retiming.recordLength;
        }
    }
    // The timeline keeps speeds as fractions of denominators up to a million.
    if (!retiming.speed.isValid()) return std::nullopt;
    if (const auto held = CoreMediaPlus::exactSpeed(retiming.speed.seconds()); held && *held != retiming.speed) {
        retiming.speed = *held;
        retiming.speedApproximated = true;
    }
    retiming.firstSourceTime = event.sourceIn;
    if (retiming.speed < Rational::zero())
        retiming.firstSourceTime = event.sourceIn + retiming.recordLength * retiming.speed.abs();
    if (!retiming.speed.isValid() || !retiming.firstSourceTime.isValid()) return std::nullopt;
    return retiming;
}

}  // namespace InterchangeKit
