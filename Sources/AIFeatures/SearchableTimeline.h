#pragma once
// SearchableTimeline: the word index of transcribed clips. For every word (WordTokens.h) of the segments it was
// given it remembers which segments of which clips hold it, and answers word queries with hits naming the clip,
// the segment and its start time.
//
// A query's words are alternatives: hits come in query-word order and, within one word, in the order they were
// indexed, each segment (by id) once. Words match exactly — no prefixes, no fuzzy matching. Indexing a clip again
// adds its entries again; only `removeClip` removes them. Nothing is persisted.
//
// Thread-safe: one mutex serialises indexing, removal, search and counting; it is never held across a call out.

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "AIFeatures/TranscriptionSegment.h"
#include "Platform/Core/MediaTime.h"
#include "Platform/Core/Uuid.h"

namespace AIFeatures {

struct SearchHit {
    Platform::Core::Uuid clipID;
    TranscriptionSegment segment;
    Platform::Core::MediaTime time;  ///< the segment's start at timescale 600

    SearchHit(Platform::Core::Uuid clipID, TranscriptionSegment segment)
        : clipID(clipID), segment(std::move(segment)), time(this->segment.startTime()) {}
};

class SearchableTimeline {
public:
    void indexTranscription(const Platform::Core::Uuid& clipID, const std::vector<TranscriptionSegment>& segments);
    void removeClip(const Platform::Core::Uuid& clipID);
    std::vector<SearchHit> search(std::string_view query) const;
    /// The number of distinct indexed words.
    std::size_t indexedWordCount() const;

private:
    struct Entry {
        Platform::Core::Uuid clipID;
        TranscriptionSegment segment;
    };

    mutable std::mutex lock_;
    std::unordered_map<std::string, std::vector<Entry>> storage_;
};

}  // namespace AIFeatures
