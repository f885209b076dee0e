/*
 * Covers transcribed segments, the splitting of text into words, and the index that finds segments
 * by word. Segments are indexed under a clip id and searched for by whole words, with letter case
 * ignored; removing the clip takes its words out again. The last test shares one index between
 * threads and checks that nothing is left behind.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "AIFeatures/SearchableTimeline.h"
#include "AIFeatures/WordTokens.h"
#include "Platform/Core/Json.h"

namespace {

using AIFeatures::SearchableTimeline;
using AIFeatures::TranscriptionResult;
using AIFeatures::TranscriptionSegment;
using Platform::Core::MediaTime;
using Platform::Core::Uuid;

std::vector<std::string> textsOf(const std::vector<AIFeatures::SearchHit>& hits) {
    std::vector<std::string> texts;
    for (const auto& hit : hits) texts.push_back(hit.segment.text);
    return texts;
}

TEST(TranscriptionSegment, TimesTextAndRanges) {
    const TranscriptionSegment segment("a", 1.5, 0.25, 0.5f);
    // Times are in ticks of 1/600 s: 1.5 * 600 = 900, and the end is (1.5 + 0.25) * 600 = 1050.
    EXPECT_EQ(segment.startTime(), MediaTime(900, 600));
    EXPECT_EQ(segment.endTime(), MediaTime(1050, 600));

    const TranscriptionResult result({{"A", 0, 1, 0.2f}, {"", 1, 1, 0.4f}, {"B", 3, 1, 0.6f}}, 4);
    // The empty segment still takes its place in the join, which leaves two spaces. It counts in
    // the average too: (0.2 + 0.4 + 0.6) / 3 = 0.4.
    EXPECT_EQ(result.fullText(), "A  B");
    EXPECT_FLOAT_EQ(result.averageConfidence(), 0.4f);
    const TranscriptionResult none({}, 0);
    EXPECT_EQ(none.fullText(), "");
    EXPECT_EQ(none.averageConfidence(), 0.0f);

    const TranscriptionResult two({{"x", 1, 1, 1}, {"y", 3, 1, 1}}, 4);
    // The segments span 1 to 2 s and 3 to 4 s. Touching the range at an end is enough, so 2 to 3
    // finds both, while 2.5 to 2.9 lies in the gap.
    EXPECT_EQ(two.segmentsIn(2, 3).size(), 2u);
    EXPECT_EQ(two.segmentsIn(2.5, 2.9).size(), 0u);
}

TEST(TranscriptionSegment, JsonKeepsTheIdAndNeedsEveryKey) {
    const TranscriptionSegment segment("hello", 2.5, 0.5, 0.75f);
    const auto back = TranscriptionSegment::fromJson(segment.toJson());
    EXPECT_EQ(back, segment);
    for (const char* key : {"id", "text", "timestamp", "duration", "confidence"}) {
        // A fresh copy each time, so that exactly one key is missing.
        auto json = segment.toJson();
        json.erase(key);
        EXPECT_THROW(TranscriptionSegment::fromJson(json), Platform::Core::Json::DecodeError) << key;
    }
    auto wrongType = segment.toJson();
    wrongType["confidence"] = "high";
    EXPECT_THROW(TranscriptionSegment::fromJson(wrongType), Platform::Core::Json::DecodeError);
}

TEST(WordTokens, LowerCasesAndSplitsAtUnicodeWhiteSpace) {
    // The no-break space and the line separator split words as well. Punctuation stays attached to
    // its word, so "world." and "world" are different tokens.
    EXPECT_EQ(AIFeatures::wordTokens("  Hello\tWORLD.\n\u00a0Straße\u2028ÉCOLE  "),
              (std::vector<std::string>{"hello", "world.", "straße", "école"}));
    EXPECT_TRUE(AIFeatures::wordTokens(" \n\t\u3000").empty());
}

TEST(WordIndex, Searches) {
    SearchableTimeline index;
    const Uuid clip = Uuid::random();
    index.indexTranscription(clip,
                             {{"hello world", 0, 1, 1}, {"world world.", 1, 1, 1}, {"other words, here", 2.5, 1, 1}});
    struct Case {
        const char* query;
        std::vector<std::string> texts;
    };
    // Any one word of the query is enough for a hit, and a segment is listed once however many
    // words match. Hits follow the order of the query's words, so "here hello" puts the later
    // segment first. Parts of words, such as "wor", find nothing.
    const Case cases[] = {
        {" \n ", {}},
        {"WORLD", {"hello world", "world world."}},
        {"world world", {"hello world", "world world."}},
        {"world.", {"world world."}},
        {"words", {}},
        {"words,", {"other words, here"}},
        {"wor", {}},
        {"here hello", {"other words, here", "hello world"}},
    };
    for (const auto& c : cases) EXPECT_EQ(textsOf(index.search(c.query)), c.texts) << c.query;
    EXPECT_EQ(index.search("here").front().time, MediaTime(1500, 600));
    EXPECT_EQ(index.search("here").front().clipID, clip);
}

TEST(WordIndex, IndexingTwiceAndRemoving) {
    SearchableTimeline index;
    EXPECT_TRUE(index.search("world").empty());
    EXPECT_EQ(index.indexedWordCount(), 0u);
    const Uuid clip = Uuid::random(), other = Uuid::random();
    const std::vector<TranscriptionSegment> segments = {{"hello world", 0, 1, 1}};
    index.indexTranscription(clip, segments);
    // Indexing a clip again must not double its hits; the count of 2 stands for "hello" and
    // "world".
    index.indexTranscription(clip, segments);
    EXPECT_EQ(index.search("WORLD").size(), 1u);
    EXPECT_EQ(index.indexedWordCount(), 2u);
    // The same segment under another clip id is one hit, for the clip met first.
    index.indexTranscription(other, segments);
    ASSERT_EQ(index.search("hello").size(), 1u);
    EXPECT_EQ(index.search("hello").front().clipID, clip);
    index.removeClip(clip);
    EXPECT_EQ(index.search("hello").front().clipID, other);
    // Removing a clip that was never indexed must do nothing.
    index.removeClip(Uuid::random());
    index.removeClip(other);
    EXPECT_EQ(index.indexedWordCount(), 0u);
    EXPECT_TRUE(index.search("hello world").empty());
}

// Run under ThreadSanitizer in CI: adding, searching, counting and removing from four threads at once.
TEST(WordIndex, FourThreadsAtOnce) {
    SearchableTimeline index;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&index, t] {
            // Each thread has its own clip id, so its removals leave the other threads' entries
            // alone while the words themselves are shared.
            const Uuid clip = Uuid::random();
            for (int i = 0; i < 200; ++i) {
                index.indexTranscription(clip, {{"shared word" + std::to_string(i % 7), double(i), 1, 1}});
                (void)index.search("SHARED word3");
                (void)index.indexedWordCount();
                // Thread 3 removes its clip on each pass and the others on every 50th, so words
                // vanish while others search.
                if (i % 50 == 49 || t == 3) index.removeClip(clip);
            }
            index.removeClip(clip);
        });
    // All threads must finish before the count is read and before the index they hold by reference
    // goes away.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(index.indexedWordCount(), 0u);
}

}  // namespace
