// The editing commands through the dispatcher of a real headless engine, against its timeline model.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CommandBus/CommandDispatcher.h"
#include "CommandBus/CommandError.h"
#include "EngineFixture.h"
#include "OrvantaAPI/Commands/EditingCommands.h"
#include "OrvantaAPI/Commands/PlacementAndTrimCommands.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "Platform/Core/RunLoopTasks.h"
#include "TimelineKit/TimelineModel.h"

namespace {

using namespace OrvantaAPI;
using namespace std::chrono_literals;
using CommandBus::AnyCommand;
using CommandBus::CommandError;
using CommandBus::makeCommand;
using CoreMediaPlus::Rational;
using CoreMediaPlus::TrackType;
using CoreMediaPlus::TrimEdge;
using Platform::Core::Uuid;

using OrvantaAPITesting::sec;

/// A timeline of two video tracks and one audio track:
///   V1: clip A at [0, 10) from source [0, 10), clip B at [10, 20) from source [5, 15)
///   V2: empty
///   A1: clip C at [0, 10) from source [0, 10)
class EditingCommandTest : public OrvantaAPITesting::ReadyEngineTest {
protected:
    // The tracks and clips are made by calling the model directly, not through the dispatcher, so
    // the bus's undo list is still empty when a test starts. Tests that expect exactly one entry,
    // or none, rely on that.
    void SetUp() override {
        // A fatal failure in the base SetUp only returns from that function. The wrapper makes
        // this one stop too, before the engine is dereferenced.
        ASSERT_NO_FATAL_FAILURE(ReadyEngineTest::SetUp());
        auto& timeline = OrvantaAPI::liveTimeline(*engine);
        v1 = *timeline.requestTrackInsert(0, TrackType::video);
        v2 = *timeline.requestTrackInsert(1, TrackType::video);
        // Track indexes count within a type: this 0 is the first audio track and does not clash
        // with the video track inserted at 0.
        a1 = *timeline.requestTrackInsert(0, TrackType::audio);
        clipA = *timeline.requestAddClip(asset, v1, sec(0), sec(0), sec(10));
        // Arguments after the track are position, source in and source out. Clip B starts 5 s into
        // its source, which leaves 5 s to uncover at its head: rolling the cut from 10 to 8 moves
        // its source in to 3, while rolling it to 4 would need -1.
        clipB = *timeline.requestAddClip(asset, v1, sec(10), sec(5), sec(15));
        clipC = *timeline.requestAddClip(asset, a1, sec(0), sec(0), sec(10));
    }

    CommandBus::CommandDispatcher& dispatcher() { return engine->dispatcher(); }

    /// Dispatches a command that must succeed.
    void dispatch(AnyCommand command) {
        // The failure is not fatal, so the caller's checks still run after it. The streamed error
        // text is evaluated only when the expectation fails, so a successful result is not asked
        // for an error.
        const auto result = attempt(std::move(command));
        EXPECT_FALSE(result.isFailure()) << result.error().what();
    }

    /// Dispatches a command that must fail with `code` and `message`, and checks that it changed nothing.
    void expectRefused(AnyCommand command, CommandError::Code code, const std::string& message) {
        // The type name has to be read before the command is moved into attempt() below. It goes
        // into the trace because many refusals share this helper and a failure here would
        // otherwise not tell which command caused it.
        SCOPED_TRACE(std::string(command->typeIdentifier()));
        // The state is taken before the attempt: the timeline's contents and the length of both
        // undo histories. A refused command that left an empty undo step behind would pass the
        // fingerprint check but not the two counts.
        const std::string before = fingerprint();
        const auto timelineSteps = timeline().undoManager().undoStack().size();
        const auto busSteps = dispatcher().undoEntries().size();
        const auto result = attempt(std::move(command));
        // The error may be read only from a failed result, hence the branch. An unexpected success
        // is reported without leaving the function, so the comparisons below still show what the
        // command changed.
        if (result.isFailure()) {
            EXPECT_EQ(result.error().code(), code) << result.error().what();
            EXPECT_EQ(result.error().message(), message);
        } else {
            ADD_FAILURE() << "dispatch succeeded";
        }
        EXPECT_EQ(fingerprint(), before);
        EXPECT_EQ(timeline().undoManager().undoStack().size(), timelineSteps);
        EXPECT_EQ(dispatcher().undoEntries().size(), busSteps);
    }

    /// Every clip, track and marker with the values an edit can change, in a stable order.
    std::string fingerprint() {
        // Builds one line of text for each clip, track and marker, so that two states can be
        // compared as strings and a mismatch prints readably. Tracks and markers are entered by id
        // alone.
        std::vector<std::string> lines;
        for (const auto& [id, clip] : timeline().allClips()) {
            std::ostringstream line;
            line << id.string() << ' ' << clip->trackID().string() << ' ' << clip->startTime().description() << ' '
                 << clip->sourceIn().description() << ' ' << clip->sourceOut().description() << ' ' << clip->speed();
            lines.push_back(line.str());
        }
        // Clip lines are sorted so that the order in which allClips() yields them cannot make two
        // equal states differ. Track and marker lines keep the model's order, so a track that
        // comes back in another position does show.
        std::sort(lines.begin(), lines.end());
        std::string out;
        for (const auto& line : lines) out += line + '\n';
        for (const auto& track : timeline().videoTracks()) out += "V " + track->id().string() + '\n';
        for (const auto& track : timeline().audioTracks()) out += "A " + track->id().string() + '\n';
        for (const auto& marker : timeline().markerManager().markers()) out += "M " + marker.id.string() + '\n';
        return out;
    }

    // Gives null for a clip that is gone, which is how the tests check a deletion. The id must
    // still name a clip wherever the result is used with an arrow.
    std::shared_ptr<TimelineKit::ClipModel> clip(const Uuid& id) { return timeline().clip(id); }
    std::size_t clipCount(const Uuid& track) { return timeline().clipsOnTrack(track).size(); }

    // Nothing in this fixture registers this id with the engine, yet edits that use it succeed.
    // The tests therefore exercise timeline arithmetic and not the media itself.
    Uuid asset = Uuid::random();
    Uuid v1, v2, a1, clipA, clipB, clipC;
};

TEST_F(EditingCommandTest, SplitRecordsItsStepInTheTimelineHistoryOnly) {
    // sec(5, 2) is five halves, 2.5 s, well inside clip A's [0, 10).
    dispatch(makeCommand(SplitClipCommand({.clipID = clipA, .atTime = sec(5, 2)})));

    // V1 goes from two clips to three. The left piece keeps clip A's id and now ends at the cut,
    // so the right piece is the one with a new id.
    ASSERT_EQ(clipCount(v1), 3u);
    EXPECT_EQ(clip(clipA)->endTime(), sec(5, 2));
    EXPECT_EQ(timeline().undoManager().undoDescription(), "Split Clip");
    // A split hands the dispatcher no inverse, so it can be undone only through the timeline's own
    // undo manager.
    EXPECT_TRUE(dispatcher().undoEntries().empty());
}

TEST_F(EditingCommandTest, SplitAtTheClipsEdgesFails) {
    // The cases are the clip's start, its end and a second past it. A cut on either edge would
    // leave a piece of no length, so both edges count as outside. The first element spells out
    // std::pair because the list's element type is deduced from it; the braced ones then convert
    // to that type.
    for (const auto& [at, timecode] :
         {std::pair{sec(0), "00:00:00:00"}, {sec(10), "00:00:10:00"}, {sec(11), "00:00:11:00"}})
        expectRefused(makeCommand(SplitClipCommand({.clipID = clipA, .atTime = at})),
                      CommandError::Code::executionFailed,
                      "The cut at " + std::string(timecode) +
                          " is not inside the clip, which runs from 00:00:00:00 to 00:00:10:00");
}

TEST_F(EditingCommandTest, MoveReturnsTheMoveBackAndDispatcherUndoReturnsTheClip) {
    dispatch(makeCommand(MoveClipCommand({.clipID = clipA, .toTrackID = v2, .position = sec(30)})));
    EXPECT_EQ(clip(clipA)->trackID(), v2);
    EXPECT_EQ(clip(clipA)->startTime(), sec(30));

    // The entries are held in a local so that the reference to the inverse below stays valid while
    // it is inspected.
    const auto entries = dispatcher().undoEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].description, "Move Clip");
    // Casting to a reference throws std::bad_cast if the inverse is another kind of command, so a
    // wrong type ends the test here instead of being read as a move.
    const auto& inverse = dynamic_cast<const MoveClipCommand&>(*entries[0].inverse);
    EXPECT_EQ(inverse->clipID, clipA);
    // The inverse has to hold the place the clip had before the move, V1 at 0, so the handler must
    // read it before it changes the model.
    EXPECT_EQ(inverse->toTrackID, v1);
    EXPECT_EQ(inverse->position, sec(0));

    ASSERT_TRUE(undo());
    EXPECT_EQ(clip(clipA)->trackID(), v1);
    EXPECT_EQ(clip(clipA)->startTime(), sec(0));
    // A redo has to run the original move again, with the track and position first given, not the
    // inverse.
    ASSERT_TRUE(redo());
    EXPECT_EQ(clip(clipA)->trackID(), v2);
    EXPECT_EQ(clip(clipA)->startTime(), sec(30));
}

TEST_F(EditingCommandTest, MoveToItsOwnPlaceReturnsTheSameFields) {
    // Clip B already starts at 10 on V1. The move is still accepted and still leaves an entry on
    // the bus.
    dispatch(makeCommand(MoveClipCommand({.clipID = clipB, .toTrackID = v1, .position = sec(10)})));
    const auto entries = dispatcher().undoEntries();
    ASSERT_EQ(entries.size(), 1u);
    // The inverse is built from the old track and position, which here equal the requested ones.
    // Comparing the JSON covers every serialized field at once.
    EXPECT_EQ(entries[0].inverse->toJson(), entries[0].command->toJson());
}

TEST_F(EditingCommandTest, SpeedChangeUndoRestoresTheExactSourceRange) {
    // A length off the model's 1/600-second grid: a plain rescale back would not land on it again.
    const Uuid odd = *timeline().requestAddClip(asset, v2, sec(0), sec(1, 7), sec(5, 7));
    // The clip is 4/7 s long, about 342.86 ticks of 1/600 s, and a third of that is about 114.29.
    // No whole number of ticks times three gives 4/7 s, so speed 1.0 alone could not bring the old
    // length back.
    dispatch(makeCommand(SpeedChangeCommand({.clipID = odd, .newSpeed = 3.0})));
    EXPECT_EQ(clip(odd)->speed(), 3.0);
    // A speed change rewrites the source out point as well as the speed. This check makes sure
    // there is something to restore; without it the undo checks could pass trivially.
    EXPECT_NE(clip(odd)->sourceOut(), sec(5, 7));

    const auto entries = dispatcher().undoEntries();
    ASSERT_EQ(entries.size(), 1u);
    const auto& inverse = dynamic_cast<const SpeedChangeCommand&>(*entries[0].inverse);
    // The inverse is itself a speed change. Besides the old speed it carries the old source range,
    // and those two fields are what make the undo exact instead of a second rounded rescale.
    EXPECT_EQ(inverse->newSpeed, 1.0);
    EXPECT_EQ(inverse->sourceIn, sec(1, 7));
    EXPECT_EQ(inverse->sourceOut, sec(5, 7));

    ASSERT_TRUE(undo());
    EXPECT_EQ(clip(odd)->speed(), 1.0);
    EXPECT_EQ(clip(odd)->sourceIn(), sec(1, 7));
    EXPECT_EQ(clip(odd)->sourceOut(), sec(5, 7));

    // The second undo checks that the redo also leaves a step which restores the exact range, not
    // only the first dispatch.
    ASSERT_TRUE(redo());
    EXPECT_EQ(clip(odd)->speed(), 3.0);
    ASSERT_TRUE(undo());
    EXPECT_EQ(clip(odd)->sourceOut(), sec(5, 7));
}

TEST_F(EditingCommandTest, SpeedMustBePositive) {
    // NaN is listed apart from zero and -1 because each ordered comparison with it is false: a
    // test written as "speed <= 0" would let it through.
    for (double speed : {0.0, -1.0, std::nan("")})
        expectRefused(makeCommand(SpeedChangeCommand({.clipID = clipA, .newSpeed = speed})),
                      CommandError::Code::validationFailed, "Speed must be positive");
    // Fast is fine up to the fastest speed that has an exact form; an infinite one has none.
    dispatch(makeCommand(SpeedChangeCommand({.clipID = clipA, .newSpeed = 1000.0})));
    // The limit is exclusive: 1e12 itself is already refused. Infinity gets the same text because
    // it is not below the limit either.
    for (double speed : {1e12, std::numeric_limits<double>::infinity()})
        expectRefused(makeCommand(SpeedChangeCommand({.clipID = clipB, .newSpeed = speed})),
                      CommandError::Code::validationFailed, "Speed must be below 1000000000000");
}

TEST_F(EditingCommandTest, AnIncompleteOrEmptyRestoreRangeIsRefused) {
    // The source range is optional but comes as a pair. With one end alone the handler could
    // neither restore a range nor tell that a plain speed change was meant.
    expectRefused(makeCommand(SpeedChangeCommand({.clipID = clipA, .newSpeed = 2.0, .sourceIn = sec(0)})),
                  CommandError::Code::validationFailed, "Speed change needs both sourceIn and sourceOut");
    // Both ends are given but equal, so the clip would be 0 s long. Having the pair is not enough:
    // the out point must lie after the in point.
    expectRefused(
        makeCommand(SpeedChangeCommand({.clipID = clipA, .newSpeed = 2.0, .sourceIn = sec(3), .sourceOut = sec(3)})),
        CommandError::Code::validationFailed, "Invalid source range");
}

// The model refuses an id that names no clip; the bus answers it as invalid, naming the id.
TEST_F(EditingCommandTest, UnknownClipsAreRefusedInValidation) {
    // One id serves the whole test, so each command must answer with the same code and the same
    // text, whichever kind of edit it is.
    const Uuid missing = Uuid::random();
    const std::string named = "Clip not found: " + missing.string();
    const auto invalid = CommandError::Code::validationFailed;
    expectRefused(makeCommand(MoveClipCommand({.clipID = missing, .toTrackID = v1, .position = sec(0)})), invalid,
                  named);
    expectRefused(makeCommand(TrimClipCommand({.clipID = missing, .edge = TrimEdge::leading, .toTime = sec(1)})),
                  invalid, named);
    expectRefused(makeCommand(SplitClipCommand({.clipID = missing, .atTime = sec(1)})), invalid, named);
    expectRefused(makeCommand(DeleteClipCommand({.clipID = missing})), invalid, named);
    expectRefused(makeCommand(RippleDeleteCommand({.clipID = missing})), invalid, named);
    expectRefused(makeCommand(RippleTrimCommand({.clipID = missing, .edge = TrimEdge::trailing, .toTime = sec(1)})),
                  invalid, named);
    expectRefused(makeCommand(SlipCommand({.clipID = missing, .offset = sec(1)})), invalid, named);
    expectRefused(makeCommand(SlideCommand({.clipID = missing, .offset = sec(1)})), invalid, named);
    expectRefused(makeCommand(SpeedChangeCommand({.clipID = missing, .newSpeed = 2.0})), invalid, named);
    // Neither id names a clip, and the expected message names the left one, so the left clip has
    // to be looked up first.
    expectRefused(
        makeCommand(RollTrimCommand({.leftClipID = missing, .rightClipID = Uuid::random(), .toTime = sec(1)})), invalid,
        named);
}

TEST_F(EditingCommandTest, UnknownTracksAreRefusedInValidation) {
    // An unknown id, and the id of a subtitle track, which holds no clips.
    const Uuid subtitles = timeline().requestAddSubtitleTrack("Subtitles");
    // The whole set runs once for each id, and the message must be the same. A subtitle track does
    // exist in the timeline, but for these commands it has to count as not found.
    for (const Uuid& track : {Uuid::random(), subtitles}) {
        const std::string message = "Track not found: " + track.string();
        const auto invalid = CommandError::Code::validationFailed;
        expectRefused(makeCommand(AddClipCommand({.sourceAssetID = asset,
                                                  .trackID = track,
                                                  .position = sec(0),
                                                  .sourceIn = sec(0),
                                                  .sourceOut = sec(1)})),
                      invalid, message);
        expectRefused(makeCommand(MoveClipCommand({.clipID = clipA, .toTrackID = track, .position = sec(0)})), invalid,
                      message);
        // This holds for removal too: a subtitle track cannot be removed through this command,
        // even though its id is a real one.
        expectRefused(makeCommand(RemoveTrackCommand({.trackID = track})), invalid, message);
        expectRefused(
            makeCommand(InsertEditCommand(
                {.sourceAssetID = asset, .trackID = track, .atTime = sec(0), .sourceIn = sec(0), .sourceOut = sec(1)})),
            invalid, message);
        expectRefused(
            makeCommand(OverwriteEditCommand(
                {.sourceAssetID = asset, .trackID = track, .atTime = sec(0), .sourceIn = sec(0), .sourceOut = sec(1)})),
            invalid, message);
        expectRefused(makeCommand(AppendAtEndCommand(
                          {.sourceAssetID = asset, .trackID = track, .sourceIn = sec(0), .sourceOut = sec(1)})),
                      invalid, message);
        expectRefused(
            makeCommand(RippleOverwriteCommand(
                {.sourceAssetID = asset, .trackID = track, .atTime = sec(0), .sourceIn = sec(0), .sourceOut = sec(1)})),
            invalid, message);
        expectRefused(makeCommand(FitToFillCommand({.sourceAssetID = asset,
                                                    .trackID = track,
                                                    .atTime = sec(0),
                                                    .sourceIn = sec(0),
                                                    .sourceOut = sec(1),
                                                    .fillDuration = sec(2)})),
                      invalid, message);
        // The track is checked before the clip under the playhead is looked for. On a known track
        // with nothing under the playhead the same command fails with executionFailed instead.
        expectRefused(makeCommand(ReplaceEditCommand({.sourceAssetID = asset,
                                                      .trackID = track,
                                                      .sourcePlayheadTime = sec(0),
                                                      .timelinePlayheadTime = sec(1)})),
                      invalid, message);
    }
}

TEST_F(EditingCommandTest, TimesTheMediaLayerCannotCarryAreRefused) {
    const auto invalid = CommandError::Code::validationFailed;
    // The invalid rational and a denominator beyond 2^31 - 1.
    for (const Rational& bad : {Rational::invalid(), Rational(1, std::int64_t{1} << 40)}) {
        // Both values go through each command in turn, and the message names the field that
        // carries the bad time. 1/2^40 s is tiny and already in lowest terms, so it is refused for
        // its denominator and not for its size.
        expectRefused(makeCommand(SplitClipCommand({.clipID = clipA, .atTime = bad})), invalid, "Invalid atTime");
        expectRefused(makeCommand(MoveClipCommand({.clipID = clipA, .toTrackID = v1, .position = bad})), invalid,
                      "Invalid position");
        // The other times of this command are valid, so the refusal has to come from sourceOut. It
        // shows that each time is checked, not just the first.
        expectRefused(
            makeCommand(InsertEditCommand(
                {.sourceAssetID = asset, .trackID = v1, .atTime = sec(1), .sourceIn = sec(0), .sourceOut = bad})),
            invalid, "Invalid sourceOut");
        expectRefused(makeCommand(PlaceOnTopCommand(
                          {.sourceAssetID = asset, .position = sec(0), .sourceIn = bad, .sourceOut = sec(1)})),
                      invalid, "Invalid sourceIn");
        // A duration goes through the same check as a position.
        expectRefused(makeCommand(FitToFillCommand({.sourceAssetID = asset,
                                                    .trackID = v1,
                                                    .atTime = sec(0),
                                                    .sourceIn = sec(0),
                                                    .sourceOut = sec(1),
                                                    .fillDuration = bad})),
                      invalid, "Invalid fillDuration");
        expectRefused(makeCommand(SlipCommand({.clipID = clipA, .offset = bad})), invalid, "Invalid offset");
        expectRefused(makeCommand(RollTrimCommand({.leftClipID = clipA, .rightClipID = clipB, .toTime = bad})), invalid,
                      "Invalid toTime");
        expectRefused(makeCommand(BladeAllCommand({.atTime = bad})), invalid, "Invalid atTime");
        expectRefused(makeCommand(AddMarkerCommand({.name = "M", .atTime = bad, .color = "red"})), invalid,
                      "Invalid atTime");
    }
    // The largest timescale is accepted.
    dispatch(makeCommand(SplitClipCommand({.clipID = clipA, .atTime = Rational(1, 2147483647)})));
}

// A clip at 2^62 s would make a timeline that plays and exports for ever: times beyond 100 hours are
// refused at the door, either way.
TEST_F(EditingCommandTest, TimesBeyondAHundredHoursAreRefused) {
    const auto invalid = CommandError::Code::validationFailed;
    // 100 hours are 360000 s, so the second and third values are one second outside on either
    // side. 2^62 s checks that the comparison itself copes with a huge numerator. The last value
    // is also negative but must be reported as beyond 100 hours, so this check runs before the one
    // for times before zero.
    for (const Rational& far : {Rational(std::int64_t{1} << 62, 1), Rational(360001, 1), Rational(-360001, 1)}) {
        expectRefused(makeCommand(MoveClipCommand({.clipID = clipA, .toTrackID = v1, .position = far})), invalid,
                      "Invalid position: beyond 100 hours");
        expectRefused(makeCommand(PlaceOnTopCommand(
                          {.sourceAssetID = asset, .position = far, .sourceIn = sec(0), .sourceOut = sec(1)})),
                      invalid, "Invalid position: beyond 100 hours");
        // An offset may be negative, so its bound applies to the distance in both directions.
        expectRefused(makeCommand(SlipCommand({.clipID = clipA, .offset = far})), invalid,
                      "Invalid offset: beyond 100 hours");
    }
}

// Nothing plays before zero, and a clip's source runs forwards: every placement, a leading trim and a slide refuse
// a clip that would start before zero, and adding a clip refuses a source range that is empty or backward (the model
// would lay it as given, a clip of no or negative length). A project file holding such a clip is refused by the same
// rules.
TEST_F(EditingCommandTest, ClipsArePlacedFromZeroWithASourceRangeThatRunsForwards) {
    const auto invalid = CommandError::Code::validationFailed;
    // -50 s is well within 100 hours, so it passes the range check and reaches the rule about
    // zero.
    const Rational early = sec(-50);
    expectRefused(
        makeCommand(AddClipCommand(
            {.sourceAssetID = asset, .trackID = v2, .position = early, .sourceIn = sec(0), .sourceOut = sec(2)})),
        invalid, "Invalid position: before zero");
    expectRefused(makeCommand(MoveClipCommand({.clipID = clipA, .toTrackID = v2, .position = early})), invalid,
                  "Invalid position: before zero");
    expectRefused(makeCommand(PlaceOnTopCommand(
                      {.sourceAssetID = asset, .position = early, .sourceIn = sec(0), .sourceOut = sec(1)})),
                  invalid, "Invalid position: before zero");
    // The message names the command's own field, atTime here and position above, although the rule
    // is the same.
    expectRefused(
        makeCommand(InsertEditCommand(
            {.sourceAssetID = asset, .trackID = v2, .atTime = early, .sourceIn = sec(0), .sourceOut = sec(1)})),
        invalid, "Invalid atTime: before zero");
    expectRefused(
        makeCommand(OverwriteEditCommand(
            {.sourceAssetID = asset, .trackID = v2, .atTime = early, .sourceIn = sec(0), .sourceOut = sec(1)})),
        invalid, "Invalid atTime: before zero");
    expectRefused(
        makeCommand(RippleOverwriteCommand(
            {.sourceAssetID = asset, .trackID = v2, .atTime = early, .sourceIn = sec(0), .sourceOut = sec(1)})),
        invalid, "Invalid atTime: before zero");
    expectRefused(makeCommand(FitToFillCommand({.sourceAssetID = asset,
                                                .trackID = v2,
                                                .atTime = early,
                                                .sourceIn = sec(0),
                                                .sourceOut = sec(1),
                                                .fillDuration = sec(2)})),
                  invalid, "Invalid atTime: before zero");
    // A clip at zero that plays its source from 5 s: the model would let its leading edge go a second earlier.
    const Uuid atZero = *timeline().requestAddClip(asset, v2, sec(0), sec(5), sec(8));
    // Going a second earlier would need source from 4 s, which lies after the source's start. What
    // refuses this trim is the timeline's zero alone.
    expectRefused(makeCommand(TrimClipCommand({.clipID = atZero, .edge = TrimEdge::leading, .toTime = sec(-1)})),
                  invalid, "Invalid toTime: before zero");
    // A slide gives an offset, not a place, so the check has to add it to the clip's start: 0 +
    // (-1) is before zero. The message still names the offset, the field the caller sent.
    expectRefused(makeCommand(SlideCommand({.clipID = atZero, .offset = sec(-1)})), invalid,
                  "Invalid offset: before zero");
    // One range runs backward, from 3 to 1, and one is empty, from 2 to 2. Adding a clip refuses
    // them in validation, whereas insert and overwrite edits fail on such a range with
    // executionFailed and a longer text.
    for (const auto& [in, out] : {std::pair{sec(3), sec(1)}, {sec(2), sec(2)}})
        expectRefused(
            makeCommand(AddClipCommand(
                {.sourceAssetID = asset, .trackID = v2, .position = sec(40), .sourceIn = in, .sourceOut = out})),
            invalid, "Invalid source range");

    // Only the order of the two ends counts, not their sign: a source from -1 s to 1/600 s runs
    // forwards and is accepted, 601/600 s long.
    dispatch(makeCommand(AddClipCommand(
        {.sourceAssetID = asset, .trackID = v2, .position = sec(40), .sourceIn = sec(-1), .sourceOut = sec(1, 600)})));
    // The two clips are the one placed at zero above and the one just added, so none of the
    // refused commands left a clip on V2.
    EXPECT_EQ(clipCount(v2), 2u);
}

// Every command that would make the timeline longer than 100 hours is refused with the same text, whichever
// way it lengthens it; a speed too slow to play anything is refused for what it is.
TEST_F(EditingCommandTest, EditsThatWouldMakeTheTimelineLongerThanAHundredHoursAreRefused) {
    const auto invalid = CommandError::Code::validationFailed;
    const std::string tooLong = "The timeline would be longer than 100 hours";
    // 99 hours are 356400 s. The value is within the limit as a single time, so the refusals below
    // come from where the edit would end and not from the check on each field.
    const Rational hours99 = sec(99 * 3600);
    const auto oneSecond = *timeline().requestAddClip(asset, v2, sec(0), sec(0), sec(1));
    // One second at a millionth of the speed lasts 1000000 s, far over the 360000 s allowed.
    expectRefused(makeCommand(SpeedChangeCommand({.clipID = oneSecond, .newSpeed = 1e-6})), invalid, tooLong);
    // 7200 + 356400 = 363600 s, an hour too long, though start and length are each allowed.
    expectRefused(makeCommand(FitToFillCommand({.sourceAssetID = asset,
                                                .trackID = v2,
                                                .atTime = sec(7200),
                                                .sourceIn = sec(0),
                                                .sourceOut = sec(1),
                                                .fillDuration = hours99})),
                  invalid, tooLong);
    expectRefused(
        makeCommand(AddClipCommand(
            {.sourceAssetID = asset, .trackID = v2, .position = hours99, .sourceIn = sec(0), .sourceOut = hours99})),
        invalid, tooLong);
    // A position of exactly 360000 s passes the check on single times. The 10 s clip would then
    // end at 360010 s, so it is the timeline's length that refuses it.
    expectRefused(makeCommand(MoveClipCommand({.clipID = clipB, .toTrackID = v1, .position = sec(360000)})), invalid,
                  tooLong);
    // The inserted clip alone would end exactly at the limit. It also pushes the clips on V1
    // along, so clip B would end at 360020 s; the check has to count what the edit moves, not just
    // what it adds.
    expectRefused(
        makeCommand(InsertEditCommand(
            {.sourceAssetID = asset, .trackID = v1, .atTime = sec(0), .sourceIn = sec(0), .sourceOut = sec(360000)})),
        invalid, tooLong);
    // This would last 1000000000 s and so break the length limit as well. The lowest speed must be
    // checked first for this text to appear. The 1e-6 used above is the lowest value allowed.
    expectRefused(makeCommand(SpeedChangeCommand({.clipID = oneSecond, .newSpeed = 1e-9})), invalid,
                  "Speed must be at least 0.000001: a slower clip would play nothing");
    // Fitting into 99 hours from the start is allowed: the bound is the timeline's end.
    dispatch(makeCommand(FitToFillCommand({.sourceAssetID = asset,
                                           .trackID = v2,
                                           .atTime = sec(3600),
                                           .sourceIn = sec(0),
                                           .sourceOut = sec(1),
                                           .fillDuration = hours99})));
    // 3600 + 356400 = 360000 s: a timeline of exactly 100 hours is still accepted, so the limit is
    // inclusive.
    EXPECT_EQ(timeline().duration(), sec(360000));
}

// Commands that used to answer success while doing nothing, or something else, are refused and change nothing.
TEST_F(EditingCommandTest, SlidesNamingNeighboursThatDoNotExistAreRefused) {
    // A neighbour may be left out of a slide, but one that is given must exist. The two refusals
    // cover the left and the right side.
    const Uuid ghost = Uuid::random();
    const auto invalid = CommandError::Code::validationFailed;
    expectRefused(makeCommand(SlideCommand({.clipID = clipB, .offset = sec(-3), .leftNeighborID = ghost})), invalid,
                  "Clip not found: " + ghost.string());
    expectRefused(makeCommand(SlideCommand({.clipID = clipA, .offset = sec(3), .rightNeighborID = ghost})), invalid,
                  "Clip not found: " + ghost.string());
    // With a real neighbour the slide goes through: clip B moves from 10 to 7, and clip A's end
    // has to follow it to 7 so that no overlap arises.
    dispatch(makeCommand(SlideCommand({.clipID = clipB, .offset = sec(-3), .leftNeighborID = clipA})));
    EXPECT_EQ(clip(clipA)->endTime(), clip(clipB)->startTime());
}

// An edit the model cannot make fails as executionFailed with the model's reason; an id it finds nothing
// under, as validationFailed.
TEST_F(EditingCommandTest, TheModelsRefusalsCarryItsReason) {
    const auto failed = CommandError::Code::executionFailed;
    expectRefused(makeCommand(AddTrackCommand({.trackType = TrackType::subtitle, .atIndex = 0})), failed,
                  "A subtitle track is added as a subtitle track, not as a video or audio track");
    // Zero is a valid time, so it passes validation and is refused only when the model is asked to
    // fill it.
    expectRefused(makeCommand(FitToFillCommand({.sourceAssetID = asset,
                                                .trackID = v2,
                                                .atTime = sec(0),
                                                .sourceIn = sec(0),
                                                .sourceOut = sec(1),
                                                .fillDuration = sec(0)})),
                  failed, "The length to fill must be above zero, not 00:00:00:00");
    // The clips on V1 cover [0, 20), so 25 s lies behind the last one.
    expectRefused(
        makeCommand(ReplaceEditCommand(
            {.sourceAssetID = asset, .trackID = v1, .sourcePlayheadTime = sec(3), .timelinePlayheadTime = sec(25)})),
        failed, "No clip of V1 lies under the playhead at 00:00:25:00");
    // At 10 s clips A and C end and clip B starts, so the cut touches all three but lies inside
    // none. A blade that would cut nothing is an error, not a silent success.
    expectRefused(makeCommand(BladeAllCommand({.atTime = sec(10)})), failed, "No clip lies across 00:00:10:00 to cut");
    expectRefused(
        makeCommand(InsertEditCommand(
            {.sourceAssetID = asset, .trackID = v1, .atTime = sec(1), .sourceIn = sec(2), .sourceOut = sec(2)})),
        failed, "The source range is empty: it ends at 00:00:02:00, not after its start at 00:00:02:00");
    // A backward range gets the same text as an empty one, with both its ends named.
    expectRefused(
        makeCommand(OverwriteEditCommand(
            {.sourceAssetID = asset, .trackID = v1, .atTime = sec(1), .sourceIn = sec(3), .sourceOut = sec(2)})),
        failed, "The source range is empty: it ends at 00:00:02:00, not after its start at 00:00:03:00");
    expectRefused(makeCommand(AppendAtEndCommand(
                      {.sourceAssetID = asset, .trackID = v1, .sourceIn = sec(1), .sourceOut = sec(1)})),
                  failed, "The source range is empty: it ends at 00:00:01:00, not after its start at 00:00:01:00");
    expectRefused(makeCommand(PlaceOnTopCommand(
                      {.sourceAssetID = asset, .position = sec(0), .sourceIn = sec(1), .sourceOut = sec(0)})),
                  failed, "The source range is empty: it ends at 00:00:00:00, not after its start at 00:00:01:00");
    // Zero is clip A's start, so the trimmed clip would run from 0 to 0.
    expectRefused(makeCommand(TrimClipCommand({.clipID = clipA, .edge = TrimEdge::trailing, .toTime = sec(0)})), failed,
                  "The edit would leave the clip with no length");
    // A trailing edge before zero is not caught by the rule for starts before zero. It reaches the
    // model, which refuses it because the clip would end before it begins.
    expectRefused(makeCommand(RippleTrimCommand({.clipID = clipA, .edge = TrimEdge::trailing, .toTime = sec(-1)})),
                  failed, "The edit would leave the clip with no length");
    // The right clip would start its source before zero.
    expectRefused(makeCommand(RollTrimCommand({.leftClipID = clipA, .rightClipID = clipB, .toTime = sec(4)})), failed,
                  "The edit would start the right clip before the start of its media");
    // Clip B would start at exactly 0, which the zero rule allows. Clip A would then be squeezed
    // to [0, 0), and that is what stops the slide.
    expectRefused(makeCommand(SlideCommand({.clipID = clipB, .offset = sec(-10), .leftNeighborID = clipA})), failed,
                  "The edit would leave the left neighbour with no length");
    const Uuid nowhere = Uuid::random();
    expectRefused(makeCommand(RemoveMarkerCommand({.markerID = nowhere})), CommandError::Code::validationFailed,
                  "Marker not found: " + nowhere.string());
    // Clearing a ramp, which is what an absent curve asks for, still needs a clip that exists.
    expectRefused(makeCommand(SetSpeedRampCommand({.clipID = nowhere, .curve = std::nullopt})),
                  CommandError::Code::validationFailed, "Clip not found: " + nowhere.string());
    // The first keyframe is ordinary and the second has NaN as its first value. The clip is a real
    // one, so the curve is the only thing left to refuse.
    CoreMediaPlus::TimeRemapCurve notFinite({{0, 0, {0, 0}, {1, 1}}, {std::nan(""), 1, {0, 0}, {1, 1}}});
    expectRefused(makeCommand(SetSpeedRampCommand({.clipID = clipA, .curve = notFinite})),
                  CommandError::Code::validationFailed, "Invalid speed ramp");
}

/// One successful edit: the command, the timeline step it leaves last, and what it must have done.
class EditingCommandEditTest;

// The functions take the fixture as an argument because the clip and track ids exist only once
// SetUp has run. The forward declaration above lets this struct and the fixture refer to each
// other.
struct EditCase {
    const char* name;
    std::function<AnyCommand(EditingCommandEditTest&)> command;
    // The description of the newest timeline step, which need not be the command's own name:
    // appending at the end leaves "Add Clip" and fit to fill leaves "Speed Change".
    const char* lastStep;
    std::function<void(EditingCommandEditTest&)> check;
};

// The using-declarations make inherited protected members public. The lambdas in the test reach
// them through a reference to this class, and protected access would not allow that even from the
// body of a derived test.
class EditingCommandEditTest : public EditingCommandTest {
public:
    using EditingCommandTest::asset, EditingCommandTest::v1, EditingCommandTest::v2, EditingCommandTest::a1,
        EditingCommandTest::clipA, EditingCommandTest::clipB, EditingCommandTest::clipC, EditingCommandTest::clip,
        EditingCommandTest::clipCount, EditingCommandTest::timeline;

    // Runs one case and puts the timeline back afterwards. The cases share one engine, so each one
    // relies on the previous one having restored clips A, B and C under their old ids.
    void run(const EditCase& edit) {
        SCOPED_TRACE(edit.name);
        const std::string before = fingerprint();
        // The depth is noted because the history may already hold steps from before the edit, and
        // those must stay. Undoing stops as soon as the stack is back to this size.
        const auto steps = timeline().undoManager().undoStack().size();
        dispatch(edit.command(*this));
        // None of these edits gives the dispatcher an inverse. The list would keep an entry from
        // an earlier case too, so it must have stayed empty through the whole run.
        EXPECT_TRUE(dispatcher().undoEntries().empty());
        EXPECT_EQ(timeline().undoManager().undoDescription(), edit.lastStep);
        // The check has to run before the edit is undone. An ASSERT inside it leaves only the
        // lambda, so the undo below still happens and the next case starts from a restored
        // timeline.
        edit.check(*this);
        // The edit is undone through the timeline's own history, every one of its steps.
        while (timeline().undoManager().undoStack().size() > steps) ASSERT_TRUE(timeline().undoManager().undo());
        // The fingerprint includes ids, so undoing must bring back the same clips, not equal ones
        // under new ids.
        EXPECT_EQ(fingerprint(), before);
    }
};

TEST_F(EditingCommandEditTest, EachEditCommandDoesItsEdit) {
    using T = EditingCommandEditTest;
    const std::vector<EditCase> cases = {
        {"add clip",
         [](T& t) {
             return makeCommand(AddClipCommand({.sourceAssetID = t.asset,
                                                .trackID = t.v2,
                                                .position = sec(3),
                                                .sourceIn = sec(0),
                                                .sourceOut = sec(2)}));
         },
         "Add Clip", [](T& t) { EXPECT_EQ(t.clipCount(t.v2), 1u); }},
        {"trim clip",
         [](T& t) {
             return makeCommand(TrimClipCommand({.clipID = t.clipA, .edge = TrimEdge::trailing, .toTime = sec(6)}));
         },
         "Trim Clip",
         [](T& t) {
             // A plain trim leaves a gap: clip A now ends at 6 while clip B stays at 10.
             EXPECT_EQ(t.clip(t.clipA)->endTime(), sec(6));
             EXPECT_EQ(t.clip(t.clipB)->startTime(), sec(10));
         }},
        {"delete clip", [](T& t) { return makeCommand(DeleteClipCommand({.clipID = t.clipA})); }, "Delete Clip",
         [](T& t) {
             EXPECT_FALSE(t.clip(t.clipA));
             // Deleting leaves a gap as well; closing it is what the ripple delete case checks.
             EXPECT_EQ(t.clip(t.clipB)->startTime(), sec(10));
         }},
        {"insert edit",
         [](T& t) {
             return makeCommand(InsertEditCommand({.sourceAssetID = t.asset,
                                                   .trackID = t.v1,
                                                   .atTime = sec(5),
                                                   .sourceIn = sec(0),
                                                   .sourceOut = sec(2)}));
         },
         "Insert Edit",
         [](T& t) {
             // The insert at 5 cuts clip A in two. V1 then holds [0, 5), the new clip at [5, 7),
             // the rest of A at [7, 12), and clip B, which moved by the 2 s inserted.
             EXPECT_EQ(t.clipCount(t.v1), 4u);
             EXPECT_EQ(t.clip(t.clipB)->startTime(), sec(12));
             // No sync locking: the audio track is neither cut nor moved.
             EXPECT_EQ(t.clipCount(t.a1), 1u);
             EXPECT_EQ(t.clip(t.clipC)->endTime(), sec(10));
         }},
        {"overwrite edit",
         [](T& t) {
             return makeCommand(OverwriteEditCommand({.sourceAssetID = t.asset,
                                                      .trackID = t.v1,
                                                      .atTime = sec(5),
                                                      .sourceIn = sec(0),
                                                      .sourceOut = sec(2)}));
         },
         "Overwrite Edit",
         [](T& t) {
             // The new clip covers [5, 7) in the middle of clip A, which leaves [0, 5) and [7,
             // 10). That makes four clips as with the insert, but nothing moves and clip B stays
             // at 10.
             EXPECT_EQ(t.clipCount(t.v1), 4u);
             EXPECT_EQ(t.clip(t.clipA)->endTime(), sec(5));
             EXPECT_EQ(t.clip(t.clipB)->startTime(), sec(10));
         }},
        {"append at end",
         [](T& t) {
             return makeCommand(AppendAtEndCommand(
                 {.sourceAssetID = t.asset, .trackID = t.v1, .sourceIn = sec(0), .sourceOut = sec(3)}));
         },
         "Add Clip",
         [](T& t) {
             const auto clips = t.timeline().clipsOnTrack(t.v1);
             ASSERT_EQ(clips.size(), 3u);
             // The end of the track is clip B's end at 20, so a 3 s source lands at [20, 23).
             EXPECT_EQ(clips.back()->startTime(), sec(20));
             EXPECT_EQ(clips.back()->endTime(), sec(23));
         }},
        {"place on top",
         [](T& t) {
             return makeCommand(PlaceOnTopCommand(
                 {.sourceAssetID = t.asset, .position = sec(5), .sourceIn = sec(0), .sourceOut = sec(2)}));
         },
         "Add Clip",
         [](T& t) {
             // V1 is taken at [5, 7), so the clip goes to the first free video track.
             const auto clips = t.timeline().clipsOnTrack(t.v2);
             ASSERT_EQ(clips.size(), 1u);
             EXPECT_EQ(clips[0]->startTime(), sec(5));
         }},
        {"blade all", [](T&) { return makeCommand(BladeAllCommand({.atTime = sec(5)})); }, "Split Clip",
         [](T& t) {
             // The cut at 5 goes through clip A on V1 and clip C on A1, so each of the two tracks
             // gains one clip. Clip B starts at 10 and is left whole.
             EXPECT_EQ(t.clipCount(t.v1), 3u);
             EXPECT_EQ(t.clipCount(t.a1), 2u);
         }},
        {"ripple delete", [](T& t) { return makeCommand(RippleDeleteCommand({.clipID = t.clipA})); }, "Ripple Delete",
         [](T& t) {
             EXPECT_FALSE(t.clip(t.clipA));
             // Clip B moves back by the 10 s that clip A took up. The ripple stays on the edited
             // track, so clip C does not move.
             EXPECT_EQ(t.clip(t.clipB)->startTime(), sec(0));
             EXPECT_EQ(t.clip(t.clipC)->startTime(), sec(0));
         }},
        {"ripple trim",
         [](T& t) {
             return makeCommand(RippleTrimCommand({.clipID = t.clipA, .edge = TrimEdge::trailing, .toTime = sec(8)}));
         },
         "Ripple Trim",
         [](T& t) {
             EXPECT_EQ(t.clip(t.clipA)->endTime(), sec(8));
             // Clip A's end moves from 10 to 8 and clip B follows by the same 2 s, whereas the
             // plain trim would leave it at 10.
             EXPECT_EQ(t.clip(t.clipB)->startTime(), sec(8));
             EXPECT_EQ(t.clip(t.clipC)->endTime(), sec(10));
         }},
        {"roll trim",
         [](T& t) {
             return makeCommand(RollTrimCommand({.leftClipID = t.clipA, .rightClipID = t.clipB, .toTime = sec(8)}));
         },
         "Roll Trim",
         [](T& t) {
             EXPECT_EQ(t.clip(t.clipA)->endTime(), sec(8));
             EXPECT_EQ(t.clip(t.clipB)->startTime(), sec(8));
             // Rolling the cut 2 s earlier shows 2 s more of clip B's head, so its source in goes
             // from 5 to 3. Its end stays at 20 because only the cut between the two clips moves.
             EXPECT_EQ(t.clip(t.clipB)->sourceIn(), sec(3));
             EXPECT_EQ(t.clip(t.clipB)->endTime(), sec(20));
         }},
        {"slip", [](T& t) { return makeCommand(SlipCommand({.clipID = t.clipA, .offset = sec(-3)})); }, "Slip",
         [](T& t) {
             // No bounds of the handler's own: the source may start before zero.
             EXPECT_EQ(t.clip(t.clipA)->startTime(), sec(0));
             // A slip moves both ends of the source by the offset: [0, 10) becomes [-3, 7). The
             // length and the place on the timeline stay the same.
             EXPECT_EQ(t.clip(t.clipA)->sourceIn(), sec(-3));
             EXPECT_EQ(t.clip(t.clipA)->sourceOut(), sec(7));
         }},
        {"slide",
         [](T& t) {
             return makeCommand(SlideCommand({.clipID = t.clipB, .offset = sec(-2), .leftNeighborID = t.clipA}));
         },
         "Slide",
         [](T& t) {
             // Clip B starts at 10 - 2 = 8, and the neighbour named in the command gives up the
             // same 2 s at its end.
             EXPECT_EQ(t.clip(t.clipB)->startTime(), sec(8));
             EXPECT_EQ(t.clip(t.clipA)->endTime(), sec(8));
         }},
        {"slide alone", [](T& t) { return makeCommand(SlideCommand({.clipID = t.clipB, .offset = sec(5)})); }, "Slide",
         [](T& t) {
             EXPECT_EQ(t.clip(t.clipB)->startTime(), sec(15));
             // No neighbour is named, so none is adjusted. Clip A still ends at 10, and the slide
             // opens a gap up to 15.
             EXPECT_EQ(t.clip(t.clipA)->endTime(), sec(10));
         }},
        {"ripple overwrite",
         [](T& t) {
             return makeCommand(RippleOverwriteCommand({.sourceAssetID = t.asset,
                                                        .trackID = t.v1,
                                                        .atTime = sec(5),
                                                        .sourceIn = sec(0),
                                                        .sourceOut = sec(4)}));
         },
         "Ripple Overwrite",
         [](T& t) {
             // The time 5 lies in the middle of clip A, yet all of A goes. Clip B moves by the
             // difference between new and old length, 4 - 10 = -6 s, from 10 to 4.
             EXPECT_FALSE(t.clip(t.clipA));
             EXPECT_EQ(t.clip(t.clipB)->startTime(), sec(4));
             EXPECT_EQ(t.clip(t.clipC)->startTime(), sec(0));
         }},
        {"fit to fill",
         [](T& t) {
             return makeCommand(FitToFillCommand({.sourceAssetID = t.asset,
                                                  .trackID = t.v2,
                                                  .atTime = sec(0),
                                                  .sourceIn = sec(0),
                                                  .sourceOut = sec(4),
                                                  .fillDuration = sec(2)}));
         },
         "Speed Change",
         [](T& t) {
             const auto clips = t.timeline().clipsOnTrack(t.v2);
             ASSERT_EQ(clips.size(), 1u);
             EXPECT_EQ(clips[0]->endTime(), sec(2));
             // Four seconds of source have to play in two, so the speed is 4 / 2 = 2.0.
             EXPECT_EQ(clips[0]->speed(), 2.0);
         }},
        {"replace edit",
         [](T& t) {
             return makeCommand(ReplaceEditCommand({.sourceAssetID = t.asset,
                                                    .trackID = t.v1,
                                                    .sourcePlayheadTime = sec(7),
                                                    .timelinePlayheadTime = sec(5)}));
         },
         "Add Clip",
         [](T& t) {
             // The clip under the playhead is replaced by one with a new id, so the replacement
             // has to be looked up by its time.
             EXPECT_FALSE(t.clip(t.clipA));
             const auto first = t.timeline().clipAt(sec(0), t.v1);
             ASSERT_TRUE(first);
             // Source time 7 must appear at timeline time 5. Clip A's slot starts 5 s before the
             // playhead, so the new source in is 7 - 5 = 2, and the clip fills the slot up to 10.
             EXPECT_EQ(first->sourceIn(), sec(2));
             EXPECT_EQ(first->endTime(), sec(10));
         }},
    };
    for (const auto& edit : cases) run(edit);
}

TEST_F(EditingCommandTest, AddTrackReturnsItsRemovalAndARedoKeepsTheId) {
    const Uuid chosen = Uuid::random();
    // An index past the end puts the track last.
    dispatch(makeCommand(AddTrackCommand({.trackType = TrackType::video, .atIndex = 99, .trackID = chosen})));
    // There are two video tracks, so an index of 99 ends up as position 2 instead of being
    // refused.
    ASSERT_EQ(timeline().videoTracks().size(), 3u);
    EXPECT_EQ(timeline().videoTracks().back()->id(), chosen);
    EXPECT_EQ(timeline().videoTracks().back()->name(), "V3");

    const auto entries = dispatcher().undoEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].description, "Add Track");
    // The removal names the track by id and not by index, so it still hits the right track if
    // others have been inserted in between.
    EXPECT_EQ(dynamic_cast<const RemoveTrackCommand&>(*entries[0].inverse)->trackID, chosen);

    ASSERT_TRUE(undo());
    EXPECT_EQ(timeline().videoTracks().size(), 2u);
    // The id has to survive the redo, because later commands may name the track by it.
    ASSERT_TRUE(redo());
    ASSERT_EQ(timeline().videoTracks().size(), 3u);
    EXPECT_EQ(timeline().videoTracks().back()->id(), chosen);

    // The model's own history undoes and redoes the insert under the same id as well.
    ASSERT_TRUE(timeline().undoManager().undo());
    // The newest step in the timeline's history is the insert made by the redo, so a single undo
    // takes the track away again.
    EXPECT_EQ(timeline().videoTracks().size(), 2u);
    ASSERT_TRUE(timeline().undoManager().redo());
    EXPECT_EQ(timeline().videoTracks().back()->id(), chosen);
}

TEST_F(EditingCommandTest, AddTrackWithoutAnIdReturnsTheRemovalOfTheNewTrack) {
    dispatch(makeCommand(AddTrackCommand({.trackType = TrackType::audio, .atIndex = 0})));
    ASSERT_EQ(timeline().audioTracks().size(), 2u);
    // Index 0 puts the new track ahead of the existing one, so the front track is the new one. Its
    // id was not chosen by the caller and has to be read from the model.
    const Uuid added = timeline().audioTracks().front()->id();
    const auto entries = dispatcher().undoEntries();
    ASSERT_EQ(entries.size(), 1u);
    // The inverse must hold the id that the new track actually received, since the command itself
    // carried none.
    EXPECT_EQ(dynamic_cast<const RemoveTrackCommand&>(*entries[0].inverse)->trackID, added);
    ASSERT_TRUE(undo());
    ASSERT_EQ(timeline().audioTracks().size(), 1u);
    EXPECT_EQ(timeline().audioTracks().front()->id(), a1);
}

TEST_F(EditingCommandTest, AddTrackRefusesANegativeIndexAndAnIdInUse) {
    const auto invalid = CommandError::Code::validationFailed;
    // Only a negative index is an error; one past the end is accepted and means last.
    expectRefused(makeCommand(AddTrackCommand({.trackType = TrackType::video, .atIndex = -1})), invalid,
                  "Track index must not be negative");
    // The id belongs to a video track while the command adds an audio track, so ids must be unique
    // across both types.
    expectRefused(makeCommand(AddTrackCommand({.trackType = TrackType::audio, .atIndex = 0, .trackID = v1})), invalid,
                  "Track already exists: " + v1.string());
}

TEST_F(EditingCommandTest, RemoveTrackTakesItsClipsAndReturnsNoInverse) {
    dispatch(makeCommand(RemoveTrackCommand({.trackID = v1})));
    EXPECT_EQ(timeline().videoTracks().size(), 1u);
    EXPECT_FALSE(clip(clipA));
    // The dispatcher gets no inverse for a removal, so its undo cannot bring the track back. The
    // timeline's own history does, in one step, with the track's clips and its old position.
    EXPECT_TRUE(dispatcher().undoEntries().empty());
    ASSERT_TRUE(timeline().undoManager().undo());
    EXPECT_TRUE(clip(clipA));
    EXPECT_EQ(timeline().videoTracks().front()->id(), v1);
}

TEST_F(EditingCommandTest, MarkerAddUndoRedoKeepsTheId) {
    const Uuid chosen = Uuid::random();
    dispatch(makeCommand(AddMarkerCommand({.name = "Cue", .atTime = sec(3, 2), .color = "green", .markerID = chosen})));
    // This refers to the model's list and is not a copy, so the checks after undo and redo ask the
    // model for its markers again.
    const auto& markers = timeline().markerManager().markers();
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].id, chosen);
    EXPECT_EQ(timeline().undoManager().undoDescription(), "Add Marker");

    ASSERT_TRUE(undo());
    EXPECT_TRUE(timeline().markerManager().markers().empty());
    ASSERT_TRUE(redo());
    ASSERT_EQ(timeline().markerManager().markers().size(), 1u);
    EXPECT_EQ(timeline().markerManager().markers()[0].id, chosen);

    // The redo has put the marker back, so its id is in use again and a second marker may not take
    // it.
    expectRefused(
        makeCommand(AddMarkerCommand({.name = "Again", .atTime = sec(0), .color = "red", .markerID = chosen})),
        CommandError::Code::validationFailed, "Marker already exists: " + chosen.string());
}

TEST_F(EditingCommandTest, MarkerUndoRemovesExactlyTheMarkerAdded) {
    // Two markers of the same name and time get different ids; undoing the second leaves the first.
    const auto add = makeCommand(AddMarkerCommand({.name = "Beat", .atTime = sec(2), .color = "red"}));
    // The same command is dispatched twice. It carries no marker id, so a new id has to be made at
    // each dispatch instead of being kept in the command.
    dispatch(add);
    dispatch(add);
    // A copy is needed here: the undo below removes the second marker, and the ids are still read
    // afterwards.
    const auto markers = timeline().markerManager().markers();
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_NE(markers[0].id, markers[1].id);
    ASSERT_TRUE(undo());
    ASSERT_EQ(timeline().markerManager().markers().size(), 1u);
    EXPECT_EQ(timeline().markerManager().markers()[0].id, markers[0].id);

    // A removal has no inverse on the bus; a second removal of the same marker fails.
    dispatch(makeCommand(RemoveMarkerCommand({.markerID = markers[0].id})));
    // The remaining entry belongs to the first marker's addition. The second one's was undone, and
    // the removal added none.
    EXPECT_EQ(dispatcher().undoEntries().size(), 1u);
    EXPECT_EQ(timeline().undoManager().undoDescription(), "Remove Marker");
    expectRefused(makeCommand(RemoveMarkerCommand({.markerID = markers[0].id})), CommandError::Code::validationFailed,
                  "Marker not found: " + markers[0].id.string());
}

TEST_F(EditingCommandTest, MarkerColoursMatchTheSevenNamesExactly) {
    using Color = TimelineKit::TimelineMarker::Color;
    // The names are matched with their case: "green" is green, but "Green" matches nothing and
    // falls back to blue. An unknown name such as "magenta" is not refused either; it becomes blue
    // as well.
    const std::vector<std::pair<std::string, Color>> cases = {
        {"red", Color::red},      {"orange", Color::orange}, {"yellow", Color::yellow}, {"green", Color::green},
        {"blue", Color::blue},    {"purple", Color::purple}, {"pink", Color::pink},     {"Green", Color::blue},
        {"magenta", Color::blue}, {"", Color::blue},
    };
    for (const auto& [text, color] : cases) {
        dispatch(makeCommand(AddMarkerCommand({.name = text, .atTime = sec(1), .color = text})));
        // The markers all lie at 1 s and pile up over the loop. Reading the last one relies on the
        // list keeping markers of equal time in the order they were added.
        const auto& marker = timeline().markerManager().markers().back();
        EXPECT_EQ(marker.color, color) << text;
        // The command gives a name, a time and a colour. The remaining fields must be at their
        // defaults: a standard marker without notes, duration or a clip it belongs to.
        EXPECT_EQ(marker.markerType, TimelineKit::MarkerType::standard);
        EXPECT_EQ(marker.notes, "");
        EXPECT_FALSE(marker.duration);
        EXPECT_FALSE(marker.clipID);
    }
}

}  // namespace
