/*
 * Lower-cases UTF-8 text as UTF-16 and cuts it at white space, returning the pieces as UTF-8.
 */
#include "AIFeatures/WordTokens.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace AIFeatures {

std::vector<std::string> wordTokens(std::string_view text) {
    icu::UnicodeString lower =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    lower.toLower(icu::Locale::getRoot());

    std::vector<std::string> words;
    // Start of the open word, or -1 between words, which lets endWord ignore runs of white space.
    std::int32_t wordStart = -1;
    const auto endWord = [&](std::int32_t at) {
        if (wordStart < 0) return;
        std::string word;
        lower.tempSubStringBetween(wordStart, at).toUTF8String(word);
        words.push_back(std::move(word));
        wordStart = -1;
    };
    // Steps by code point, so a surrogate pair is never examined in halves.
    for (std::int32_t i = 0; i < lower.length(); i = lower.moveIndex32(i, 1)) {
        if (u_isUWhiteSpace(lower.char32At(i))) endWord(i);
        else if (wordStart < 0) wordStart = i;
    }
    endWord(lower.length());
    return words;
}

}  // namespace AIFeatures
