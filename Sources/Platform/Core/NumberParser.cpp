/*
 * Checks the spelling of a number by hand and leaves the conversion to std::from_chars, which
 * alone would stop quietly at the first character it cannot use. Both parsers strip the sign with
 * takeSign, check what remains against the format, then convert a view that takes in the minus
 * again but leaves out a plus, which from_chars does not accept. A refusal at any of these steps
 * gives nothing.
 */
#include "Platform/Core/NumberParser.h"

#include <charconv>
#include <limits>
#include <string>

namespace Platform::Core::NumberParser {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Removes a leading sign; returns whether it was a minus. Nothing when the sign is not allowed.
std::optional<bool> takeSign(std::string_view& text, bool allowPlus) {
    // Empty text counts as unsigned here; the callers refuse it later, through the empty check or
    // the decimal grammar.
    if (text.empty()) return false;
    if (text.front() == '-') {
        text.remove_prefix(1);
        return true;
    }
    if (text.front() == '+') {
        if (!allowPlus) return std::nullopt;
        text.remove_prefix(1);
    }
    return false;
}

std::size_t countDigits(std::string_view text, std::size_t from) {
    std::size_t i = from;
    while (i < text.size() && isDigit(text[i])) ++i;
    return i - from;
}

// Folds only ASCII letters, so the locale has no say. The second argument must already be in lower
// case.
bool equalsIgnoringCase(std::string_view text, std::string_view lowerCaseWord) {
    if (text.size() != lowerCaseWord.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerCaseWord[i]) return false;
    }
    return true;
}

// Gets the text after its one sign, so "--inf" still starts with a minus here and matches no word.
std::optional<double> specialValue(std::string_view unsignedText, bool negative) {
    double value;
    if (equalsIgnoringCase(unsignedText, "inf") || equalsIgnoringCase(unsignedText, "infinity"))
        value = std::numeric_limits<double>::infinity();
    else if (equalsIgnoringCase(unsignedText, "nan")) value = std::numeric_limits<double>::quiet_NaN();
    else return std::nullopt;
    return negative ? -value : value;
}

// Checks the decimal grammar on text without its sign.
bool matchesDecimalGrammar(std::string_view text, const DecimalFormat& format) {
    // For "12.5e-3" the whole part has 2 digits and the fraction 1, so i reaches 4; the "e", the
    // sign and one exponent digit bring it to 7, the length of the text.
    const std::size_t whole = countDigits(text, 0);
    std::size_t i = whole;
    std::size_t fraction = 0;
    if (i < text.size() && text[i] == '.') {
        fraction = countDigits(text, i + 1);
        if (fraction == 0 && !format.allowTrailingPoint) return false;
        i += 1 + fraction;
    }
    // A lone "." fails here under every format, since both counts are 0; ".5" passes only with
    // allowBareFraction.
    if (whole == 0 && (fraction == 0 || !format.allowBareFraction)) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        if (!format.allowExponent) return false;
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponent = countDigits(text, i);
        if (exponent == 0) return false;
        i += exponent;
    }
    return i == text.size();
}

}  // namespace

std::optional<std::int64_t> parseInt64(std::string_view text, IntegerFormat format) {
    std::string_view digits = text;
    auto negative = takeSign(digits, format.allowPlusSign);
    // `!negative` asks whether the optional is empty, meaning a plus that is not allowed; it does
    // not test for a positive number. A lone "-" leaves no digits and is refused too.
    if (!negative || digits.empty() || countDigits(digits, 0) != digits.size()) return std::nullopt;
    // Parsed with its minus sign so that the most negative value is in range.
    std::string_view signedDigits = *negative ? text.substr(text.size() - digits.size() - 1) : digits;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), value);
    // The syntax is already checked, so this catches the range: 9223372036854775808 is one too
    // large.
    if (error != std::errc() || end != signedDigits.data() + signedDigits.size()) return std::nullopt;
    return value;
}

std::optional<double> parseDouble(std::string_view text, DecimalFormat format) {
    std::string_view body = text;
    auto negative = takeSign(body, format.allowPlusSign);
    if (!negative) return std::nullopt;
    if (format.allowSpecialValues)
        if (auto special = specialValue(body, *negative)) return special;
    if (!matchesDecimalGrammar(body, format)) return std::nullopt;
    // For "-2.5" the body has 3 of the 4 characters, so the view starts at 4 - 3 - 1 = 0 and
    // includes the minus.
    std::string_view signedBody = *negative ? text.substr(text.size() - body.size() - 1) : body;
    double value = 0;
    auto [end, error] =
        std::from_chars(signedBody.data(), signedBody.data() + signedBody.size(), value, std::chars_format::general);
    // "1e999" fits the grammar but is out of range for from_chars, so it gives nothing instead of
    // infinity.
    if (error != std::errc() || end != signedBody.data() + signedBody.size()) return std::nullopt;
    return value;
}

}  // namespace Platform::Core::NumberParser
