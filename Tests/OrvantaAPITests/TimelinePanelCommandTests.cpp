// The timeline panel's gesture commands through the dispatcher of a real headless engine: each is one step of
// the user's undo history under its name, and a command that cannot apply changes nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "CommandBus/CommandDispatcher.h"
#include "EngineFixture.h"
#include "OrvantaAPI/Commands/TimelinePanelCommands.h"
#include "OrvantaAPI/Facades/EditingAPI.h"
#include "OrvantaAPI/Facades/UndoCoordinator.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "Platform/Core/RunLoopTasks.h"
#include "TimelineKit/TimelineModel.h"

namespace {

using namespace OrvantaAPI;
using namespace std::chrono_literals;
using CommandBus::makeCommand;
using CoreMediaPlus::Rational;
using CoreMediaPlus::TrackType;
using Platform::Core::Uuid;

class TimelinePanelCommandTest : public OrvantaAPITesting::ReadyEngineTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ReadyEngineTest::SetUp());
        engine->registerImportedAssets({{.id = movie, .url = "/nonexistent/movie.mov", .name = "movie"}});
    }
    std::string lastStep() { return engine->undoCoordinator().undoDescription().value_or(""); }
    /// Undone through the editing facade, as the timeline panel undoes.
    CommandBus::HistoryStepResult undo() { return Platform::Core::runUntilComplete(loop, engine->editing().undo()); }
    InsertOnFirstTracksFields placing(bool soundOnly = false) {
        return {.sourceAssetID = movie,
                .atTime = Rational(0, 1),
                .sourceIn = Rational(0, 1),
                .sourceOut = Rational(5, 1),
                .soundOnly = soundOnly};
    }

    Uuid movie = Uuid::random();
};

TEST_F(TimelinePanelCommandTest, EnableAndDisableAreUndoStepsAndRefuseWhatIsSoAlready) {
    const auto v1 = *timeline().requestTrackInsert(0, TrackType::video);
    const auto clip = *timeline().requestAddClip(movie, v1, Rational(0, 1), Rational(0, 1), Rational(5, 1));

    EXPECT_TRUE(attempt(makeCommand(EnableClipCommand({.clipID = clip}))).isFailure()) << "enabled already";
    ASSERT_FALSE(attempt(makeCommand(DisableClipCommand({.clipID = clip}))).isFailure());
    EXPECT_FALSE(timeline().clip(clip)->isEnabled());
    EXPECT_EQ(lastStep(), "Disable Clip");
    EXPECT_TRUE(attempt(makeCommand(DisableClipCommand({.clipID = clip}))).isFailure()) << "disabled already";
    ASSERT_FALSE(attempt(makeCommand(EnableClipCommand({.clipID = clip}))).isFailure());
    EXPECT_EQ(lastStep(), "Enable Clip");

    ASSERT_TRUE(undo());
    EXPECT_FALSE(timeline().clip(clip)->isEnabled());
    ASSERT_TRUE(undo());
    EXPECT_TRUE(timeline().clip(clip)->isEnabled());
    EXPECT_TRUE(attempt(makeCommand(DisableClipCommand({.clipID = Uuid::random()}))).isFailure()) << "unknown clip";
}

TEST_F(TimelinePanelCommandTest, AFirstInsertMakesV1AndA1InOneStep) {
    const auto stepsBefore = engine->undoCoordinator().undoSteps().size();
    ASSERT_FALSE(attempt(makeCommand(InsertOnFirstTracksCommand(placing()))).isFailure());
    ASSERT_EQ(timeline().videoTracks().size(), 1u);
    ASSERT_EQ(timeline().audioTracks().size(), 1u);
    const auto placed = timeline().clipsOnTrack(timeline().videoTracks().front()->id());
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed.front()->endTime(), Rational(5, 1));
    EXPECT_EQ(engine->undoCoordinator().undoSteps().size(), stepsBefore + 1);
    EXPECT_EQ(lastStep(), "Insert Edit");

    ASSERT_TRUE(undo());
    EXPECT_TRUE(timeline().videoTracks().empty()) << "one undo takes the tracks with the clip";
    EXPECT_TRUE(timeline().audioTracks().empty());
}

TEST_F(TimelinePanelCommandTest, AFirstInsertTakesTheFirstTracksThereAreAndSoundGoesToA1) {
    const auto a1 = *timeline().requestTrackInsert(0, TrackType::audio);
    ASSERT_FALSE(attempt(makeCommand(InsertOnFirstTracksCommand(placing(true)))).isFailure());
    EXPECT_EQ(timeline().audioTracks().size(), 1u) << "A1 is taken, not made again";
    EXPECT_EQ(timeline().videoTracks().size(), 1u) << "V1 is made";
    EXPECT_EQ(timeline().clipsOnTrack(a1).size(), 1u);
    EXPECT_TRUE(timeline().clipsOnTrack(timeline().videoTracks().front()->id()).empty());
}

TEST_F(TimelinePanelCommandTest, AFirstInsertOfUnknownMediaOrAtNoTimeChangesNothing) {
    auto unknown = placing();
    unknown.sourceAssetID = Uuid::random();
    auto noTime = placing();
    noTime.atTime = Rational::invalid();
    for (const auto& fields : {unknown, noTime}) {
        EXPECT_TRUE(attempt(makeCommand(InsertOnFirstTracksCommand(fields))).isFailure());
        EXPECT_TRUE(timeline().videoTracks().empty());
        EXPECT_TRUE(timeline().audioTracks().empty());
    }
}

}  // namespace
