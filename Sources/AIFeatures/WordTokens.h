#pragma once
// The words of a transcription text or a search query: the text lower-cased with the locale-independent
// Unicode mapping (ICU's root locale) and split at every Unicode white-space character (spaces, tabs, line
// and paragraph breaks, no-break spaces…), empty pieces dropped. Nothing else: punctuation stays part of its
// word ("world." and "world" differ), no stemming, no accent or width folding.

#include <string>
#include <string_view>
#include <vector>

namespace AIFeatures {

/// The words of UTF-8 `text`; invalid UTF-8 sequences become U+FFFD first.
std::vector<std::string> wordTokens(std::string_view text);

}  // namespace AIFeatures
