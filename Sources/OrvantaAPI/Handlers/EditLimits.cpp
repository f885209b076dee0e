#include "OrvantaAPI/Handlers/EditLimits.h"

#include "CoreMediaPlus/ExactSpeed.h"

namespace OrvantaAPI {

using CoreMediaPlus::Rational;

namespace {

bool isWithinTimeBound(const Rational& time) {
    return !(Rational(maxTimeSeconds, 1) < time) && !(time < Rational(-maxTimeSeconds, 1));
}

constexpr double minFramesPerSecond = 1;
constexpr double maxFramesPerSecond = 240;

}  // namespace

bool isRepresentableTime(const Rational& time) {
    return time.isValid() && time.denominator() <= maxTimeDenominator && isWithinTimeBound(time);
}

std::optional<std::string> timeRefusal(const Rational& time, std::string_view what) {
    if (!time.isValid() || time.denominator() > maxTimeDenominator) return "Invalid " + std::string(what);
    if (!isWithinTimeBound(time)) return "Invalid " + std::string(what) + ": beyond 100 hours";
    return std::nullopt;
}

std::optional<std::string> clipStartRefusal(const Rational& time, std::string_view what) {
    if (auto refusal = timeRefusal(time, what)) return refusal;
    // Nothing plays or exports before zero: a clip there would be cut off unseen.
    if (time < Rational::zero()) return "Invalid " + std::string(what) + ": before zero";
    return std::nullopt;
}

std::optional<std::string> sourceRangeRefusal(const Rational& sourceIn, const Rational& sourceOut) {
    if (auto refusal = timeRefusal(sourceIn, "sourceIn")) return refusal;
    if (auto refusal = timeRefusal(sourceOut, "sourceOut")) return refusal;
    // An empty or backward range has no length to play: a clip of it would show nothing or run backwards.
    if (!(sourceIn < sourceOut)) return "Invalid source range";
    return std::nullopt;
}

std::optional<std::string> speedRefusal(double speed) {
    // An ordinary comparison, so that NaN fails as well.
    if (!(speed > 0.0)) return "Speed must be positive";
    if (speed < CoreMediaPlus::minimumSpeed) return "Speed must be at least 0.000001: a slower clip would play nothing";
    if (!CoreMediaPlus::exactSpeed(speed)) return "Speed must be below 1000000000000";
    return std::nullopt;
}

std::optional<std::string> transitionDurationRefusal(const Rational& duration) {
    if (!isRepresentableTime(duration) || duration < Rational::zero()) return "Invalid transition duration";
    // A transition of no length shows nothing, yet would hold the edit and keep a real one out.
    if (duration == Rational::zero()) return "A transition must be longer than zero";
    return std::nullopt;
}

std::optional<std::string> cueTimesRefusal(const Rational& start, const Rational& end) {
    // A cue that ends at or before its start would show nothing, and files written from it would carry a
    // negative duration.
    if (!(start < end)) return "A subtitle cue must end after it starts";
    return std::nullopt;
}

std::optional<std::string> fontSizeRefusal(double points) {
    // Laying out text of an absurd size costs the viewer and the exports unbounded memory and time.
    if (!(points >= 0 && points <= maxSubtitleFontSize)) return "A subtitle's font size must be from 0 to 1000 points";
    return std::nullopt;
}

std::optional<std::string> frameRateRefusal(const Rational& framesPerSecond) {
    const double perSecond =
        framesPerSecond.isValid() && framesPerSecond.denominator() > 0
            ? static_cast<double>(framesPerSecond.numerator()) / static_cast<double>(framesPerSecond.denominator())
            : 0;
    // A rate far beyond the presets makes an export of a few seconds write frames without end.
    if (!(perSecond >= minFramesPerSecond && perSecond <= maxFramesPerSecond))
        return "The frame rate must be from 1 to 240 frames per second";
    return std::nullopt;
}

}  // namespace OrvantaAPI
