/*
 * Cleans, escapes and converts text crossing the border between the project and interchange files.
 * XML escaping and the UTF-8 check share one strict decoder, which reports a bad sequence as
 * length 0 and leaves it to the caller to skip or refuse it. The two path functions are
 * counterparts: one percent-encodes an absolute path into a file URL, the other decodes such a URL
 * and turns away references that name no local file.
 */
#include "InterchangeKit/InterchangeText.h"

#include "Platform/Core/Utf8.h"

#include <algorithm>
#include <cstdint>

namespace InterchangeKit {

namespace {

/// Length of the well-formed UTF-8 sequence at `i` and its code point; 0 when the bytes are not one.
std::size_t utf8Sequence(std::string_view text, std::size_t i, char32_t& codePoint) {
    // Read as unsigned, since a plain char may be negative from 0x80 up and would fail the range
    // tests below.
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    const std::uint8_t lead = byte(i);
    std::size_t length;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: C3 A9 gives 0x03, then 0x03 << 6 | 0x29 = U+00E9.
        codePoint = (codePoint << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong two-byte forms were already excluded by the lead range; E0 80 80 would decode to 0
    // and is caught here. Surrogates are not characters in UTF-8 either.
    const bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
    if (overlong || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    return length;
}

// Returns -1 for a character that is no hex digit, which the percent decoder tests before it
// combines two digits.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string singleLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::string_view rest = text.substr(i);
        // CR matches none of the branches and so vanishes: "a\r\nb" becomes "a b" with one space.
        if (c == '\n' || c == '\v' || c == '\f') {
            out.push_back(' ');
        } else if (rest.starts_with("\xC2\x85") || rest.starts_with("\xE2\x80\xA8") ||
                   rest.starts_with("\xE2\x80\xA9")) {
            out.push_back(' ');
            // Skips the trailing bytes of the separator; the loop's own increment takes the lead
            // byte.
            i += rest.starts_with("\xC2") ? 1 : 2;
        } else if ((c >= 0x20 && c != 0x7F) || c == '\t') {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

std::string reelCharacters(std::string_view text) {
    std::string out;
    // Works for signed and unsigned char alike: a non-ASCII byte is either negative and fails the
    // first test, or above 0x7F and fails the second.
    for (const char c : text)
        if (c > 0x20 && c < 0x7F) out.push_back(c);
    return out;
}

std::string xmlAttribute(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    // No increment in the header: the body advances by one byte after a bad sequence, else by the
    // length of the decoded character.
    for (std::size_t i = 0; i < text.size();) {
        char32_t codePoint = 0;
        const std::size_t length = utf8Sequence(text, i, codePoint);
        if (length == 0) {
            ++i;  // not UTF-8: dropped
            continue;
        }
        switch (codePoint) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '\t':
            out += "&#9;";
            break;
        case '\n':
            out += "&#10;";
            break;
        case '\r':
            out += "&#13;";
            break;
        default:
            // Copies the original bytes of the character; a disallowed one adds nothing but is
            // still stepped over below.
            if (codePoint >= 0x20 && codePoint != 0xFFFE && codePoint != 0xFFFF) out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

bool isUTF8(std::string_view text) {
    // Empty text never enters the loop and counts as valid.
    for (std::size_t i = 0; i < text.size();) {
        char32_t codePoint = 0;
        const std::size_t length = utf8Sequence(text, i, codePoint);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string latin1ToUTF8(std::string_view bytes) { return Platform::Core::latin1ToUtf8(bytes); }

std::string referenceFromLocalPath(std::string_view path) {
    if (!path.starts_with('/')) return std::string(path);
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : path) {
        // Must be unsigned, because its upper four bits index the digit table. The bytes C3 A9
        // become "%C3%A9".
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~' ||
                           byte == '/';
        if (plain) {
            url.push_back(c);
        } else {
            url.push_back('%');
            url.push_back(hex[byte >> 4]);
            url.push_back(hex[byte & 0x0F]);
        }
    }
    return url;
}

std::optional<std::string> localPathFromReference(std::string_view reference) {
    const std::string_view scheme = "file:";
    // The scheme matches in either case, as "FILE:" does, by setting the lower-case bit of the
    // reference's letters.
    const bool isFileURL =
        reference.size() >= scheme.size() && std::equal(scheme.begin(), scheme.end(), reference.begin(),
                                                        [](char a, char b) { return a == (b | 0x20) || a == b; });
    if (!isFileURL) {
        // Another scheme ("http://…", "smb://…") names no local file; a plain path is taken as it is.
        const auto colon = reference.find(':');
        const auto slash = reference.find('/');
        // A colon counts as a scheme's only before the first slash and after at least two
        // characters, so "C:\a.mov" and "clips/a:b.mov" remain paths.
        if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash) && colon > 1)
            return std::nullopt;
        if (reference.find('\0') != std::string_view::npos) return std::nullopt;
        return std::string(reference);
    }
    std::string_view rest = reference.substr(scheme.size());
    // The authority part is optional: "file:/a.mov" skips this block and keeps its path.
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const auto pathStart = rest.find('/');
        const std::string_view host = rest.substr(0, pathStart);
        if (!host.empty() && host != "localhost") return std::nullopt;
        // A host without a following slash leaves no path, which ends as nothing below.
        rest = pathStart == std::string_view::npos ? std::string_view() : rest.substr(pathStart);
    }
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // A percent sign without two hex digits after it is kept literally, as in "100%.mov".
        if (rest[i] == '%' && i + 2 < rest.size() && hexValue(rest[i + 1]) >= 0 && hexValue(rest[i + 2]) >= 0) {
            const char decoded = static_cast<char>(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2]));
            if (decoded == '\0') return std::nullopt;
            path.push_back(decoded);
            i += 2;
        } else if (rest[i] == '?' || rest[i] == '#') {
            break;
        } else {
            path.push_back(rest[i]);
        }
    }
    if (path.empty()) return std::nullopt;
    return Platform::Core::utf8OrLatin1(path);  // a path that reaches the project must be text
}

}  // namespace InterchangeKit
