// A command the timeline model refuses fails with the model's own reason, on the command bus's one error
// channel: the sentence names what is wrong, tracks by the names the window shows and times as timecodes at
// the project's rate. An id that names nothing is validationFailed, an edit that cannot be made
// executionFailed, and nothing changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "CommandBus/CommandError.h"
#include "FacadeFixture.h"
#include "OrvantaAPI/Commands/CompoundMulticamSubtitleCommands.h"
#include "OrvantaAPI/Commands/EditingCommands.h"
#include "OrvantaAPI/Commands/PlacementAndTrimCommands.h"
#include "OrvantaAPI/Commands/TimelinePanelCommands.h"
#include "OrvantaAPI/Facades/EditingAPI.h"
#include "OrvantaAPI/Facades/ProjectAPI.h"
#include "OrvantaAPI/Facades/UndoCoordinator.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "TimelineKit/TimelineModel.h"

namespace {

using namespace OrvantaAPI;
using CommandBus::AnyCommand;
using CommandBus::CommandError;
using CommandBus::makeCommand;
using CoreMediaPlus::Rational;
using CoreMediaPlus::TrackType;
using CoreMediaPlus::TrimEdge;
using Platform::Core::Uuid;

using OrvantaAPITesting::sec;

/// A 25 fps project with V1 holding A [0, 4) and B [4, 8), both of source [2, 6), and A1 holding C [1, 3).
class RefusalReasonTest : public OrvantaAPITesting::FacadeTest {
protected:
    // The base class goes first, as it provides the engine used here. The tracks and clips are
    // requested from the live timeline itself, and each of these five requests becomes one undo
    // step, which the undo test counts.
    void SetUp() override {
        FacadeTest::SetUp();
        auto settings = engine->projectAPI().settings();
        settings.frameRate = Rational(25, 1);
        engine->projectAPI().updateSettings(settings);
        auto& timeline = OrvantaAPI::liveTimeline(*engine);
        v1 = *timeline.requestTrackInsert(0, TrackType::video);
        a1 = *timeline.requestTrackInsert(0, TrackType::audio);
        // The times are the place on the timeline, then the source's in and out: A sits at 0 and
        // plays 2 to 6, so it is 4 s long. Starting at 2 leaves 2 s of media before the in point,
        // which the leading trim case overruns.
        clipA = *timeline.requestAddClip(asset, v1, sec(0), sec(2), sec(6));
        clipB = *timeline.requestAddClip(asset, v1, sec(4), sec(2), sec(6));
        clipC = *timeline.requestAddClip(asset, a1, sec(1), sec(0), sec(2));
    }

    // Runs the loop until the command has its result, so a refusal comes back as a value that the
    // test can inspect.
    CommandBus::CommandResult dispatch(AnyCommand command) {
        return run(engine->dispatcher().dispatch(std::move(command)));
    }

    const Uuid asset = Uuid::random();
    // An id given to no clip, track or marker, for the cases where the lookup itself must fail.
    const Uuid nowhere = Uuid::random();
    Uuid v1, a1, clipA, clipB, clipC;
};

// Sends one refused command per row and compares the whole error, both its kind and its sentence.
TEST_F(RefusalReasonTest, RefusedCommandsCarryTheModelsReason) {
    const std::string missing = nowhere.string();
    // The times are chosen to fall just where an edit stops being possible. Trimming B's start
    // from 4 to 1 would move its source in point from 2 to -1. Rolling the cut to 8 puts B's start
    // on its end, and sliding B by -4 brings A's end from 4 to 0. A ripple trim to 9 lies past B's
    // end at 8. On A1, C ends at 3, so nothing is under a playhead at 3.5, and a blade at 10.5 is
    // beyond both tracks' clips.
    const struct {
        const char* what;
        AnyCommand command;
        // Timecodes in the expected sentences count 25 frames to the second and drop a part frame:
        // 7/2 s is 87.5 frames, shown as 3 seconds and 12 frames, and 21/2 s is 262.5, shown as 10
        // seconds and 12.
        CommandError expected;
    } cases[] = {
        {"split outside the clip", makeCommand(SplitClipCommand({.clipID = clipA, .atTime = sec(6)})),
         CommandError::executionFailed(
             "The cut at 00:00:06:00 is not inside the clip, which runs from 00:00:00:00 to 00:00:04:00")},
        {"split of an unknown clip", makeCommand(SplitClipCommand({.clipID = nowhere, .atTime = sec(1)})),
         CommandError::validationFailed("Clip not found: " + missing)},
        {"trim to no length",
         makeCommand(TrimClipCommand({.clipID = clipA, .edge = TrimEdge::trailing, .toTime = sec(0)})),
         CommandError::executionFailed("The edit would leave the clip with no length")},
        {"trim before the media's start",
         makeCommand(TrimClipCommand({.clipID = clipB, .edge = TrimEdge::leading, .toTime = sec(1)})),
         CommandError::executionFailed("The edit would start the clip before the start of its media")},
        {"ripple trim to no length",
         makeCommand(RippleTrimCommand({.clipID = clipB, .edge = TrimEdge::leading, .toTime = sec(9)})),
         CommandError::executionFailed("The edit would leave the clip with no length")},
        {"roll past the right clip's end",
         makeCommand(RollTrimCommand({.leftClipID = clipA, .rightClipID = clipB, .toTime = sec(8)})),
         CommandError::executionFailed("The edit would leave the right clip with no length")},
        {"slide closing the left neighbour",
         makeCommand(SlideCommand({.clipID = clipB, .offset = sec(-4), .leftNeighborID = clipA})),
         CommandError::executionFailed("The edit would leave the left neighbour with no length")},
        {"move to an unknown track",
         makeCommand(MoveClipCommand({.clipID = clipA, .toTrackID = nowhere, .position = sec(9)})),
         CommandError::validationFailed("Track not found: " + missing)},
        {"delete of an unknown clip", makeCommand(DeleteClipCommand({.clipID = nowhere})),
         CommandError::validationFailed("Clip not found: " + missing)},
        {"ripple delete of an unknown clip", makeCommand(RippleDeleteCommand({.clipID = nowhere})),
         CommandError::validationFailed("Clip not found: " + missing)},
        {"insert of an empty source range",
         makeCommand(InsertEditCommand(
             {.sourceAssetID = asset, .trackID = v1, .atTime = sec(1), .sourceIn = sec(3), .sourceOut = sec(3)})),
         CommandError::executionFailed(
             "The source range is empty: it ends at 00:00:03:00, not after its start at 00:00:03:00")},
        {"replace with no clip under the playhead",
         makeCommand(ReplaceEditCommand(
             {.sourceAssetID = asset, .trackID = a1, .sourcePlayheadTime = sec(0), .timelinePlayheadTime = sec(7, 2)})),
         CommandError::executionFailed("No clip of A1 lies under the playhead at 00:00:03:12")},
        {"blade all where no clip lies", makeCommand(BladeAllCommand({.atTime = sec(21, 2)})),
         CommandError::executionFailed("No clip lies across 00:00:10:12 to cut")},
        {"speed of nothing", makeCommand(SpeedChangeCommand({.clipID = nowhere, .newSpeed = 2.0})),
         CommandError::validationFailed("Clip not found: " + missing)},
        {"enable an enabled clip", makeCommand(EnableClipCommand({.clipID = clipA})),
         CommandError::executionFailed("The clip is enabled already")},
        {"remove an unknown marker", makeCommand(RemoveMarkerCommand({.markerID = nowhere})),
         CommandError::validationFailed("Marker not found: " + missing)},
        {"remove an unknown subtitle track", makeCommand(RemoveSubtitleTrackCommand({.trackID = nowhere})),
         CommandError::validationFailed("Subtitle track not found: " + missing)},
        {"switch the angle of a plain clip", makeCommand(SwitchAngleCommand({.clipID = clipA, .angleIndex = 0})),
         CommandError::executionFailed("The clip is not a multicam clip: " + clipA.string())},
        {"compound of clips on two tracks", makeCommand(CreateCompoundClipCommand({.clipIDs = {clipA, clipB, clipC}})),
         CommandError::executionFailed("The clips of a compound clip must lie on one track: they lie on V1 and A1")},
    };
    // The rows share one timeline that is not rebuilt between them, so a command that changed
    // something would also upset the numbers the later rows count on.
    for (const auto& c : cases) {
        const auto steps = engine->undoCoordinator().undoSteps().size();
        const auto result = dispatch(c.command);
        // An assertion, not an expectation, because error() on the next line needs a failed
        // result.
        ASSERT_TRUE(result.isFailure()) << c.what;
        EXPECT_EQ(result.error(), c.expected) << c.what << ": " << result.error();
        // A refused command must not leave a step behind, or the next undo would appear to do
        // nothing.
        EXPECT_EQ(engine->undoCoordinator().undoSteps().size(), steps) << c.what;
    }
}

// Undo and redo answer through one value: nothing to undo is an ordinary answer, never an exception.
TEST_F(RefusalReasonTest, UndoAndRedoAnswerNothingToStepWithoutThrowing) {
    // Undoes until the answer is no step, so the count is found and not assumed. The frame rate
    // set in SetUp is not among the steps.
    std::size_t undone = 0;
    for (;;) {
        const auto result = run(engine->editing().undo());
        // A result tests false when no step was made; its kind then tells an empty history from
        // other outcomes.
        if (!result) {
            EXPECT_EQ(result.kind(), CommandBus::HistoryStepResult::Kind::nothingToStep);
            break;
        }
        ++undone;
    }
    EXPECT_EQ(undone, 5u);  // the two tracks and three clips of the fixture
    EXPECT_TRUE(OrvantaAPI::liveTimeline(*engine).videoTracks().empty());
    // The work is in the condition: each call redoes one step, and the loop ends at the first that
    // finds none.
    while (run(engine->editing().redo())) {
    }
    // Asked once more at the end of the history, to check that the loop stopped there and not on
    // some other kind of answer.
    EXPECT_EQ(run(engine->editing().redo()).kind(), CommandBus::HistoryStepResult::Kind::nothingToStep);
    // Looks the track up by the id from SetUp, so redo must bring V1 back under the same id, with
    // both A and B on it.
    EXPECT_EQ(OrvantaAPI::liveTimeline(*engine).clipsOnTrack(v1).size(), 2u);
}

}  // namespace
