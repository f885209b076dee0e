/*
 * Drives the undo history and the operation chains it runs. A chain is a sequence of steps
 * returning bool, put together by appending or prepending; record stores an undo chain, a redo
 * chain and a description, and undo and redo then move that entry between two stacks. When a step
 * returns false the chain stops, the manager reverts the steps that ran and drops the entry. The
 * later tests cover gatherings, which merge several records into one entry, and command scopes,
 * which make several entries count as one towards the limit.
 */
#include "TimelineKit/TimelineUndoManager.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace TimelineKit;

namespace {

// Appending keeps the list order as the running order. The vector is taken by value so that its
// steps can be moved into the chain.
OperationChain chainOf(std::vector<UndoOperation> steps) {
    OperationChain chain;
    for (auto& step : steps) appendOperation(chain, std::move(step));
    return chain;
}

// Stands in where a test looks at the bookkeeping and not at what the steps do.
OperationChain succeeding() {
    return chainOf({[] { return true; }});
}

// Records steps "1", "2", ... with chains that always succeed.
void recordSteps(TimelineUndoManager& manager, int count, int firstNumber = 1) {
    // Numbered descriptions show what was dropped: after 201 steps starting at "1", a front entry
    // "2" means that one step went.
    for (int i = 0; i < count; ++i) manager.record(succeeding(), succeeding(), std::to_string(firstNumber + i));
}

// The descriptions belong to the entries that the next undo and redo would take, and are empty
// when the stack in question is empty.
struct Expected {
    std::size_t undoDepth;
    std::size_t redoDepth;
    std::optional<std::string> undoDescription;
    std::optional<std::string> redoDescription;
};

// The flags are worked out from the expected depths, so a case cannot state a depth and a flag
// that disagree.
void expectState(const TimelineUndoManager& m, const Expected& e) {
    EXPECT_EQ(m.undoStack().size(), e.undoDepth);
    EXPECT_EQ(m.redoStack().size(), e.redoDepth);
    EXPECT_EQ(m.canUndo(), e.undoDepth > 0);
    EXPECT_EQ(m.canRedo(), e.redoDepth > 0);
    EXPECT_EQ(m.undoDescription(), e.undoDescription);
    EXPECT_EQ(m.redoDescription(), e.redoDescription);
}

}  // namespace

TEST(TimelineUndoManager, StacksFlagsAndDescriptions) {
    struct Case {
        const char* name;
        std::function<void(TimelineUndoManager&)> actions;
        Expected expected;
    };
    const Case cases[] = {
        {"new manager", [](auto&) {}, {0, 0, std::nullopt, std::nullopt}},
        {"200 records fit", [](auto& m) { recordSteps(m, 200); }, {200, 0, "200", std::nullopt}},
        {"201 records leave 200, the first pushed out",
         [](auto& m) {
             recordSteps(m, 201);
             // The front of the stack is the oldest entry, the one the limit of 200 pushes out;
             // the newest, "201", stays on top.
             EXPECT_EQ(m.undoStack().front().description, "2");
         },
         {200, 0, "201", std::nullopt}},
        {"one undo after 201 records", [](auto& m) { recordSteps(m, 201), m.undo(); }, {199, 1, "200", "201"}},
        {"undoing everything",
         [](auto& m) {
             recordSteps(m, 3);
             // Undoing takes "3", "2", "1", so "1" lands last on the redo stack and is the next to
             // redo. The fourth call finds nothing and returns false.
             for (int i = 0; i < 3; ++i) EXPECT_TRUE(m.undo());
             EXPECT_FALSE(m.undo());
         },
         {0, 3, std::nullopt, "1"}},
        {"undo then redo",
         [](auto& m) {
             recordSteps(m, 2);
             m.undo();
             EXPECT_TRUE(m.redo());
             EXPECT_FALSE(m.redo());
         },
         {2, 0, "2", std::nullopt}},
        {"record after undo discards the redo stack, even for the same step",
         [](auto& m) {
             recordSteps(m, 2);
             m.undo();
             // The new step has the same description as the one just undone, yet the redo stack is
             // still emptied: the history does not match a new record against what could be
             // redone.
             m.record(succeeding(), succeeding(), "2");
         },
         {2, 0, "2", std::nullopt}},
        {"redo does not trim past the limit",
         [](auto& m) {
             recordSteps(m, 200);
             // The undo leaves 199 and 1, and the redo brings back 200 and 0, so returning an
             // entry at the limit costs no older one.
             m.undo();
             m.redo();
         },
         {200, 0, "200", std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh manager for each case keeps the steps of one out of the next.
        TimelineUndoManager manager;
        c.actions(manager);
        expectState(manager, c.expected);
    }
}

TEST(TimelineUndoManager, EmptyStacksRefuseWithoutAnnouncing) {
    TimelineUndoManager manager;
    int announcements = 0;
    auto connection = manager.changed().connect([&](auto) { ++announcements; });
    EXPECT_FALSE(manager.undo());
    EXPECT_FALSE(manager.redo());
    EXPECT_EQ(announcements, 0);
}

TEST(TimelineUndoManager, RecordAnnouncesStacksAlwaysAndFlagsOnChange) {
    using P = TimelineUndoManager::Property;
    TimelineUndoManager manager;
    std::vector<P> seen;
    auto connection = manager.changed().connect([&](P p) { seen.push_back(p); });
    recordSteps(manager, 2);
    // The first record turns canUndo from false to true, so it adds a third announcement. The
    // second leaves the flag as it was and announces just the stacks, the redo stack included
    // although it was empty before. canRedo stays false throughout and is not announced.
    EXPECT_EQ(seen, (std::vector<P>{P::undoStack, P::redoStack, P::canUndo, P::undoStack, P::redoStack}));
}

TEST(TimelineUndoManager, ChainsRunInCallOrderAndShortCircuit) {
    std::vector<std::string> log;
    auto step = [&log](std::string name, bool result = true) {
        // The name and result are copied because the step runs after this call has returned; the
        // log is held by reference and has to outlive the chains.
        return [&log, name, result] {
            log.push_back(name);
            return result;
        };
    };
    struct Case {
        const char* name;
        std::function<OperationChain()> build;
        bool result;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"append A then B runs A, B",
         [&] {
             OperationChain c;
             appendOperation(c, step("A"));
             appendOperation(c, step("B"));
             return c;
         },
         true,
         {"A", "B"}},
        {"prepend A' then B' runs B', A'",
         [&] {
             OperationChain c;
             prependOperation(c, step("A'"));
             // The step prepended last runs first, which is the order undoing needs.
             prependOperation(c, step("B'"));
             return c;
         },
         true,
         {"B'", "A'"}},
        {"a failing step stops an appended chain",
         [&] {
             OperationChain c;
             appendOperation(c, step("A", false));
             appendOperation(c, step("B"));
             return c;
         },
         false,
         {"A"}},
        {"a failing first step stops a prepended chain",
         [&] {
             OperationChain c;
             prependOperation(c, step("A"));
             // B' is prepended after A and so runs first; its failure keeps A from running.
             prependOperation(c, step("B'", false));
             return c;
         },
         false,
         {"B'"}},
        {"appending a whole chain keeps its order",
         [&] {
             OperationChain inner, c;
             appendOperation(inner, step("B"));
             appendOperation(inner, step("C"));
             appendOperation(c, step("A"));
             appendOperation(c, inner);
             // The same inner chain goes in after A and then in front of it, so the expected B, C,
             // A, B, C also shows that adding it once leaves it whole for a second use.
             prependOperation(c, inner);
             return c;
         },
         true,
         {"B", "C", "A", "B", "C"}},
        {"an empty chain succeeds", [] { return OperationChain{}; }, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // The first call builds the chain and the second runs it. The log is cleared before both,
        // so a step run while building would show up as an extra entry.
        EXPECT_EQ(c.build()(), c.result);
        EXPECT_EQ(log, c.calls);
    }
}

TEST(TimelineUndoManager, UndoAndRedoRunTheRecordedChainsInStepOrder) {
    std::vector<std::string> log;
    auto step = [&log](std::string name) {
        return [&log, name] {
            log.push_back(name);
            return true;
        };
    };
    OperationChain undo, redo;
    for (const char* name : {"1", "2", "3"}) {
        appendOperation(redo, step(std::string("do ") + name));
        // Appending to redo while prepending to undo makes the two chains mirror images, so the
        // last step done is the first undone.
        prependOperation(undo, step(std::string("undo ") + name));
    }
    TimelineUndoManager manager;
    manager.record(undo, redo, "Three Steps");
    EXPECT_TRUE(log.empty()) << "record runs neither chain";
    ASSERT_TRUE(manager.undo());
    ASSERT_TRUE(manager.redo());
    EXPECT_EQ(log, (std::vector<std::string>{"undo 3", "undo 2", "undo 1", "do 1", "do 2", "do 3"}));
}

TEST(TimelineUndoManager, AFailingChainIsRolledBackAndDropped) {
    // Three steps on a counter; the undo of the first step (the last of the undo chain) fails once
    // armed, so undoing runs "undo 3", "undo 2", fails, and must put steps 3 and 2 back.
    std::vector<int> values{1, 1, 1};
    bool armed = false;
    OperationChain undo, redo;
    for (int i = 0; i < 3; ++i) {
        // The comma operator makes the step return true whatever number the increment gives.
        appendOperation(redo, [&values, i] { return ++values[i], true; });
        prependOperation(undo, [&values, &armed, i] {
            // Fails before touching its value, so there is nothing of this step to put back.
            if (armed && i == 0) return false;
            --values[i];
            return true;
        });
    }
    int afterHookCalls = 0;
    TimelineUndoManager manager([&] { ++afterHookCalls; });
    manager.record(succeeding(), succeeding(), "Older");
    manager.record(undo, redo, "Failing");

    armed = true;
    EXPECT_FALSE(manager.undo());
    // The undo steps for indexes 2 and 1 take the values to {1, 0, 0}; running the matching redo
    // steps brings back {1, 1, 1}.
    EXPECT_EQ(values, (std::vector<int>{1, 1, 1})) << "the steps that ran were reverted";
    // The failed entry is on neither stack, which leaves "Older" as the next to undo.
    expectState(manager, {1, 0, "Older", std::nullopt});
    // Two records and one failed undo have happened by now, and the hook has run once in total;
    // the rollback adds no call of its own.
    EXPECT_EQ(afterHookCalls, 1);
    EXPECT_TRUE(manager.undo()) << "the next undo takes the older step, not the failed one again";

    // A redo chain failing part-way is rolled back through the undo chain the same way.
    TimelineUndoManager redoing;
    std::vector<int> counters{0, 0};
    bool redoFails = false;
    OperationChain u, r;
    appendOperation(r, [&] { return ++counters[0], true; });
    prependOperation(u, [&] { return --counters[0], true; });
    appendOperation(r, [&] { return redoFails ? false : (++counters[1], true); });
    prependOperation(u, [&] { return --counters[1], true; });
    redoing.record(u, r, "Two Steps");
    ASSERT_TRUE(redoing.undo());
    EXPECT_EQ(counters, (std::vector<int>{-1, -1}));
    redoFails = true;
    EXPECT_FALSE(redoing.redo());
    // The redo raises the first counter to 0, the second step then fails without counting, and the
    // undo of the first step takes it back to -1.
    EXPECT_EQ(counters, (std::vector<int>{-1, -1}));
    expectState(redoing, {0, 0, std::nullopt, std::nullopt});
}

TEST(TimelineUndoManager, AGatheringRecordsItsStepsAsOne) {
    std::vector<std::string> log;
    const auto logging = [&log](std::string what) {
        return chainOf({[&log, what] {
            log.push_back(what);
            return true;
        }});
    };
    TimelineUndoManager manager;
    int recorded = 0;
    // Counts recorded events alone, so that other history events do not blur how many entries were
    // made.
    auto watching = manager.history().connect([&](TimelineUndoManager::HistoryEvent event) {
        if (event == TimelineUndoManager::HistoryEvent::recorded) ++recorded;
    });
    manager.beginGathering();
    manager.record(logging("undo a"), logging("redo a"), "a");
    manager.beginGathering();  // nested: joins the outer one
    manager.record(logging("undo b"), logging("redo b"), "b");
    // Closing the nested gathering succeeds but records nothing yet; its description does not
    // appear, as the entry is named by the outer call.
    EXPECT_TRUE(manager.endGathering("inner", true));
    EXPECT_EQ(recorded, 0);
    EXPECT_TRUE(manager.endGathering("both", true));
    EXPECT_EQ(recorded, 1);
    expectState(manager, {1, 0, "both", std::nullopt});
    ASSERT_TRUE(manager.undo());
    ASSERT_TRUE(manager.redo());
    // The merged entry undoes its parts newest first and redoes them in the order they were
    // recorded.
    EXPECT_EQ(log, (std::vector<std::string>{"undo b", "undo a", "redo a", "redo b"}));

    // A gathering not kept reverts its steps, newest first, and records nothing.
    log.clear();
    manager.beginGathering();
    manager.record(logging("undo c"), logging("redo c"), "c");
    manager.record(logging("undo d"), logging("redo d"), "d");
    EXPECT_TRUE(manager.endGathering("dropped", false));
    EXPECT_EQ(log, (std::vector<std::string>{"undo d", "undo c"}));
    expectState(manager, {1, 0, "both", std::nullopt});
    // An empty gathering records nothing.
    manager.beginGathering();
    EXPECT_TRUE(manager.endGathering("empty", true));
    // Ending an empty gathering returned true as well, so that result does not tell a caller
    // whether an entry was made.
    EXPECT_EQ(recorded, 1);
}

// The limit counts user commands: the steps recorded inside a command count once and are dropped together.
TEST(TimelineUndoManager, TheLimitCountsCommandsAndDropsTheOldestWhole) {
    TimelineUndoManager manager;
    const auto recordCommand = [&](int number) {
        // Both records below belong to one command while this object lives; its destruction at the
        // end of the lambda closes the command.
        const TimelineUndoManager::CommandScope command(manager);
        manager.record(succeeding(), succeeding(), std::to_string(number) + "a");
        manager.record(succeeding(), succeeding(), std::to_string(number) + "b");
    };
    for (int i = 1; i <= 200; ++i) recordCommand(i);
    // 200 commands of two steps each make 400 entries, twice the limit, because the limit is held
    // against commands and not entries.
    EXPECT_EQ(manager.undoStack().size(), 400u);
    EXPECT_EQ(manager.undoCommandCount(), 200u);

    recordCommand(201);
    EXPECT_EQ(manager.undoCommandCount(), 200u);
    ASSERT_EQ(manager.undoStack().size(), 400u);
    EXPECT_EQ(manager.undoStack().front().description, "2a") << "the first command went whole";

    // A plain step after them is a command of its own and pushes out the next oldest command, both its steps.
    manager.record(succeeding(), succeeding(), "plain");
    EXPECT_EQ(manager.undoStack().front().description, "3a");
    // 400 entries, less the two of command 2, plus the plain one.
    EXPECT_EQ(manager.undoStack().size(), 399u);

    // Undoing half a command and redoing it keeps the count of commands.
    ASSERT_TRUE(manager.undo());
    ASSERT_TRUE(manager.undo());
    // The first undo takes "plain" and brings the count from 200 to 199. The second takes "201b",
    // but "201a" is still on the stack, so command 201 still counts.
    EXPECT_EQ(manager.undoCommandCount(), 199u);
    EXPECT_EQ(manager.undoDescription(), "201a");
    ASSERT_TRUE(manager.redo());
    // The redone "201b" rejoins its command instead of counting as a new one.
    EXPECT_EQ(manager.undoCommandCount(), 199u);
}

// An owner that keeps the limit (the engine's one history) has the history drop nothing on its own; it drops
// the oldest steps itself.
TEST(TimelineUndoManager, AnOwnerKeepsTheLimit) {
    TimelineUndoManager manager;
    manager.setLimitKeptByOwner(true);
    recordSteps(manager, 250);
    EXPECT_EQ(manager.undoStack().size(), 250u);
    // 60 of the 250 entries go from the front, "1" to "60", which leaves 190 starting at "61".
    manager.dropOldest(60);
    EXPECT_EQ(manager.undoStack().size(), 190u);
    EXPECT_EQ(manager.undoStack().front().description, "61");
    // Asking for more than the stack holds empties it, and the flag and the command count follow.
    manager.dropOldest(1000);
    EXPECT_TRUE(manager.undoStack().empty());
    EXPECT_FALSE(manager.canUndo());
    EXPECT_EQ(manager.undoCommandCount(), 0u);
}
