// The undo/redo oracle: random edit sequences over every operation in the random edit table. After each
// successful request, undo restores the deep state before it and redo reproduces the deep state after
// it, ids included; a refused request changes nothing observable; a success publishes exactly its
// events, each after its undo step was recorded; undoing everything restores the initial state.

#include "EditRecording.h"
#include "RandomEdits.h"
#include "TimelineStateCapture.h"

#include <gtest/gtest.h>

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

/// Runs one sequence; false (after recording failures) at the first broken expectation.
bool runSequence(std::uint64_t seed) {
    std::mt19937_64 random(seed);
    const auto timeline = makeRandomTimeline(random);
    RandomEditContext context(timeline, random);
    EventRecorder recorder(*timeline);
    DepthAtEvent depth(*timeline);
    const TimelineState initial = captureState(*timeline);
    const auto& table = randomEdits();
    // The deep state as last verified, so that it need not be captured again (captures dominate the run).
    TimelineState current = initial;

    for (int step = 0; step < editsPerSequence; ++step) {
        // Leave an edit undone now and then, so refusals meet a redo stack they must keep.
        if (context.chance(0.15) && timeline->undoManager().canUndo()) {
            timeline->undoManager().undo();
            current = captureState(*timeline);
        }
        const RandomEdit& edit = table[static_cast<std::size_t>(context.between(0, std::ssize(table) - 1))];
        const std::string where =
            "seed " + std::to_string(seed) + ", edit " + std::to_string(step) + " (" + edit.name + ")";
        const Observation before{current, undoDescriptions(*timeline), redoDescriptions(*timeline),
                                 recorder.events().size()};
        depth.kinds.clear();
        depth.depths.clear();

        const EditAttempt attempt = edit.attempt(context);
        if (!attempt.succeeded) {
            const auto result = unchanged(before, observe(*timeline, recorder));
            EXPECT_TRUE(result) << where << ": refused but changed";
            if (!result) return false;
            continue;
        }

        TimelineState after = captureState(*timeline);
        std::vector<std::string> expectedStack = before.undoStack;
        expectedStack.insert(expectedStack.end(), attempt.descriptions.begin(), attempt.descriptions.end());
        EXPECT_EQ(undoDescriptions(*timeline), expectedStack) << where;
        EXPECT_TRUE(redoDescriptions(*timeline).empty()) << where;
        EXPECT_EQ(depth.kinds, attempt.eventKinds) << where;
        for (std::size_t i = 0; i < depth.depths.size(); ++i)
            EXPECT_GT(depth.depths[i], before.undoStack.size()) << where << ": event " << i << " before its undo step";
        if (attempt.descriptions.size() == 1 && !depth.depths.empty()) {
            EXPECT_EQ(depth.depths.back(), before.undoStack.size() + 1) << where;
        }

        for (std::size_t i = 0; i < attempt.descriptions.size(); ++i)
            EXPECT_TRUE(timeline->undoManager().undo()) << where;
        const auto undone = sameState(before.state, captureState(*timeline));
        EXPECT_TRUE(undone) << where << ": undo";
        for (std::size_t i = 0; i < attempt.descriptions.size(); ++i)
            EXPECT_TRUE(timeline->undoManager().redo()) << where;
        const auto redone = sameState(after, captureState(*timeline));
        EXPECT_TRUE(redone) << where << ": redo";
        if (!undone || !redone || ::testing::Test::HasFailure()) return false;
        current = std::move(after);
    }

    while (timeline->undoManager().canUndo()) {
        if (!timeline->undoManager().undo()) break;
    }
    const auto restored = sameState(initial, captureState(*timeline));
    EXPECT_TRUE(restored) << "seed " << seed << ": undoing everything";
    return static_cast<bool>(restored);
}

class UndoRedoOracle : public ::testing::TestWithParam<int> {};

TEST_P(UndoRedoOracle, RandomEditSequences) {
    ASSERT_FALSE(randomEdits().empty());
    const int first = GetParam() * sequenceCount / shardCount;
    const int last = (GetParam() + 1) * sequenceCount / shardCount;
    for (int seed = first; seed < last; ++seed) {
        if (!runSequence(static_cast<std::uint64_t>(seed))) break;  // one reported sequence is enough to debug
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, UndoRedoOracle, ::testing::Range(0, shardCount));

}  // namespace
}  // namespace TimelineKitTesting
