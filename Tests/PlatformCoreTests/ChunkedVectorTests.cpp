/*
 * Checks ChunkedVector against std::vector, and checks which chunks a copy still shares with the
 * list it came from. Copies must behave as independent values, while an edit replaces only the
 * chunks near it. The randomised test applies each change to both containers and compares them
 * after every round; the others pin down iterators, shared ends and growth.
 */
#include "Platform/Core/ChunkedVector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace Platform::Core {
namespace {

using Numbers = ChunkedVector<int>;

// Each value equals its index, so a misplaced element shows its origin.
std::vector<int> upTo(int count) {
    std::vector<int> values(static_cast<std::size_t>(count));
    std::iota(values.begin(), values.end(), 0);
    return values;
}

// Reads through the iterators, so comparisons made with it cover iteration across chunk borders
// and not the index operator.
std::vector<int> elements(const Numbers& list) { return std::vector<int>(list.begin(), list.end()); }

// How many chunks of `a` are the very chunks of `b` (at any place).
std::size_t sharedChunks(const Numbers& a, const Numbers& b) {
    // Compares every pair, because an edit may shift the position of a chunk that is still shared.
    std::size_t shared = 0;
    for (std::size_t k = 0; k < a.chunkCount(); ++k)
        for (std::size_t j = 0; j < b.chunkCount(); ++j)
            if (a.sameChunk(k, b, j)) ++shared;
    return shared;
}

TEST(ChunkedVector, ReadsLikeTheVectorItWasMadeFrom) {
    // Covers the empty list, a single element, sizes next to multiples of 256, and a long list.
    for (const int count : {0, 1, 255, 256, 513, 5000}) {
        const Numbers list(upTo(count));
        ASSERT_EQ(list.size(), static_cast<std::size_t>(count));
        EXPECT_EQ(elements(list), upTo(count));
        for (int i = 0; i < count; i += 97) EXPECT_EQ(list[static_cast<std::size_t>(i)], i);
        if (count > 0) {
            EXPECT_EQ(list.front(), 0);
            EXPECT_EQ(list.back(), count - 1);
            // Binary search over the chunks, as the builder searches its sorted lists.
            EXPECT_EQ(*std::lower_bound(list.begin(), list.end(), count / 2), count / 2);
            EXPECT_EQ(std::upper_bound(list.begin(), list.end(), count - 1), list.end());
        }
        for (std::size_t k = 0; k < list.chunkCount(); ++k) EXPECT_LE(list.chunk(k).size(), 2 * Numbers::chunkSize);
    }
}

// Every change, made on a copy, against the same change on a vector; the copy shares the chunks it did not touch.
TEST(ChunkedVector, ChangesACopyAsAVectorAndSharesWhatItDidNotTouch) {
    // A fixed seed repeats the same edits on each run, so the round number in a failure message is
    // enough to find it again.
    std::mt19937 random(20261217);
    const auto uniform = [&](std::size_t to) { return std::uniform_int_distribution<std::size_t>(0, to)(random); };
    Numbers list(upTo(20000));
    std::vector<int> expected = upTo(20000);
    for (int round = 0; round < 300; ++round) {
        const Numbers before = list;
        const std::size_t from = uniform(expected.size());
        // Most rounds remove up to 3 elements, every tenth up to 700, cut off at the end of the
        // list. Either side may be empty, which gives pure insertions, pure removals and edits
        // that change nothing.
        const std::size_t to = std::min(expected.size(), from + uniform(round % 10 == 0 ? 700 : 3));
        std::vector<int> with(uniform(round % 7 == 0 ? 600 : 2), -round);
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(from),
                       expected.begin() + static_cast<std::ptrdiff_t>(to));
        expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(from), with.begin(), with.end());
        // Must be computed before the next line moves the inserted elements away.
        const std::size_t changed = (to - from) + with.size();
        list.replace(from, to, std::move(with));
        ASSERT_EQ(elements(list), expected) << "round " << round;
        // The chunks holding the change and a neighbour on either side at most are new.
        const std::size_t newChunks = list.chunkCount() - sharedChunks(list, before);
        // For an edit of fewer than chunkSize elements the division gives 0, so at most four
        // chunks may be new, however long the list is.
        EXPECT_LE(newChunks, 4 + changed / Numbers::chunkSize) << "round " << round;
        for (std::size_t k = 0; k < list.chunkCount(); ++k) ASSERT_LE(list.chunk(k).size(), 2 * Numbers::chunkSize);
    }
    // Chunks stay a useful size after many small edits.
    EXPECT_LE(list.chunkCount(), 4 * expected.size() / Numbers::chunkSize + 1);
}

TEST(ChunkedVector, WritingThroughACopyLeavesTheOriginalAlone) {
    Numbers original(upTo(1000));
    Numbers copy = original;
    // The insertion at 10 moves this element from 600 to 601, while the erasure at 900 lies behind
    // it. The size goes 1000, 1001, 1002, 1001.
    copy[600] = -1;
    copy.push_back(1000);
    copy.insert(copy.begin() + 10, -2);
    copy.erase(copy.begin() + 900);
    EXPECT_EQ(elements(original), upTo(1000));
    EXPECT_EQ(copy[10], -2);
    EXPECT_EQ(copy[601], -1);
    EXPECT_EQ(copy.size(), 1001u);
    // Sorting through the iterators writes only the copy's chunks.
    std::vector<int> reversed = upTo(1000);
    std::reverse(reversed.begin(), reversed.end());
    Numbers backwards(reversed);
    const Numbers kept = backwards;
    // Sorting writes through nearly every position while kept still refers to the same contents,
    // so each chunk has to be separated before its first write.
    std::sort(backwards.begin(), backwards.end());
    EXPECT_EQ(elements(backwards), upTo(1000));
    EXPECT_EQ(elements(kept), reversed);
}

TEST(ChunkedVector, TellsTheSharedHeadAndTail) {
    const Numbers original(upTo(5000));
    Numbers edited = original;
    // One element becomes two. Nothing from index 2500 on can belong to the head, and the tail can
    // hold at most the 2499 elements after the replaced one.
    edited.replace(2500, 2501, {-1, -2});
    const auto [head, tail] = edited.sharedHeadAndTail(original);
    EXPECT_LE(head, 2500u);
    EXPECT_LE(tail, 5000u - 2501);
    // The shared ends may fall short of the exact edit, but by no more than three chunks' worth of
    // elements.
    EXPECT_GE(head + tail, 5000u - 3 * Numbers::chunkSize);
    EXPECT_EQ(original.sharedHeadAndTail(original).first, 5000u);
    EXPECT_EQ(Numbers().sharedHeadAndTail(original), std::make_pair(std::size_t{0}, std::size_t{0}));
}

TEST(ChunkedVector, GrowsByPushBackWithoutCopyingItsChunks) {
    ChunkedVector<std::string> names;
    for (int i = 0; i < 3000; ++i) names.push_back(std::to_string(i));
    ASSERT_EQ(names.size(), 3000u);
    EXPECT_EQ(names[2999], "2999");
    for (std::size_t k = 0; k < names.chunkCount(); ++k) EXPECT_LE(names.chunk(k).size(), 2 * Numbers::chunkSize);
    // A list emptied by erasing must accept new elements again.
    names.erase(names.begin(), names.end());
    EXPECT_TRUE(names.empty());
    names.emplace_back("again");
    EXPECT_EQ(names.front(), "again");
}

}  // namespace
}  // namespace Platform::Core
