/*
 * Converts between SubRip time codes and millisecond counts using integer arithmetic throughout.
 * Reading cuts the code at its two colons, puts each whole-number part through the same bounded
 * digit check and adds up the results. The fraction takes a more lenient path that yields zero
 * where the other parts would reject the code. Writing splits a count by division, and a Rational
 * time is first reduced to such a count.
 */
#include "TimelineKit/SubRipTimecode.h"

#include "Platform/Core/NumberParser.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace TimelineKit::SubRipTimecode {
namespace {

bool allDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

/// A field of one or more ASCII digits no larger than `maxField`.
std::optional<std::int64_t> field(std::string_view text) {
    // The empty test is needed because `allDigits` is true for empty text.
    if (text.empty() || !allDigits(text)) return std::nullopt;
    const auto value = Platform::Core::NumberParser::parseInt64(text);
    if (!value || *value > maxField) return std::nullopt;
    return value;
}

/// The milliseconds of a fraction: its first three characters, padded on the right with zeros.
std::int64_t fractionMilliseconds(std::string_view fraction) {
    std::string digits(fraction.substr(0, 3));
    // The resize pads short text: "5" becomes "500" and an empty fraction becomes "000".
    digits.resize(3, '0');
    if (!allDigits(digits)) return 0;
    return Platform::Core::NumberParser::parseInt64(digits).value_or(0);
}

}  // namespace

std::optional<std::int64_t> parse(std::string_view code) {
    const auto firstColon = code.find(':');
    if (firstColon == std::string_view::npos) return std::nullopt;
    const auto secondColon = code.find(':', firstColon + 1);
    if (secondColon == std::string_view::npos || code.find(':', secondColon + 1) != std::string_view::npos)
        return std::nullopt;
    const std::string_view last = code.substr(secondColon + 1);
    const auto point = last.find_first_of(",.");
    const auto hours = field(code.substr(0, firstColon));
    const auto minutes = field(code.substr(firstColon + 1, secondColon - firstColon - 1));
    // Without a separator `point` is npos, and the substring is then the whole last part.
    const auto seconds = field(last.substr(0, point));
    if (!hours || !minutes || !seconds) return std::nullopt;
    std::int64_t millis = 0;
    if (point != std::string_view::npos) {
        const std::string_view fraction = last.substr(point + 1);
        // A second separator ends the fraction, so "1,25.7" reads as 1 second and 250
        // milliseconds.
        millis = fractionMilliseconds(fraction.substr(0, fraction.find_first_of(",.")));
    }
    // "01:02:03,5" gives 3,600,000 + 120,000 + 3,000 + 500 = 3,723,500.
    return *hours * 3'600'000 + *minutes * 60'000 + *seconds * 1'000 + millis;
}

std::string format(std::int64_t milliseconds) {
    char buffer[64];
    const auto written = std::snprintf(
        buffer, sizeof buffer, "%02lld:%02lld:%02lld,%03lld", static_cast<long long>(milliseconds / 3'600'000),
        static_cast<long long>(milliseconds % 3'600'000 / 60'000),
        static_cast<long long>(milliseconds % 60'000 / 1'000), static_cast<long long>(milliseconds % 1'000));
    // snprintf returns a negative number on failure, which becomes an empty string here.
    return std::string(buffer, static_cast<std::size_t>(std::max(written, 0)));
}

std::optional<std::int64_t> milliseconds(const Rational& time) {
    if (!time.isValid()) return std::nullopt;
    // The product is formed in 128 bits because a large numerator times 1000 can exceed 64. 1/600
    // second gives 1000 / 600, cut to 1 millisecond.
    const __int128 count = static_cast<__int128>(time.numerator()) * 1000 / time.denominator();
    if (count > std::numeric_limits<std::int64_t>::max() || count < std::numeric_limits<std::int64_t>::min())
        return std::nullopt;
    return static_cast<std::int64_t>(count);
}

}  // namespace TimelineKit::SubRipTimecode
