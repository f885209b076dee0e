#pragma once
// A headless engine that exports one file placed untouched on a video track of a 24 fps project through
// "export.start", for the tests that compare what an export keeps of its source.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "CommandBus/CommandDispatcher.h"
#include "EngineFixture.h"
#include "OrvantaAPI/Commands/ProjectCommands.h"
#include "OrvantaAPI/Handlers/ExportCommandHandler.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "Platform/Core/RunLoopTasks.h"
#include "ProjectModel/Project.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPITesting {

/// A picture of 720 lines, which untagged reads as BT.709 like the export writes it; narrow, so the tests stay small.
inline constexpr int narrowWidth = 128;
inline constexpr int narrowHeight = 720;

/// How many different values row `row` of a plane `width` samples wide holds.
inline std::size_t distinctLevels(const std::vector<int>& plane, int width, int row) {
    return std::set<int>(plane.begin() + row * width, plane.begin() + (row + 1) * width).size();
}

class UntouchedExportTest : public ReadyEngineTest {
protected:
    /// `source` from its start for `frames` frames, exported at width × height and 24 fps with `preset` to `movie`;
    /// the smart renderer's plan goes to `plan` when one is given.
    void exportUntouched(const std::filesystem::path& source, Platform::Media::ExportPreset preset,
                         const std::filesystem::path& movie, int width, int height, int frames,
                         OrvantaAPI::ExportHandler::SmartRenderListener plan = {}) {
        using CoreMediaPlus::Rational;
        auto project = engine->project();
        project.settings.frameRate = Rational(24, 1);
        engine->setProject(project);
        auto handler = OrvantaAPI::makeExportHandler(*engine, {.speedPreset = speedPreset, .quality = 2});
        handler->setSmartRenderListener(std::move(plan));
        engine->dispatcher().registerHandler(std::move(handler));
        ASSERT_FALSE(
            dispatch(std::make_shared<OrvantaAPI::ImportMediaCommand>(OrvantaAPI::ImportMediaFields{.urls = {source}}))
                .isFailure());
        auto& timeline = OrvantaAPI::liveTimeline(*engine);
        const auto track = timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
        ASSERT_TRUE(track);
        ASSERT_TRUE(timeline.requestAddClip(engine->allImportedAssets().back().id, *track, Rational(0, 1),
                                            Rational(0, 1), Rational(frames, 24)));
        const auto result = dispatch(std::make_shared<OrvantaAPI::ExportCommand>(OrvantaAPI::ExportFields{
            .outputURL = movie, .preset = preset, .width = width, .height = height, .frameRate = Rational(24, 1)}));
        ASSERT_FALSE(result.isFailure()) << result.error().message();
    }

    /// The x264/x265 speed the exports encode at; empty is the editor's own (the encoder's "medium"). At
    /// "ultrafast" x264 leaves out what its High profile adds and marks the stream Constrained Baseline.
    std::string speedPreset = "ultrafast";

    CommandBus::CommandResult dispatch(CommandBus::AnyCommand command) {
        return Platform::Core::runUntilComplete(loop, engine->dispatcher().dispatch(std::move(command)),
                                                std::chrono::minutes(5));
    }
};

}  // namespace OrvantaAPITesting
