#pragma once
// Checking text from outside for well-formed UTF-8: overlong forms, surrogates and code points beyond
// U+10FFFF count as malformed, as do sequences cut short.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Platform::Core {

/// The offset of the first byte that does not start a well-formed sequence; none for valid UTF-8.
std::optional<std::size_t> firstInvalidUtf8(std::string_view bytes);
inline bool isValidUtf8(std::string_view bytes) { return !firstInvalidUtf8(bytes); }

/// Appends the UTF-8 form of `codePoint` (at most U+10FFFF, not a surrogate).
void appendUtf8(std::string& out, std::uint32_t codePoint);

/// The text with each malformed byte replaced by U+FFFD, for messages that quote outside input.
std::string replacingInvalidUtf8(std::string_view bytes);

/// Each byte as the Latin-1 character it stands for, in UTF-8.
std::string latin1ToUtf8(std::string_view bytes);

/// Text from a file that declares no encoding, ready to be stored: the bytes themselves when they are
/// UTF-8, else read as Latin-1 (which every byte sequence is), so nothing stored can fail to encode.
inline std::string utf8OrLatin1(std::string_view bytes) {
    return isValidUtf8(bytes) ? std::string(bytes) : latin1ToUtf8(bytes);
}

}  // namespace Platform::Core
