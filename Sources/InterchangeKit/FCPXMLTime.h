#pragma once
// FCPXML time values: seconds written "5s", "1001/30000s", or with a decimal fraction ("2.5s").

#include <optional>
#include <string>
#include <string_view>

#include "CoreMediaPlus/Rational.h"

namespace InterchangeKit {

/// "0s" for zero and the invalid value, "5s" for a whole number, "3/2s" otherwise.
std::string rationalToFCPXML(const CoreMediaPlus::Rational& time);

/// The time a text gives: "n/ds" or "n/d" (whole numbers, d not 0), "ns", or a decimal number of seconds
/// rounded to 1/600 s; the final "s" is optional. Nothing for any other text, and for values out of range.
std::optional<CoreMediaPlus::Rational> parseFCPXMLTime(std::string_view text);

}  // namespace InterchangeKit
