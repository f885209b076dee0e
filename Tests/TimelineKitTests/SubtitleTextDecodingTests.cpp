// Subtitle file text as UTF-8: what is taken as it is, converted from UTF-16 or UTF-32, or refused.

#include "TimelineKit/SubtitleTextDecoding.h"

#include <gtest/gtest.h>

using TimelineKit::decodeSubtitleText;

namespace {

using namespace std::string_literals;

// Each row gives the raw bytes and the UTF-8 text they should become; an empty expectation means
// the whole text is refused. One bad unit is enough for that, even with readable characters around
// it: nothing is replaced or cut off.
TEST(SubtitleTextDecoding, AsATable) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> expected;
    };
    // The s suffix keeps the zero bytes, at which a plain literal would end when turned into a
    // string. Literals are split after some escapes because a hex escape takes in all hex digits
    // that follow, such as the c of caf. A UTF-8 mark stays in the result, while the UTF-16 and
    // UTF-32 marks are dropped. The longer UTF-32LE mark has to be tried before the UTF-16LE one
    // it begins with.
    const Case cases[] = {
        {"ASCII", "1\n00:00:01,000", "1\n00:00:01,000"},
        {"UTF-8 with its mark kept",
         "\xEF\xBB\xBF"
         "caf\xC3\xA9 \xF0\x9F\x8E\xAC",
         "\xEF\xBB\xBF"
         "caf\xC3\xA9 \xF0\x9F\x8E\xAC"},
        {"UTF-16LE",
         "\xFF\xFE"
         "A\0\xE9\0\n\0"s,
         "A\xC3\xA9\n"},
        {"UTF-16BE",
         "\xFE\xFF"
         "\0A\x65\xE5"s,
         "A\xE6\x97\xA5"},
        {"UTF-16LE surrogate pair",
         "\xFF\xFE"
         "\x3C\xD8\xAC\xDF"s,
         "\xF0\x9F\x8E\xAC"},
        {"UTF-16 unpaired high surrogate",
         "\xFF\xFE"
         "\x3C\xD8"
         "A\0"s,
         std::nullopt},
        {"UTF-16 lone low surrogate",
         "\xFF\xFE"
         "\xAC\xDF"s,
         std::nullopt},
        {"UTF-16 odd length",
         "\xFF\xFE"
         "A"s,
         std::nullopt},
        {"UTF-32LE (its mark begins with UTF-16LE's)",
         "\xFF\xFE\0\0"
         "A\0\0\0\xE9\0\0\0\x3C\xF3\x01\0"s,
         "A\xC3\xA9\xF0\x9F\x8C\xBC"},
        {"UTF-32BE",
         "\0\0\xFE\xFF"
         "\0\0\0A\0\0\x65\xE5"s,
         "A\xE6\x97\xA5"},
        {"UTF-32 beyond U+10FFFF",
         "\xFF\xFE\0\0"
         "\0\0\x11\0"s,
         std::nullopt},
        {"UTF-32 surrogate",
         "\0\0\xFE\xFF"
         "\0\0\xD8\0"s,
         std::nullopt},
        {"UTF-32 length not a multiple of four",
         "\xFF\xFE\0\0"
         "A\0\0"s,
         std::nullopt},
        {"Latin-1", "caf\xE9", std::nullopt},
        {"overlong UTF-8", "\xC0\xAF", std::nullopt},
        {"UTF-8 surrogate", "\xED\xA0\x80", std::nullopt},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", std::nullopt},
        {"truncated sequence", "caf\xC3", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeSubtitleText(c.bytes), c.expected) << c.name;
}

}  // namespace
