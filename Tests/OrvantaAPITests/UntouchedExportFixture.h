#pragma once
// A headless engine that exports one file placed untouched on a video track of a 24 fps project through
// "export.start", for the tests that compare what an export keeps of its source.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "CommandBus/CommandDispatcher.h"
#include "EngineFixture.h"
#include "OrvantaAPI/Commands/ProjectCommands.h"
#include "OrvantaAPI/Handlers/ExportCommandHandler.h"
#include "Platform/Core/RunLoopTasks.h"
#include "ProjectModel/Project.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPITesting {

class UntouchedExportTest : public EngineTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(loop.runUntil([this] { return engine->handlersRegistered(); }));
    }

    /// `source` from its start for `frames` frames, exported at width × height and 24 fps with `preset` to `movie`.
    void exportUntouched(const std::filesystem::path& source, Platform::Media::ExportPreset preset,
                         const std::filesystem::path& movie, int width, int height, int frames) {
        using CoreMediaPlus::Rational;
        auto project = engine->project();
        project.settings.frameRate = Rational(24, 1);
        engine->setProject(project);
        engine->dispatcher().registerHandler(
            OrvantaAPI::makeExportHandler(*engine, {.speedPreset = "ultrafast", .quality = 2}));
        ASSERT_FALSE(
            dispatch(std::make_shared<OrvantaAPI::ImportMediaCommand>(OrvantaAPI::ImportMediaFields{.urls = {source}}))
                .isFailure());
        auto& timeline = engine->timeline();
        const auto track = timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
        ASSERT_TRUE(track);
        ASSERT_TRUE(timeline.requestAddClip(engine->allImportedAssets().back().id, *track, Rational(0, 1),
                                            Rational(0, 1), Rational(frames, 24)));
        const auto result = dispatch(std::make_shared<OrvantaAPI::ExportCommand>(OrvantaAPI::ExportFields{
            .outputURL = movie, .preset = preset, .width = width, .height = height, .frameRate = Rational(24, 1)}));
        ASSERT_FALSE(result.isFailure()) << result.error().message();
    }

    CommandBus::CommandResult dispatch(CommandBus::AnyCommand command) {
        return Platform::Core::runUntilComplete(loop, engine->dispatcher().dispatch(std::move(command)),
                                                std::chrono::minutes(5));
    }
};

}  // namespace OrvantaAPITesting
