#pragma once
// Dates as stored in our records and files.
//
// - Seconds since the reference date 2001-01-01T00:00:00Z as a double, the number form of dates in
//   JSON records.
// - ISO 8601 internet date-time text. Written in UTC as "YYYY-MM-DDTHH:MM:SSZ", optionally with a
//   fraction of a second (truncated, never rounded up into the next second). Read strictly: that form,
//   with "Z" or a numeric offset "+HH:MM"/"-HH:MM", upper-case "T" and "Z" only, a fraction of one to
//   nine digits when fractions are accepted, real calendar dates, no leap second (":60"). Anything else
//   gives nothing.
// Time points are std::chrono::system_clock's (nanoseconds, years 1678 to 2262 on Linux).

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace Platform::Core::Dates {

using TimePoint = std::chrono::system_clock::time_point;

/// 2001-01-01T00:00:00Z.
TimePoint referenceDate();

double secondsSinceReferenceDate(TimePoint time);
/// The time point nearest to `seconds`; nothing when it is not finite or outside the clock's range.
std::optional<TimePoint> fromSecondsSinceReferenceDate(double seconds);

/// UTC text with `fractionDigits` digits of fraction (0 to 9; 0 writes whole seconds and no point).
std::string formatIso8601(TimePoint time, int fractionDigits = 0);

enum class Fraction { accepted, refused };

/// Reads ISO 8601 internet date-time text as described above.
std::optional<TimePoint> parseIso8601(std::string_view text, Fraction fraction = Fraction::accepted);

}  // namespace Platform::Core::Dates
