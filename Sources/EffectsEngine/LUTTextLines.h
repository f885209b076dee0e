#pragma once
// The line and token reading shared by the LUT parsers: lines split at LF (a CR before it is dropped),
// tokens split at spaces and tabs, blank lines and lines starting with "#" skipped. Errors carry
// "<source>:<line>: ".

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "EffectsEngine/LUTError.h"

namespace EffectsEngine::LUTText {

struct Line {
    std::size_t number = 0;  ///< 1-based
    std::string_view text;   ///< the whole line, without its end
    std::vector<std::string_view> tokens;
};

/// Calls `visit` for every line that holds tokens, in order.
void forEachLine(std::string_view text, const std::function<void(const Line&)>& visit);

/// An invalidFormat error at `line` of `source` (line 0: the whole file).
LUTError formatError(std::string_view source, std::size_t line, const std::string& what);

/// The text in ASCII upper case, for keywords matched in any letter case.
std::string upper(std::string_view text);

/// True when the token starts with a letter and is not a non-finite number ("nan", "inf"): a keyword, not data.
bool isKeyword(std::string_view token);

/// Strict number readers; throw formatError naming the token when it is not a number.
double decimal(std::string_view token, std::string_view source, std::size_t line);
std::int64_t integer(std::string_view token, std::string_view source, std::size_t line);

}  // namespace EffectsEngine::LUTText
