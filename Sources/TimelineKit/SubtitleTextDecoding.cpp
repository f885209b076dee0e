#include "TimelineKit/SubtitleTextDecoding.h"

#include <cstdint>

#include "Platform/Core/Utf8.h"

namespace TimelineKit {
namespace {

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
        if (unit >= 0xDC00 && unit <= 0xDFFF) return std::nullopt;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (units.size() - i < 4) return std::nullopt;
            const std::uint32_t low = unitAt(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            Platform::Core::appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            i += 2;
        } else {
            Platform::Core::appendUtf8(out, unit);
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> decodeSubtitleText(std::string_view bytes) {
    if (bytes.size() >= 2 && byteAt(bytes, 0) == 0xFF && byteAt(bytes, 1) == 0xFE)
        return fromUtf16(bytes.substr(2), true);
    if (bytes.size() >= 2 && byteAt(bytes, 0) == 0xFE && byteAt(bytes, 1) == 0xFF)
        return fromUtf16(bytes.substr(2), false);
    if (!Platform::Core::isValidUtf8(bytes)) return std::nullopt;
    return std::string(bytes);
}

}  // namespace TimelineKit
