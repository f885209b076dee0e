/*
 * Compares the clip table with a std::map that goes through the same steps. A long random run
 * stores, replaces and removes clips under a small set of ids, and after each step a helper
 * compares size, iteration and lookup. A second test fills the table, clears it and fills it
 * again, using reference counts to see that no clip is kept.
 */
#include "TimelineKit/ClipTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>

using TimelineKit::ClipModel;
using TimelineKit::ClipTable;
using TimelineKit::Rational;
using TimelineKit::Uuid;

namespace {

std::shared_ptr<ClipModel> clipWithID(const Uuid& id) {
    return ClipModel::create(id, Uuid::random(), Uuid::random(), Rational(0, 1), Rational(0, 1), Rational(1, 1));
}

/// Ids as written by hand: they differ in their last bits only.
Uuid handWrittenID(int n) {
    // A UUID text has 36 characters, and the 37th byte holds the terminator.
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-0000-0000-%012d", n);
    return *Uuid::parse(text);
}

/// The table holds exactly what the oracle holds, and iteration visits each clip once.
void expectSame(const ClipTable& table, const std::map<Uuid, std::shared_ptr<ClipModel>>& oracle) {
    ASSERT_EQ(table.size(), oracle.size());
    EXPECT_EQ(table.empty(), oracle.empty());
    std::map<Uuid, std::shared_ptr<ClipModel>> visited;
    for (const auto& [id, clip] : table) {
        EXPECT_EQ(id, clip->id());
        EXPECT_TRUE(visited.emplace(id, clip).second) << "visited twice";
    }
    // The maps hold shared pointers, so equality means the same clip objects, not clips with equal
    // fields.
    EXPECT_EQ(visited, oracle);
    for (const auto& [id, clip] : oracle) EXPECT_EQ(table.find(id), clip);
}

}  // namespace

// Random stores, replacements and removals in a table small enough that runs of neighbouring slots form,
// wrap around its end and are closed again by removals: the table always agrees with an ordered map.
TEST(ClipTable, AgreesWithAMapThroughStoresReplacementsAndRemovals) {
    for (const bool handWritten : {false, true}) {
        SCOPED_TRACE(handWritten ? "hand-written ids" : "random ids");
        // The fixed seed repeats the same choice of slots and actions in each run; the random ids
        // themselves still differ.
        std::mt19937 random(7);
        std::vector<Uuid> ids;
        // With 48 ids and 4000 steps the same id comes up many times, so replacements and removals
        // of absent ids both occur.
        for (int i = 0; i < 48; ++i) ids.push_back(handWritten ? handWrittenID(i) : Uuid::random());
        ClipTable table;
        std::map<Uuid, std::shared_ptr<ClipModel>> oracle;
        for (int step = 0; step < 4000; ++step) {
            const Uuid& id = ids[random() % ids.size()];
            if (random() % 3 == 0) {
                const auto taken = table.take(id);
                const auto found = oracle.find(id);
                EXPECT_EQ(taken, found == oracle.end() ? nullptr : found->second);
                if (found != oracle.end()) oracle.erase(found);
            } else {
                // A new clip under an old id makes a replacement visible: put must hand back the
                // previous object, or null when the id was free.
                const auto clip = clipWithID(id);
                const auto found = oracle.find(id);
                EXPECT_EQ(table.put(clip), found == oracle.end() ? nullptr : found->second);
                oracle[id] = clip;
            }
            expectSame(table, oracle);
            // Stops at the first disagreement, since later steps would repeat the same failure
            // thousands of times.
            if (HasFailure()) return;
        }
    }
}

TEST(ClipTable, ClearLetsGoOfEveryClipAndTheTableFillsAgain) {
    ClipTable table;
    EXPECT_EQ(table.find(Uuid::random()), nullptr) << "an empty table finds nothing";
    EXPECT_EQ(table.take(Uuid::random()), nullptr);
    std::vector<std::shared_ptr<ClipModel>> clips;
    for (int i = 0; i < 100; ++i) clips.push_back(clipWithID(Uuid::random()));
    table.reserve(clips.size());
    for (const auto& clip : clips) table.put(clip);
    table.clear();
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.begin(), table.end());
    for (const auto& clip : clips) {
        // The vector holds the one remaining reference; the loop binds by reference so that it
        // adds none.
        EXPECT_EQ(clip.use_count(), 1) << "the table still holds a clip";
        EXPECT_EQ(table.find(clip->id()), nullptr);
    }
    std::map<Uuid, std::shared_ptr<ClipModel>> oracle;
    for (const auto& clip : clips) {
        // Null here shows that no entry from before the clear is still found as a predecessor.
        EXPECT_EQ(table.put(clip), nullptr);
        oracle[clip->id()] = clip;
    }
    expectSame(table, oracle);
}
