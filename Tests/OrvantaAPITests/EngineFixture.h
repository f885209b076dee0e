#pragma once
// A headless engine on a RunLoop installed as the main executor, with the mixer on the null sink. The
// engine is released, and the loop drained, before the loop goes away.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CommandBus/CommandDispatcher.h"
#include "CoreMediaPlus/Rational.h"
#include "MediaManager/AssetImporter.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/RunLoopTasks.h"
#include "Platform/Core/Task.h"
#include "Support/EngineReady.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPITesting {

/// `n`/`d` seconds, for the timelines the fixtures build.
inline CoreMediaPlus::Rational sec(std::int64_t n, std::int64_t d = 1) { return CoreMediaPlus::Rational(n, d); }

/// Dispatches `command` and, when it has run, records its refusal's message in `error` (left alone on success) and
/// sets `finished`: for a test that starts a command and goes on while it runs.
inline Platform::Core::Task<> dispatchRecordingFailure(CommandBus::CommandDispatcher& dispatcher,
                                                       CommandBus::AnyCommand command, std::string& error,
                                                       bool& finished) {
    const auto result = co_await dispatcher.dispatch(std::move(command));
    if (result.isFailure()) error = result.error().message();
    finished = true;
}

class EngineTest : public ::testing::Test {
protected:
    void TearDown() override {
        engine.reset();
        loop.runUntilIdle();
    }

    static std::shared_ptr<OrvantaAPI::OrvantaEngine> makeEngine(std::string name = "Untitled") {
        return OrvantaAPI::OrvantaEngine::make(std::move(name),
                                               {.audioDevice = Platform::Audio::AudioOutputOptions::Device::nullSink});
    }

    /// The live timeline, which the tests edit directly.
    TimelineKit::TimelineModel& timeline() { return OrvantaAPI::liveTimeline(*engine); }
    /// Probes `files` as the media browser does and hands the records to the engine; their asset ids in order.
    std::vector<Platform::Core::Uuid> importIntoEngine(const std::vector<std::filesystem::path>& files) {
        const auto records = Platform::Core::syncWait(MediaManager::AssetImporter().importAssets(files));
        engine->registerImportedAssets(records);
        std::vector<Platform::Core::Uuid> ids;
        for (const auto& record : records) ids.push_back(record.id);
        return ids;
    }

    Platform::Core::RunLoop loop;
    Platform::Core::MainExecutorScope mainScope{loop};
    std::shared_ptr<OrvantaAPI::OrvantaEngine> engine = makeEngine();
};

/// The engine once it has registered its command handlers, as every test that edits through it needs it, with
/// commands dispatched and steps undone on the test's loop.
class ReadyEngineTest : public EngineTest {
protected:
    void SetUp() override { ASSERT_TRUE(TestSupport::waitForHandlers(loop, *engine)); }

    /// Dispatches `command` and serves the loop until it has run; its result.
    CommandBus::CommandResult attempt(CommandBus::AnyCommand command) {
        return Platform::Core::runUntilComplete(loop, engine->dispatcher().dispatch(std::move(command)));
    }
    CommandBus::HistoryStepResult undo() { return Platform::Core::runUntilComplete(loop, engine->dispatcher().undo()); }
    CommandBus::HistoryStepResult redo() { return Platform::Core::runUntilComplete(loop, engine->dispatcher().redo()); }
};

}  // namespace OrvantaAPITesting
