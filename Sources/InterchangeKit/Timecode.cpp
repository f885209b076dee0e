/*
 * Converts between exact times, frame counts and timecode text. Times are rounded to a frame
 * count, which is then formatted; parsing goes the other way and divides the count by the exact
 * rate. Drop-frame counting changes only the labels: formatting adds the skipped numbers to the
 * count, and parsing subtracts them again. Both directions must use the same skip rule, or text
 * would not read back to the frame it came from.
 */
#include "InterchangeKit/Timecode.h"

#include <array>
#include <cstdio>

#include "InterchangeKit/FrameRate.h"
#include "Platform/Core/IntegerMath.h"
#include "Platform/Core/NumberParser.h"

namespace InterchangeKit {

using CoreMediaPlus::Rational;
using Platform::Core::Int128;

namespace {

/// Frame numbers skipped at the start of each minute: 2 at 29.97, 4 at 59.94.
std::int64_t droppedPerMinute(std::int64_t nominal) { return nominal / 15; }

// The flag has no effect at a rate without drop-frame counting, such as 25, so callers may pass it
// unchecked.
bool usesDropFrame(const Rational& rate, bool dropFrame) { return dropFrame && hasDropFrameTimecode(rate); }

/// The frame number shown for a frame count under drop-frame counting.
std::int64_t dropFrameLabel(std::int64_t frames, std::int64_t nominal) {
    const std::int64_t drop = droppedPerMinute(nominal);
    // At a nominal 30, ten minutes hold 18000 - 18 = 17982 frames, as the tenth minute skips
    // nothing, and a skipping minute holds 1798.
    const std::int64_t perTenMinutes = nominal * 600 - drop * 9;
    const std::int64_t perMinute = nominal * 60 - drop;
    const std::int64_t tens = frames / perTenMinutes;
    const std::int64_t rest = frames % perTenMinutes;
    std::int64_t label = frames + drop * 9 * tens;
    // The first minute of each ten is longer by `drop`, hence the subtraction. Frame 1799 adds
    // nothing and shows 00:00:59;29; frame 1800 adds 2 and shows 00:01:00;02.
    if (rest > drop) label += drop * ((rest - drop) / perMinute);
    return label;
}

std::int64_t readField(std::string_view text, std::string_view whole) {
    // Digits only, so signs, blanks and empty fields are refused. The upper limit keeps the later
    // multiplication to frames within 64 bits.
    const bool digitsOnly = !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    const auto value = digitsOnly ? Platform::Core::NumberParser::parseInt64(text) : std::nullopt;
    if (!value || *value > 1'000'000) throw TimecodeError("\"" + std::string(whole) + "\" is not a timecode");
    return *value;
}

}  // namespace

std::optional<std::int64_t> frameCountAt(const Rational& time, const Rational& rate) {
    if (!time.isValid() || !rate.isValid() || time.numerator() < 0 || rate.numerator() <= 0) return std::nullopt;
    // round(t·r) with halves up: floor((2·tn·rn + td·rd) / (2·td·rd)), all in 128 bits.
    const Int128 n = static_cast<Int128>(time.numerator()) * rate.numerator();
    const Int128 d = static_cast<Int128>(time.denominator()) * rate.denominator();
    // Integer division equals floor here because negative input was refused above. For 1/50 s at
    // 25, n is 25 and d is 50, so (50 + 50) / 100 = 1: the half frame goes up.
    const Int128 frames = (2 * n + d) / (2 * d);
    if (frames > Platform::Core::int64Max) return std::nullopt;
    return static_cast<std::int64_t>(frames);
}

std::string formatTimecode(std::int64_t frames, const Rational& rate, bool dropFrame) {
    const std::int64_t nominal = nominalFrameRate(rate);
    if (nominal < 1 || frames < 0) return "00:00:00:00";
    const bool drop = usesDropFrame(rate, dropFrame);
    // From here on the label is split as if each second had `nominal` numbers, which is valid only
    // once the skipped ones are added.
    const std::int64_t label = drop ? dropFrameLabel(frames, nominal) : frames;
    const std::int64_t seconds = label / nominal;
    std::array<char, 64> text{};
    // Hours do not wrap at 24, and two digits are a minimum width, so 100 hours print as three
    // digits.
    std::snprintf(text.data(), text.size(), "%02lld:%02lld:%02lld%c%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60), drop ? ';' : ':',
                  static_cast<long long>(label % nominal));
    return text.data();
}

std::string rationalToTimecode(const Rational& time, const Rational& rate, bool dropFrame) {
    const auto frames = frameCountAt(time, rate);
    return frames ? formatTimecode(*frames, rate, dropFrame) : "00:00:00:00";
}

std::int64_t parseTimecodeFrames(std::string_view text, const Rational& rate, bool dropFrame) {
    const std::int64_t nominal = nominalFrameRate(rate);
    if (nominal < 1) throw TimecodeError("no frame rate to read \"" + std::string(text) + "\" with");
    std::array<std::string_view, 4> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // Only the last separator may be ";" or "."; it does not select drop-frame counting, the
        // argument does. The fourth field takes the remaining text, so a fifth field fails the
        // digit check.
        const std::size_t end = i < 3 ? text.find_first_of(i < 2 ? ":" : ":;.", start) : text.size();
        if (end == std::string_view::npos) throw TimecodeError("\"" + std::string(text) + "\" is not a timecode");
        fields[i] = text.substr(start, end - start);
        start = end + 1;
    }
    const std::int64_t hours = readField(fields[0], text), minutes = readField(fields[1], text),
                       seconds = readField(fields[2], text), frames = readField(fields[3], text);
    // Frames are checked against the nominal rate, so 29 is the highest at 30000/1001. Hours have
    // just the general field limit.
    if (minutes >= 60 || seconds >= 60 || frames >= nominal)
        throw TimecodeError("\"" + std::string(text) + "\" has a field out of range at " + std::to_string(nominal) +
                            " frames per second");
    std::int64_t count = ((hours * 60 + minutes) * 60 + seconds) * nominal + frames;
    if (usesDropFrame(rate, dropFrame)) {
        const std::int64_t drop = droppedPerMinute(nominal);
        // These labels belong to no frame: at a nominal 30, 00:01:00;00 and ;01 do not exist, but
        // 00:10:00;00 does.
        if (seconds == 0 && frames < drop && minutes % 10 != 0)
            throw TimecodeError("\"" + std::string(text) + "\" names a frame that drop-frame timecode skips");
        const std::int64_t totalMinutes = hours * 60 + minutes;
        // Minutes divisible by ten skip nothing. 00:01:00;02 is label 1802 less 2, frame 1800;
        // 00:10:00;00 is 18000 less 2 × 9, frame 17982.
        count -= drop * (totalMinutes - totalMinutes / 10);
    }
    return count;
}

Rational parseTimecode(std::string_view text, const Rational& rate, bool dropFrame) {
    const std::int64_t frames = parseTimecodeFrames(text, rate, dropFrame);
    // frames / rate; hours are bounded above, so the product fits.
    const Rational time = Rational(frames, 1) / rate;
    if (!time.isValid()) throw TimecodeError("\"" + std::string(text) + "\" is out of range");
    return time;
}

}  // namespace InterchangeKit
