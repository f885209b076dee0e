// Construction, command wiring and release of the engine.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include <nlohmann/json.hpp>

#include "AudioEngine/AudioMixer.h"
#include "CommandBus/CommandDispatcher.h"
#include "CommandBus/CommandRegistry.h"
#include "EngineFixture.h"
#include "OrvantaAPI/Commands/PlaybackCommands.h"
#include "OrvantaAPI/Facades/TransitionAPI.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "Platform/Core/RunLoopTasks.h"
#include "ProjectModel/Project.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"
#include "Support/EngineReady.h"

namespace {

using namespace OrvantaAPITesting;
using namespace std::chrono_literals;
using CommandBus::CommandError;
using CoreMediaPlus::Rational;

// Nothing has served the loop yet when this runs, so the checks see what construction alone leaves
// behind, before the registration task has had a turn.
TEST_F(EngineTest, HeadlessEngineStartsWithANewProjectAndIdleMembers) {
    const auto& project = engine->project();
    EXPECT_EQ(project.name, "Untitled");
    EXPECT_EQ(project.version, 1);
    EXPECT_EQ(project.bin.name, "Media");
    EXPECT_TRUE(project.bin.items.empty());
    EXPECT_TRUE(project.sequences.empty());
    EXPECT_EQ(project.settings, ProjectModel::ProjectSettings::defaultHD());
    // The two times may be equal, so the check is on their order and not on a difference.
    EXPECT_LE(project.createdAt, project.modifiedAt);

    EXPECT_TRUE(OrvantaAPI::liveTimeline(*engine).videoTracks().empty());
    EXPECT_EQ(engine->transport().currentTime(), Rational(0, 1));
    EXPECT_EQ(engine->transport().currentPlayer(), nullptr);
    EXPECT_EQ(engine->dispatcher().maxUndoLevels(), 200u);
    EXPECT_TRUE(engine->allImportedAssets().empty());
    EXPECT_FALSE(engine->importedAsset(Platform::Core::Uuid::random()));
    EXPECT_TRUE(engine->transitions().transitions().empty());

    EXPECT_TRUE(engine->audioMixer().isRunning()) << "the mixer plays from the start";
    EXPECT_EQ(engine->audioMixer().sinkKind(), Platform::Audio::AudioSinkKind::null);
}

TEST_F(EngineTest, AnEmptyProjectNameIsKept) {
    // A second engine on the fixture's loop. The empty string replaces makeEngine's "Untitled"
    // default, and the differing ids show that the two engines do not share a project.
    auto unnamed = makeEngine("");
    EXPECT_EQ(unnamed->project().name, "");
    EXPECT_NE(unnamed->project().id, engine->project().id);
}

TEST_F(EngineTest, PlaybackStopNeedsTheRegistrationTaskAndThenSucceeds) {
    // The loop has not run since the fixture built the engine, so the registration task is still
    // waiting. Without this guard the dispatch below might no longer meet a missing handler.
    ASSERT_FALSE(engine->handlersRegistered());
    const auto early = Platform::Core::runUntilComplete(
        loop, engine->dispatcher().dispatch(CommandBus::makeCommand(OrvantaAPI::StopCommand())));
    ASSERT_TRUE(early.isFailure()) << "dispatched before its handler was registered";
    EXPECT_EQ(early.error().code(), CommandError::Code::handlerNotFound);
    EXPECT_EQ(early.error().message(), "No handler registered for command type: playback.stop");

    ASSERT_TRUE(TestSupport::waitForHandlers(loop, *engine));
    // A new engine already stands at 0, so the position is moved to 3/2 s first; otherwise the
    // check after the stop would pass even if stopping did not rewind.
    Platform::Core::runUntilComplete(loop, engine->transport().seek(Rational(3, 2)));
    const auto result = Platform::Core::runUntilComplete(
        loop, engine->dispatcher().dispatch(CommandBus::makeCommand(OrvantaAPI::StopCommand())));
    EXPECT_EQ(result.kind(), CommandBus::CommandResult::Kind::success);
    EXPECT_EQ(engine->transport().currentTime(), Rational(0, 1));
    EXPECT_FALSE(engine->dispatcher().canUndo()) << "transport commands are not undoable";
}

TEST_F(EngineTest, TransportCommandsDecodeFromTheSharedRegistry) {
    auto& registry = CommandBus::CommandRegistry::shared();
    for (const char* id : {"playback.play", "playback.pause", "playback.stop", "playback.seek", "playback.stepForward",
                           "playback.stepBackward"})
        EXPECT_TRUE(registry.commandType(id)) << id;

    // A time is written as a numerator and a denominator, so [3, 4] decodes to 3/4 s. The cast to
    // a reference throws if the decoded command has another type.
    const auto seek = registry.commandType("playback.seek")->decode(nlohmann::json::parse(R"({"time": [3, 4]})"));
    EXPECT_EQ(dynamic_cast<const OrvantaAPI::SeekCommand&>(*seek)->time, Rational(3, 4));
    // A key the command does not know is passed over, whereas a known key with a wrong value is an
    // error: 1.5 is no whole number of frames, and null is no time.
    const auto play = registry.commandType("playback.play")->decode(nlohmann::json::parse(R"({"extra": 1})"));
    EXPECT_EQ(play->typeIdentifier(), "playback.play");
    EXPECT_THROW(registry.commandType("playback.stepForward")->decode(nlohmann::json::parse(R"({"frames": 1.5})")),
                 Platform::Core::Json::DecodeError);
    EXPECT_THROW(registry.commandType("playback.seek")->decode(nlohmann::json::parse(R"({"time": null})")),
                 Platform::Core::Json::DecodeError);
}

TEST_F(EngineTest, TransportCommandsStepAtTheProjectRateAndRefuseUnrepresentableSeeks) {
    ASSERT_TRUE(TestSupport::waitForHandlers(loop, *engine));
    auto dispatch = [&](CommandBus::AnyCommand command) {
        return Platform::Core::runUntilComplete(loop, engine->dispatcher().dispatch(std::move(command)));
    };
    // This is a copy, so the new rate takes effect only with setProject.
    auto project = engine->project();
    project.settings.frameRate = Rational(30000, 1001);
    engine->setProject(project);
    dispatch(CommandBus::makeCommand(OrvantaAPI::SeekCommand({.time = Rational(1, 1)})));
    // One frame at 30000/1001 frames per second lasts 1001/30000 s, so the position goes from 1 s
    // to 31001/30000 s. A step at a rounded 30 would give 31/30 s and fail the exact comparison.
    dispatch(CommandBus::makeCommand(OrvantaAPI::StepForwardCommand({.frames = 1})));
    loop.runUntilIdle();
    EXPECT_EQ(engine->transport().currentTime(), Rational(1, 1) + Rational(1001, 30000));
    // A hundred frames are 100100/30000 s, about 3.34 s, which is more than the 1.03 s behind the
    // position: the step stops at 0 and does not go negative.
    dispatch(CommandBus::makeCommand(OrvantaAPI::StepBackwardCommand({.frames = 100})));
    loop.runUntilIdle();
    EXPECT_EQ(engine->transport().currentTime(), Rational(0, 1));

    // A denominator of 2^40 does not fit in 32 bits. The command must report failure and leave the
    // position alone, not seek to a rounded time.
    EXPECT_TRUE(dispatch(CommandBus::makeCommand(OrvantaAPI::SeekCommand({.time = Rational(1, std::int64_t{1} << 40)})))
                    .isFailure());
    EXPECT_EQ(engine->transport().currentTime(), Rational(0, 1));
}

TEST_F(EngineTest, ReleasingTheEngineWhileHandlersAreStillRegisteringFreesItOnce) {
    // A weak pointer watches the engine without adding an owner, so expired() tells whether the
    // last owner has gone.
    std::weak_ptr<OrvantaAPI::OrvantaEngine> watched = engine;
    engine.reset();
    EXPECT_FALSE(watched.expired()) << "the registration task holds the engine until it ends";
    loop.runUntilIdle();
    EXPECT_TRUE(watched.expired());
}

TEST_F(EngineTest, ReleasingTheEngineAfterRegistrationFreesItAtOnce) {
    ASSERT_TRUE(TestSupport::waitForHandlers(loop, *engine));
    std::weak_ptr<OrvantaAPI::OrvantaEngine> watched = engine;
    // The loop is not served after this reset, so the engine must go with the fixture's pointer: a
    // finished registration may leave no owner behind.
    engine.reset();
    EXPECT_TRUE(watched.expired());
}

TEST_F(EngineTest, AnEngineWhoseRegistrationNeverRanIsFreedWithItsExecutor) {
    std::weak_ptr<OrvantaAPI::OrvantaEngine> watched;
    {
        Platform::Core::RunLoop neverRun;
        Platform::Core::MainExecutorScope scope{neverRun};
        // The returned pointer is a temporary that ends with this statement, so from here on the
        // waiting registration job is what keeps the engine alive. At the closing brace the scope
        // goes first and then the loop, which drops the job without running it.
        watched = makeEngine();
        EXPECT_FALSE(watched.expired());
    }
    EXPECT_TRUE(watched.expired()) << "the dropped registration job released the engine";
}

}  // namespace
