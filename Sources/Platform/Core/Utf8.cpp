/*
 * Decodes and encodes UTF-8 by hand. One strict decoder, sequenceLength, decides what is well
 * formed; the search for the first bad byte and the replacing copy both step through the text with
 * it, so they agree on where it breaks. The encoder goes the other way, from code point to bytes,
 * and the Latin-1 conversion feeds it one byte at a time.
 */
#include "Platform/Core/Utf8.h"

#include <cstdint>

namespace Platform::Core {
namespace {

// The length of the well-formed sequence at `i`, or 0 when the byte there starts none.
std::size_t sequenceLength(std::string_view bytes, std::size_t i) {
    const auto byteAt = [&](std::size_t k) { return static_cast<std::uint8_t>(bytes[k]); };
    const std::uint8_t lead = byteAt(i);
    if (lead < 0x80) return 1;
    // The sequence length from the lead byte, and the smallest code point that needs it (overlong forms
    // are refused).
    std::size_t length = 0;
    if ((lead & 0xE0) == 0xC0) length = 2;
    else if ((lead & 0xF0) == 0xE0) length = 3;
    else if ((lead & 0xF8) == 0xF0) length = 4;
    else return 0;
    const std::uint32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    // Must come before the loop below, which reads up to `length` bytes without a bounds check.
    // Callers keep `i` below the size, so the subtraction cannot wrap.
    if (bytes.size() - i < length) return 0;
    // Keeps the lead byte's payload bits: the mask is 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
    std::uint32_t codePoint = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const std::uint8_t next = byteAt(i + k);
        if ((next & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // C0 AF, for example, decodes to 0x2F, which is below 0x80 and so refused as overlong.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

std::optional<std::size_t> firstInvalidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = sequenceLength(bytes, i);
        if (length == 0) return i;
        i += length;
    }
    return std::nullopt;
}

// U+20AC takes the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, std::uint32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

std::string replacingInvalidUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = sequenceLength(bytes, i);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            // Moves on by one byte only, so a good sequence right after a bad byte is kept; a
            // trailing E2 82 gives two replacement characters.
            ++i;
        } else {
            out.append(bytes.substr(i, length));
            i += length;
        }
    }
    return out;
}

std::string latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    // Through unsigned char, because a negative char would widen to a huge code point; E9 becomes
    // C3 A9.
    for (const char c : bytes) appendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

}  // namespace Platform::Core
