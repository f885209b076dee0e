/*
 * Keeps an inverted index from each lower-cased word to the segments that contain it. Indexing and
 * searching split text with the same wordTokens, which is what makes their words comparable. Each
 * entry holds its own copy of the segment, so hits do not depend on the caller's list.
 */
#include "AIFeatures/SearchableTimeline.h"

#include <algorithm>
#include <unordered_set>

#include "AIFeatures/WordTokens.h"

namespace AIFeatures {

void SearchableTimeline::indexTranscription(const Platform::Core::Uuid& clipID,
                                            const std::vector<TranscriptionSegment>& segments) {
    // Tokenised before the lock is taken: the lock covers only the map.
    std::vector<std::pair<std::vector<std::string>, const TranscriptionSegment*>> words;
    // The pointers refer to the caller's segments, which outlive this local list.
    words.reserve(segments.size());
    for (const auto& segment : segments) words.emplace_back(wordTokens(segment.text), &segment);
    const std::scoped_lock guard(lock_);
    for (const auto& [tokens, segment] : words)
        for (const auto& word : tokens) storage_[word].push_back({clipID, *segment});
}

void SearchableTimeline::removeClip(const Platform::Core::Uuid& clipID) {
    const std::scoped_lock guard(lock_);
    for (auto it = storage_.begin(); it != storage_.end();) {
        std::erase_if(it->second, [&](const Entry& entry) { return entry.clipID == clipID; });
        // Dropping words left without entries keeps indexedWordCount to words that can still be
        // found.
        it = it->second.empty() ? storage_.erase(it) : std::next(it);
    }
}

std::vector<SearchHit> SearchableTimeline::search(std::string_view query) const {
    const std::vector<std::string> words = wordTokens(query);
    if (words.empty()) return {};
    std::vector<SearchHit> hits;
    // A segment is entered once per occurrence of a word and may match several query words; its id
    // lets only the first match through.
    std::unordered_set<Platform::Core::Uuid> seen;
    const std::scoped_lock guard(lock_);
    for (const auto& word : words) {
        const auto found = storage_.find(word);
        if (found == storage_.end()) continue;
        for (const auto& entry : found->second)
            if (seen.insert(entry.segment.id).second) hits.emplace_back(entry.clipID, entry.segment);
    }
    return hits;
}

std::size_t SearchableTimeline::indexedWordCount() const {
    const std::scoped_lock guard(lock_);
    return storage_.size();
}

}  // namespace AIFeatures
