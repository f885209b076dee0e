/*
 * Converts between exact rational times and FCPXML time text, keeping fractions and whole numbers
 * exact and rounding decimals alone.
 */
#include "InterchangeKit/FCPXMLTime.h"

#include <cmath>

#include "Platform/Core/NumberParser.h"

namespace InterchangeKit {

using CoreMediaPlus::Rational;
namespace NumberParser = Platform::Core::NumberParser;

std::string rationalToFCPXML(const Rational& time) {
    // A zero denominator marks a value with no time to write, so it shares the text of zero.
    if (time.numerator() == 0 || time.denominator() == 0) return "0s";
    if (time.denominator() == 1) return std::to_string(time.numerator()) + "s";
    return std::to_string(time.numerator()) + "/" + std::to_string(time.denominator()) + "s";
}

std::optional<Rational> parseFCPXMLTime(std::string_view text) {
    if (text.ends_with("s")) text.remove_suffix(1);
    if (const auto slash = text.find('/'); slash != std::string_view::npos) {
        const auto numerator = NumberParser::parseInt64(text.substr(0, slash), {.allowPlusSign = true});
        const auto denominator = NumberParser::parseInt64(text.substr(slash + 1), {.allowPlusSign = true});
        // Either half failing to parse rejects the whole text, so "5/" gives nothing.
        if (!numerator || !denominator || *denominator == 0) return std::nullopt;
        const Rational value(*numerator, *denominator);
        if (!value.isValid()) return std::nullopt;
        return value;
    }
    // Tried before the decimal form, so whole seconds never pass through floating point.
    if (const auto whole = NumberParser::parseInt64(text, {.allowPlusSign = true})) {
        const Rational value(*whole, 1);
        if (!value.isValid()) return std::nullopt;
        return value;
    }
    const auto seconds = NumberParser::parseDouble(text, {.allowPlusSign = true, .allowExponent = false});
    // The bound keeps the product with 600 well inside 64 bits; "2.5" becomes 1500/600.
    if (!seconds || std::fabs(*seconds) > 1e12) return std::nullopt;
    return Rational(static_cast<std::int64_t>(std::llround(*seconds * 600.0)), 600);
}

}  // namespace InterchangeKit
