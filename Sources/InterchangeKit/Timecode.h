#pragma once
// SMPTE timecode: hours, minutes, seconds and frames counted at a nominal whole rate. Drop-frame
// timecode (only at 30000/1001 and 60000/1001) skips the frame numbers 0 and 1 (0 to 3 at 59.94) at the
// start of every minute except each tenth, so the count keeps pace with the clock; it is written with
// ";" before the frames. Times are exact: frame n lasts from n / rate on.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "CoreMediaPlus/Rational.h"

namespace InterchangeKit {

/// A timecode text that cannot be read; the message says why.
class TimecodeError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

/// The frame nearest to `time` at `rate` (halves up); nothing for an invalid time or rate, a negative
/// time, or a count beyond 64 bits.
std::optional<std::int64_t> frameCountAt(const CoreMediaPlus::Rational& time, const CoreMediaPlus::Rational& rate);

/// "hh:mm:ss:ff" (drop-frame "hh:mm:ss;ff") of a frame count; hours are not wrapped at 24.
/// `dropFrame` is honoured only at the rates that have drop-frame timecode.
std::string formatTimecode(std::int64_t frames, const CoreMediaPlus::Rational& rate, bool dropFrame);

/// `formatTimecode` of the frame nearest to `time`; "00:00:00:00" when there is none (see frameCountAt)
/// or the rate counts no frames.
std::string rationalToTimecode(const CoreMediaPlus::Rational& time, const CoreMediaPlus::Rational& rate,
                               bool dropFrame);

/// The frame count of "hh:mm:ss:ff" (":" or ";" before the frames, ":" elsewhere; "." is also taken
/// before the frames). Fields are unsigned decimal numbers; minutes and seconds must be below 60,
/// frames below the nominal rate. With `dropFrame` (at a drop-frame rate) the skipped frame numbers are
/// refused. Throws TimecodeError.
std::int64_t parseTimecodeFrames(std::string_view text, const CoreMediaPlus::Rational& rate, bool dropFrame);

/// The time of the timecode's frame, frames / rate. Throws TimecodeError.
CoreMediaPlus::Rational parseTimecode(std::string_view text, const CoreMediaPlus::Rational& rate, bool dropFrame);

}  // namespace InterchangeKit
