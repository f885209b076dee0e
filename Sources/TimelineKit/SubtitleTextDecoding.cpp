/*
 * Turns the raw bytes of a subtitle file into UTF-8 text or refuses them whole. The leading
 * byte-order mark picks the converter, which gets the bytes after the mark; bytes without a UTF-16
 * or UTF-32 mark must pass as UTF-8 and are copied unchanged. The first malformed unit ends a
 * conversion with no result, so partial text is never returned.
 */
#include "TimelineKit/SubtitleTextDecoding.h"

#include <cstdint>
#include <initializer_list>

#include "Platform/Core/Utf8.h"

namespace TimelineKit {
namespace {

// Goes through an unsigned byte because plain char may be signed: 0xFF would then read as -1, fail
// the mark comparisons and spoil the shifts.
std::uint8_t byteAt(std::string_view bytes, std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); }

/// UTF-16 after its byte-order mark, as UTF-8 (the mark is dropped).
std::optional<std::string> fromUtf16(std::string_view units, bool littleEndian) {
    if (units.size() % 2 != 0) return std::nullopt;
    auto unitAt = [&](std::size_t i) -> std::uint32_t {
        const std::uint32_t a = byteAt(units, i), b = byteAt(units, i + 1);
        return littleEndian ? (a | (b << 8)) : ((a << 8) | b);
    };
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); i += 2) {
        const std::uint32_t unit = unitAt(i);
        // A low surrogate is consumed together with its high one below, so one met here has no
        // partner.
        if (unit >= 0xDC00 && unit <= 0xDFFF) return std::nullopt;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // With fewer than four bytes left, the high surrogate is the last unit and unitAt(i +
            // 2) would read past the end.
            if (units.size() - i < 4) return std::nullopt;
            const std::uint32_t low = unitAt(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600. The extra step of i then skips the low half.
            Platform::Core::appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            i += 2;
        } else {
            Platform::Core::appendUtf8(out, unit);
        }
    }
    return out;
}

/// UTF-32 after its byte-order mark, as UTF-8 (the mark is dropped).
std::optional<std::string> fromUtf32(std::string_view units, bool littleEndian) {
    if (units.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(units.size() / 4);
    for (std::size_t i = 0; i < units.size(); i += 4) {
        std::uint32_t codePoint = 0;
        for (std::size_t k = 0; k < 4; ++k)
            codePoint |= std::uint32_t(byteAt(units, i + k)) << (littleEndian ? 8 * k : 8 * (3 - k));
        // Surrogates are refused here even in pairs, since UTF-32 holds whole code points.
        if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return std::nullopt;
        Platform::Core::appendUtf8(out, codePoint);
    }
    return out;
}

bool startsWith(std::string_view bytes, std::initializer_list<std::uint8_t> mark) {
    if (bytes.size() < mark.size()) return false;
    std::size_t i = 0;
    for (const auto byte : mark)
        if (byteAt(bytes, i++) != byte) return false;
    return true;
}

}  // namespace

std::optional<std::string> decodeSubtitleText(std::string_view bytes) {
    // UTF-32's little-endian mark begins with UTF-16's, so it is looked for first.
    if (startsWith(bytes, {0xFF, 0xFE, 0x00, 0x00})) return fromUtf32(bytes.substr(4), true);
    if (startsWith(bytes, {0x00, 0x00, 0xFE, 0xFF})) return fromUtf32(bytes.substr(4), false);
    if (bytes.size() >= 2 && byteAt(bytes, 0) == 0xFF && byteAt(bytes, 1) == 0xFE)
        return fromUtf16(bytes.substr(2), true);
    if (bytes.size() >= 2 && byteAt(bytes, 0) == 0xFE && byteAt(bytes, 1) == 0xFF)
        return fromUtf16(bytes.substr(2), false);
    if (!Platform::Core::isValidUtf8(bytes)) return std::nullopt;
    return std::string(bytes);
}

}  // namespace TimelineKit
