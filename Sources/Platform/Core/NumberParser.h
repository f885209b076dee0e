#pragma once
// The one strict, locale-independent parser for numbers written in text. The whole text must be the
// number: no white space, no trailing characters. Anything else gives nothing.
//
// Integers: an optional sign ("-", and "+" only when allowed), then ASCII digits; leading zeros are
// fine; values outside int64 give nothing.
// Decimals: an optional sign as above, digits, optionally "." followed by at least one digit, then
// optionally (when allowed) "e" or "E", an optional sign and digits. A format may allow a bare point:
// no digits before it (".5", "-.5") or none after it ("5.", "1.e3"), never neither ("." alone). Values
// beyond double's range give nothing, and so do values too small to be anything but zero; "-0" is -0.0.
// The special values "inf", "infinity" and "nan" (any letter case, signed like numbers) are read only
// when a format allows them.

#include <cstdint>
#include <optional>
#include <string_view>

namespace Platform::Core::NumberParser {

struct IntegerFormat {
    bool allowPlusSign = false;
};

struct DecimalFormat {
    bool allowPlusSign = false;
    bool allowExponent = true;
    bool allowSpecialValues = false;
    /// ".5": the whole part may be left out when a fraction follows.
    bool allowBareFraction = false;
    /// "5.": the point may end the digits.
    bool allowTrailingPoint = false;
};

std::optional<std::int64_t> parseInt64(std::string_view text, IntegerFormat format = {});
std::optional<double> parseDouble(std::string_view text, DecimalFormat format = {});

}  // namespace Platform::Core::NumberParser
