// The undo/redo oracle: random edit sequences over every operation in the random edit table. After each
// successful request, undo restores the deep state before it and redo reproduces the deep state after
// it, ids included; a refused request changes nothing observable; a success publishes exactly its
// events, each after its undo step was recorded. Between the edits a clip is now and then deleted and
// the deletion undone (the clip comes back as another object) and a few steps are undone and redone,
// reaching the very states the history had at the depths they stop at. At the end, undoing
// everything restores the initial state and redoing everything the last one, each depth on the way
// included.
// The sequences run twice: with the clip index's chunks as the editor has them (a random timeline fits in one
// chunk a track) and with chunks of two clips, so that every edit cuts, joins and moves chunks of the index.

#include "EditRecording.h"
#include "RandomEdits.h"
#include "TimelineStateCapture.h"

#include <gtest/gtest.h>

#include <optional>

namespace TimelineKitTesting {
namespace {

using namespace TimelineKit;

constexpr int sequenceCount = 10'000;
// The sequences run in shards, separate tests that a parallel test run spreads over its cores.
constexpr int shardCount = 10;
constexpr int editsPerSequence = 6;

/// The undo stack depth when each event arrived, next to the recorder's texts.
class DepthAtEvent {
public:
    explicit DepthAtEvent(TimelineModel& timeline) {
        connection_ = timeline.events().publisher().subscribe([this, &timeline](const TimelineEvent& event) {
            kinds.push_back(event.payload.index());
            depths.push_back(timeline.undoManager().undoStack().size());
        });
    }
    std::vector<std::size_t> kinds;
    std::vector<std::size_t> depths;

private:
    ScopedConnection connection_;
};

/// The deep state the timeline had at each depth of its undo stack, where known (a request that records
/// several steps leaves the depths between them unknown).
class KnownStates {
public:
    explicit KnownStates(TimelineState initial) { states_.push_back(std::move(initial)); }

    /// A request recorded `steps` steps on top of `depth`, leaving `after`; what could have been redone is gone.
    void recorded(std::size_t depth, std::size_t steps, TimelineState after) {
        states_.resize(depth + 1);
        states_.resize(depth + steps + 1);
        states_.back() = std::move(after);
    }
    const std::optional<TimelineState>& at(std::size_t depth) const {
        static const std::optional<TimelineState> unknown;
        return depth < states_.size() ? states_[depth] : unknown;
    }
    std::size_t deepest() const { return states_.size() - 1; }

private:
    std::vector<std::optional<TimelineState>> states_;
};

/// Steps the history once (undo or redo) and, when `compare`, compares the state with the one known at the new
/// depth.
bool stepAndCompare(TimelineModel& timeline, const KnownStates& known, bool undo, const std::string& where,
                    bool compare = true) {
    auto& manager = timeline.undoManager();
    const bool stepped = (undo ? manager.undo() : manager.redo()).ok();
    EXPECT_TRUE(stepped) << where << (undo ? ": undo" : ": redo");
    if (!stepped || !compare) return stepped;
    const auto& expected = known.at(manager.undoStack().size());
    if (!expected) return true;
    const auto same = sameState(*expected, captureState(timeline));
    EXPECT_TRUE(same) << where << (undo ? ": undo to depth " : ": redo to depth ") << manager.undoStack().size();
    return static_cast<bool>(same);
}

/// Deletes a clip and undoes the deletion: the clip comes back under its id as another object, which the
/// steps recorded before must still find and leave exactly as they found it. The deletion stays redoable.
bool deleteAndUndo(TimelineModel& timeline, RandomEditContext& context, const TimelineState& current,
                   KnownStates& known, const std::string& where) {
    const std::size_t depth = timeline.undoManager().undoStack().size();
    if (!timeline.requestClipDelete(context.anyClipID())) return true;
    known.recorded(depth, 1, captureState(timeline));
    EXPECT_TRUE(timeline.undoManager().undo()) << where << ": undo of a delete";
    const auto same = sameState(current, captureState(timeline));
    EXPECT_TRUE(same) << where << ": delete undone";
    return static_cast<bool>(same);
}

/// Runs one sequence; false (after recording failures) at the first broken expectation.
bool runSequence(std::uint64_t seed, std::size_t chunkCapacity) {
    std::mt19937_64 random(seed);
    const auto timeline = makeRandomTimeline(random, chunkCapacity);
    RandomEditContext context(timeline, random);
    EventRecorder recorder(*timeline);
    DepthAtEvent depth(*timeline);
    const TimelineState initial = captureState(*timeline);
    const auto& table = randomEdits();
    auto& manager = timeline->undoManager();
    // The deep state as last verified, so that it need not be captured again (captures dominate the run).
    TimelineState current = initial;
    KnownStates known(initial);

    for (int step = 0; step < editsPerSequence; ++step) {
        const std::string where = "seed " + std::to_string(seed) + ", before edit " + std::to_string(step);
        // Now and then a deleted clip comes back as another object before the next edit.
        if (context.chance(0.3) && !deleteAndUndo(*timeline, context, current, known, where)) return false;
        // Now and then a few steps undone and redone, reaching the state of the depth they stop at and the
        // one they return to (the depths between are compared when the sequence undoes everything).
        if (context.chance(0.15) && manager.canUndo()) {
            const auto steps = static_cast<std::size_t>(context.between(1, std::ssize(manager.undoStack())));
            for (std::size_t i = 0; i < steps; ++i)
                if (!stepAndCompare(*timeline, known, true, where, i + 1 == steps)) return false;
            for (std::size_t i = 0; i < steps; ++i)
                if (!stepAndCompare(*timeline, known, false, where, i + 1 == steps)) return false;
            current = captureState(*timeline);
        }
        // Leave an edit undone now and then, so refusals meet a redo stack they must keep.
        if (context.chance(0.15) && manager.canUndo()) {
            if (!stepAndCompare(*timeline, known, true, where)) return false;
            current = captureState(*timeline);
        }
        const RandomEdit& edit = table[static_cast<std::size_t>(context.between(0, std::ssize(table) - 1))];
        const std::string what =
            "seed " + std::to_string(seed) + ", edit " + std::to_string(step) + " (" + edit.name + ")";
        const Observation before{current, undoDescriptions(*timeline), redoDescriptions(*timeline),
                                 recorder.events().size()};
        depth.kinds.clear();
        depth.depths.clear();

        const EditAttempt attempt = edit.attempt(context);
        if (!attempt.succeeded) {
            const auto result = unchanged(before, observe(*timeline, recorder));
            EXPECT_TRUE(result) << what << ": refused but changed";
            if (!result) return false;
            continue;
        }

        TimelineState after = captureState(*timeline);
        std::vector<std::string> expectedStack = before.undoStack;
        expectedStack.insert(expectedStack.end(), attempt.descriptions.begin(), attempt.descriptions.end());
        EXPECT_EQ(undoDescriptions(*timeline), expectedStack) << what;
        EXPECT_TRUE(redoDescriptions(*timeline).empty()) << what;
        EXPECT_EQ(depth.kinds, attempt.eventKinds) << what;
        for (std::size_t i = 0; i < depth.depths.size(); ++i)
            EXPECT_GT(depth.depths[i], before.undoStack.size()) << what << ": event " << i << " before its undo step";
        if (attempt.descriptions.size() == 1 && !depth.depths.empty()) {
            EXPECT_EQ(depth.depths.back(), before.undoStack.size() + 1) << what;
        }

        for (std::size_t i = 0; i < attempt.descriptions.size(); ++i) EXPECT_TRUE(manager.undo()) << what;
        const auto undone = sameState(before.state, captureState(*timeline));
        EXPECT_TRUE(undone) << what << ": undo";
        for (std::size_t i = 0; i < attempt.descriptions.size(); ++i) EXPECT_TRUE(manager.redo()) << what;
        const auto redone = sameState(after, captureState(*timeline));
        EXPECT_TRUE(redone) << what << ": redo";
        if (!undone || !redone || ::testing::Test::HasFailure()) return false;
        known.recorded(before.undoStack.size(), attempt.descriptions.size(), after);
        current = std::move(after);
    }

    // Undo all, then redo all: every depth on the way is the state the history had there, the last one
    // included.
    const std::string where = "seed " + std::to_string(seed) + ", at the end";
    if (context.chance(0.5) && !deleteAndUndo(*timeline, context, current, known, where)) return false;
    while (manager.canUndo())
        if (!stepAndCompare(*timeline, known, true, where)) return false;
    const auto restored = sameState(initial, captureState(*timeline));
    EXPECT_TRUE(restored) << where << ": undoing everything";
    if (!restored) return false;
    while (manager.canRedo())
        if (!stepAndCompare(*timeline, known, false, where)) return false;
    EXPECT_EQ(manager.undoStack().size(), known.deepest()) << where;
    const auto reproduced = sameState(*known.at(known.deepest()), captureState(*timeline));
    EXPECT_TRUE(reproduced) << where << ": redoing everything";
    return static_cast<bool>(reproduced);
}

/// Runs the shard's sequences; stops at the first that fails (one reported sequence is enough to debug).
void runShard(int shard, std::size_t chunkCapacity) {
    ASSERT_FALSE(randomEdits().empty());
    const int first = shard * sequenceCount / shardCount;
    const int last = (shard + 1) * sequenceCount / shardCount;
    for (int seed = first; seed < last; ++seed)
        if (!runSequence(static_cast<std::uint64_t>(seed), chunkCapacity)) break;
}

class UndoRedoOracle : public ::testing::TestWithParam<int> {};

TEST_P(UndoRedoOracle, RandomEditSequences) { runShard(GetParam(), TrackClipOrder::defaultChunkCapacity); }

TEST_P(UndoRedoOracle, RandomEditSequencesOnChunksOfTwoClips) { runShard(GetParam(), 2); }

INSTANTIATE_TEST_SUITE_P(Shards, UndoRedoOracle, ::testing::Range(0, shardCount));

}  // namespace
}  // namespace TimelineKitTesting
