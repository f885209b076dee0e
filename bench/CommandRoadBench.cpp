// The cost of the command road for one timeline edit: 10,000 clip splits, each as a
// "editing.splitClip" command that travels as envelope bytes (CommandSerializer encode, decode through
// the command registry) and through the dispatcher to the split handler, next to the same 10,000 splits
// called directly on the timeline model. A middle variant dispatches the command value without the
// envelope, which separates the cost of the JSON road from that of the dispatcher.
//
// Every split cuts the same long clip from its end backwards (at 10,000 s, then 9,999 s, …), so the
// command always names the same clip and every variant does identical model work. The dispatcher runs
// on a RunLoop installed as the main executor, as in the headless engine; it has no middleware (the
// engine's logging middleware writes two log lines per command, which would time the log).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "CommandBus/CommandDispatcher.h"
#include "CommandBus/CommandRegistry.h"
#include "CommandBus/CommandSerializer.h"
#include "OrvantaAPI/Wiring/CommandWiring.h"
#include "OrvantaAPI/Commands/EditingCommands.h"
#include "OrvantaAPI/Handlers/SplitClipHandler.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/RunLoopTasks.h"
#include "TimelineKit/TimelineModel.h"

namespace {

using CoreMediaPlus::Rational;
using Platform::Core::Uuid;

Platform::Core::RunLoop mainLoop;
const Platform::Core::MainExecutorScope mainExecutor(mainLoop);

constexpr std::int64_t splitCount = 10'000;

/// A timeline of one video track holding one clip long enough for every split.
struct SplitFixture {
    std::shared_ptr<TimelineKit::TimelineModel> timeline = TimelineKit::TimelineModel::create();
    Uuid clipID;

    SplitFixture() {
        const Uuid track = *timeline->requestTrackInsert(0, CoreMediaPlus::TrackType::video);
        clipID = *timeline->requestAddClip(Uuid::random(), track, Rational(0, 1), Rational(0, 1),
                                           Rational(splitCount + 1, 1));
    }
    /// The time of split `i` (0-based): from the end backwards, so the clip keeps its id.
    static Rational at(std::int64_t i) { return Rational(splitCount - i, 1); }
};

/// A dispatcher with the split handler over the fixture's timeline, and a registry of every command type.
struct CommandRoad {
    explicit CommandRoad(TimelineKit::TimelineModel& timeline) {
        dispatcher.registerHandler(OrvantaAPI::makeSplitClipHandler(timeline));
        OrvantaAPI::registerCommandTypes(registry);
    }
    CommandBus::CommandDispatcher dispatcher{200};
    CommandBus::CommandRegistry registry;
};

void BM_SplitDirect(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = std::make_unique<SplitFixture>();
        state.ResumeTiming();
        for (std::int64_t i = 0; i < splitCount; ++i)
            if (!fixture->timeline->requestClipSplit(fixture->clipID, SplitFixture::at(i)))
                state.SkipWithError("split refused");
        state.PauseTiming();
        fixture.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * splitCount);
}

void BM_SplitDispatch(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = std::make_unique<SplitFixture>();
        auto road = std::make_unique<CommandRoad>(*fixture->timeline);
        state.ResumeTiming();
        for (std::int64_t i = 0; i < splitCount; ++i) {
            auto command = CommandBus::makeCommand(
                OrvantaAPI::SplitClipCommand({.clipID = fixture->clipID, .atTime = SplitFixture::at(i)}));
            Platform::Core::runUntilComplete(mainLoop, road->dispatcher.dispatch(std::move(command)));
        }
        state.PauseTiming();
        road.reset();
        fixture.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * splitCount);
}

void BM_SplitEnvelope(benchmark::State& state) {
    std::int64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = std::make_unique<SplitFixture>();
        auto road = std::make_unique<CommandRoad>(*fixture->timeline);
        state.ResumeTiming();
        for (std::int64_t i = 0; i < splitCount; ++i) {
            const std::string envelope = CommandBus::CommandSerializer::encode(
                OrvantaAPI::SplitClipCommand({.clipID = fixture->clipID, .atTime = SplitFixture::at(i)}));
            bytes += static_cast<std::int64_t>(envelope.size());
            auto command = CommandBus::CommandSerializer::decode(envelope, road->registry);
            Platform::Core::runUntilComplete(mainLoop, road->dispatcher.dispatch(std::move(command)));
        }
        state.PauseTiming();
        road.reset();
        fixture.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * splitCount);
    state.SetBytesProcessed(bytes);
}

}  // namespace

BENCHMARK(BM_SplitDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitDispatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitEnvelope)->Unit(benchmark::kMillisecond);
