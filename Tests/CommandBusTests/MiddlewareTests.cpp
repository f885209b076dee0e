/*
 * Drives LoggingMiddleware and PerformanceMiddleware through their beforeExecute and afterExecute
 * hooks and compares the exact lines they produce. One test goes through a real dispatcher and
 * reads standard output itself; the others call the hooks directly and collect lines with
 * Log::Capture. Elapsed times come from a scripted clock, so the printed figures are fixed and no
 * test has to sleep.
 */
#include "DispatcherSupport.h"
#include "StdoutCapture.h"

#include "CommandBus/Middleware/LoggingMiddleware.h"
#include "CommandBus/Middleware/PerformanceMiddleware.h"
#include "Platform/Core/Log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace CommandBusTests;
using CommandBus::CommandError;
using CommandBus::CommandResult;
using CommandBus::LoggingMiddleware;
using CommandBus::makeCommand;
using CommandBus::PerformanceMiddleware;
using Platform::Core::syncWait;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Accepts any PlayCommand and returns a null command, which is enough for the dispatch to complete
// successfully.
class PlayHandler final : public CommandBus::CommandHandler<PlayCommand> {
public:
    void validate(const PlayCommand&) override {}
    Task<AnyCommand> execute(const PlayCommand&) override { co_return nullptr; }
};

/// A clock that reads the values it is given, one per call.
PerformanceMiddleware::Clock scriptedClock(std::vector<double> readings) {
    // The readings and the next index sit behind a shared_ptr, so copies of the clock advance one
    // common position instead of each starting again at the first reading.
    auto state = std::make_shared<std::pair<std::vector<double>, std::size_t>>(std::move(readings), 0);
    // Uses at rather than plain indexing, so one reading more than scripted throws
    // std::out_of_range instead of reading past the vector.
    return [state] { return state->first.at(state->second++); };
}

}  // namespace

TEST_F(DispatcherTest, TheLoggingMiddlewareWritesARealDispatchToStandardOutput) {
    auto dispatcher = makeDispatcher();
    dispatcher->registerHandler(std::make_shared<PlayHandler>());
    dispatcher->addMiddleware(std::make_shared<LoggingMiddleware>());

    // Starts only after the dispatcher is set up, so the captured text holds the output of the two
    // dispatches.
    StdoutCapture capture;
    run(dispatcher->dispatch(makeCommand(PlayCommand("/a.mov", 0, false))));
    EXPECT_TRUE(run(dispatcher->dispatch(makeCommand(MarkCommand()))).isFailure()) << "no handler for it";
    // A command without a handler leaves an "Executing" line and nothing after it, neither
    // "Completed" nor "Failed". The call to finish puts standard output back before the comparison
    // can report anything.
    EXPECT_EQ(capture.finish(),
              "[CommandBus] Executing: playback.play\n"
              "[CommandBus] Completed: playback.play\n"
              "[CommandBus] Executing: test.mark\n");
}

TEST(LoggingMiddleware, WritesOneLinePerResultKind) {
    LoggingMiddleware logging;
    AnyCommand play = makeCommand(PlayCommand("/a.mov", 0, false));
    Platform::Core::Log::Capture capture;
    EXPECT_TRUE(syncWait(logging.beforeExecute(play)));
    syncWait(logging.afterExecute(play, CommandResult::success()));
    // The value itself is not logged; only the wording shows that there was one.
    syncWait(logging.afterExecute(play, CommandResult::successWithValue(42)));
    syncWait(
        logging.afterExecute(play, CommandResult::failure(CommandError::executionFailed("Aborted by middleware"))));
    EXPECT_THAT(capture.lines(),
                ElementsAre("[CommandBus] Executing: playback.play", "[CommandBus] Completed: playback.play",
                            "[CommandBus] Completed with value: playback.play",
                            R"([CommandBus] Failed: playback.play - executionFailed("Aborted by middleware"))"));
}

TEST(PerformanceMiddleware, ReportsElapsedTimeAgainstTheThreshold) {
    struct Case {
        double start, end;
        const char* line;
    };
    // The binary fractions used in the first three rows are exact, so 10.5 - 10.0 is precisely 0.5
    // and really tests the boundary. In the last row 0.0004 rounds to 0.000 at three decimals.
    const Case cases[] = {
        {10.0, 10.25, "[Performance] playback.play completed in 0.250s"},
        {10.0, 10.75, "[Performance] WARNING: playback.play took 0.750s (threshold: 0.500s)"},
        {10.0, 10.5, "[Performance] playback.play completed in 0.500s"},  // equal is not a warning
        {10.0, 10.0004, "[Performance] playback.play completed in 0.000s"},
    };
    AnyCommand play = makeCommand(PlayCommand("/a.mov", 0, false));
    for (const auto& c : cases) {
        // Each case gets a fresh middleware and two readings, the first for beforeExecute and the
        // second for afterExecute.
        PerformanceMiddleware timing(0.5, scriptedClock({c.start, c.end}));
        Platform::Core::Log::Capture capture;
        EXPECT_TRUE(syncWait(timing.beforeExecute(play)));
        syncWait(timing.afterExecute(play, CommandResult::success()));
        EXPECT_THAT(capture.lines(), ElementsAre(c.line));
    }
}

// Start times are kept per identifier: an overlapping second start replaces the first, and the
// second completion finds nothing.
TEST(PerformanceMiddleware, KeysStartTimesByIdentifierAlone) {
    // Traced: the first start stores 1.0 and the second overwrites it with 2.0. The first
    // completion reads 2.5 and prints 2.5 - 2.0 = 0.500s, using up the stored start, so the second
    // completion prints nothing.
    PerformanceMiddleware timing(1.0, scriptedClock({1.0, 2.0, 2.5, 3.0}));
    AnyCommand play = makeCommand(PlayCommand("/a.mov", 0, false));
    Platform::Core::Log::Capture capture;
    syncWait(timing.beforeExecute(play));
    syncWait(timing.beforeExecute(play));
    syncWait(timing.afterExecute(play, CommandResult::success()));
    syncWait(timing.afterExecute(play, CommandResult::success()));
    EXPECT_THAT(capture.lines(), ElementsAre("[Performance] playback.play completed in 0.500s"));
}

TEST(PerformanceMiddleware, PrintsNothingWithoutAStartTime) {
    // One reading is supplied in case afterExecute asks the clock before looking for a start time;
    // the test holds either way.
    PerformanceMiddleware timing(1.0, scriptedClock({5.0}));
    Platform::Core::Log::Capture capture;
    syncWait(timing.afterExecute(makeCommand(PauseCommand()), CommandResult::success()));
    EXPECT_THAT(capture.lines(), IsEmpty());
}
