/*
 * Splits LUT text into numbered lines of tokens and converts single tokens to numbers, raising a
 * LUTError that names source and line when one does not parse. forEachLine passes on lines with at
 * least one token, and tokens are not empty, which isKeyword needs for its front() call. The
 * tokens are views into the caller's text, so that text must outlive them.
 */
#include "EffectsEngine/LUTTextLines.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "Platform/Core/NumberParser.h"
#include "Platform/Core/Utf8.h"

namespace EffectsEngine::LUTText {

namespace {

std::vector<std::string_view> tokensOf(std::string_view line) {
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        // Trailing blanks leave start at the end of the line, and this test keeps them from adding
        // an empty token.
        if (i > start) tokens.push_back(line.substr(start, i - start));
    }
    return tokens;
}

/// A token quoted in a message: at most 32 bytes, malformed UTF-8 replaced.
std::string quoted(std::string_view token) {
    const bool cut = token.size() > 32;
    return "\"" + Platform::Core::replacingInvalidUtf8(token.substr(0, 32)) + (cut ? "…" : "") + "\"";
}

}  // namespace

void forEachLine(std::string_view text, const std::function<void(const Line&)>& visit) {
    std::size_t number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(start, end - start);
        start = end + 1;
        // Counting comes before blank and comment lines are skipped, so the numbers in messages
        // match the file's real lines.
        ++number;
        // Files with CRLF endings would otherwise carry the '\r' into their last token and break
        // its number.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        Line line{number, raw, tokensOf(raw)};
        // The '#' test looks at the first token alone, so a '#' further along a line does not
        // start a comment.
        if (line.tokens.empty() || line.tokens.front().front() == '#') continue;
        visit(line);
    }
}

LUTError formatError(std::string_view source, std::size_t line, const std::string& what) {
    std::string message(source);
    if (line > 0) message += ":" + std::to_string(line);
    return LUTError(LUTError::Kind::invalidFormat, message + ": " + what);
}

std::string upper(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return result;
}

bool isKeyword(std::string_view token) {
    const char c = token.front();
    // Digits, signs and points fail this test, so "-.5" counts as data.
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    // A row of "nan" or "inf" values is a broken data row, refused where it stands, not a keyword passed
    // over (which would move every later row up by one).
    const std::string word = upper(token);
    return !(word == "NAN" || word == "INF" || word == "INFINITY" || word.starts_with("NAN("));
}

double decimal(std::string_view token, std::string_view source, std::size_t line) {
    // Other programs write ".75", "-.5" and "1." as well as "0.75" and "1.0".
    const auto value = Platform::Core::NumberParser::parseDouble(
        token, {.allowPlusSign = true, .allowBareFraction = true, .allowTrailingPoint = true});
    if (!value || !std::isfinite(*value)) throw formatError(source, line, "not a number: " + quoted(token));
    return *value;
}

std::int64_t integer(std::string_view token, std::string_view source, std::size_t line) {
    const auto value = Platform::Core::NumberParser::parseInt64(token, {.allowPlusSign = true});
    if (!value) throw formatError(source, line, "not an integer: " + quoted(token));
    return *value;
}

}  // namespace EffectsEngine::LUTText
