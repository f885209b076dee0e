// The compound-clip, multicam and subtitle commands through the dispatcher of a headless engine.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>

#include "CommandBus/CommandDispatcher.h"
#include "CommandBus/CommandError.h"
#include "CoreMediaPlus/Enumerations.h"
#include "EngineFixture.h"
#include "OrvantaAPI/Commands/CompoundMulticamSubtitleCommands.h"
#include "OrvantaAPI/Facades/CompoundClipAPI.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "Platform/Core/RunLoopTasks.h"
#include "TimelineKit/TimelineModel.h"

namespace {

using namespace std::chrono_literals;
using CommandBus::AnyCommand;
using CommandBus::CommandError;
using CoreMediaPlus::Rational;
using CoreMediaPlus::TrackType;
using OrvantaAPI::AddSubtitleCueCommand;
using OrvantaAPI::AddSubtitleCueFields;
using OrvantaAPI::AddSubtitleTrackCommand;
using OrvantaAPI::CreateCompoundClipCommand;
using OrvantaAPI::CreateMulticamClipCommand;
using OrvantaAPI::CreateMulticamClipFields;
using OrvantaAPI::FlattenCompoundClipCommand;
using OrvantaAPI::RemoveSubtitleCueCommand;
using OrvantaAPI::RemoveSubtitleTrackCommand;
using OrvantaAPI::SwitchAngleCommand;
using OrvantaAPI::UpdateSubtitleCueCommand;
using OrvantaAPI::UpdateSubtitleCueFields;
using Platform::Core::Uuid;
using TimelineKit::SubtitleAlignment;
using TimelineKit::SubtitlePosition;

// Sends each command to the dispatcher, then reads the outcome back from the timeline and from two
// separate undo histories. Adding a subtitle track or cue leaves an entry with an inverse command
// on the dispatcher. Compound, multicam and removal commands are recorded in the timeline's own
// undo manager instead, and a cue update adds a step to neither. SetUp gives every test two video
// tracks; the helpers add clips, tracks and cues to them, and expectFailure pins the code and
// exact text of a refusal. Refusals are followed by checks that nothing was left behind.
class TimelineExtendedCommandTest : public OrvantaAPITesting::ReadyEngineTest {
protected:
    void SetUp() override {
        // A fatal failure returns only from the function it happens in, so without this wrapper
        // the inserts below would still run on a timeline that was not set up.
        ASSERT_NO_FATAL_FAILURE(ReadyEngineTest::SetUp());
        // The tracks go in at index 0 and then 1; a refusal that names both calls them V1 and V2.
        videoTrack = *timeline().requestTrackInsert(0, TrackType::video);
        otherVideoTrack = *timeline().requestTrackInsert(1, TrackType::video);
    }

    template <class C>
    CommandBus::CommandResult dispatch(C command) {
        // Tests that expect success ignore the returned result and check the timeline;
        // expectFailure is the one that reads it.
        return attempt(CommandBus::makeCommand(std::move(command)));
    }

    /// Runs `action`, whose result must be a failure with that code and message.
    static void expectFailure(const std::function<CommandBus::CommandResult()>& action, CommandError::Code code,
                              const std::string& message) {
        // The action runs exactly once, here, so a caller can compare counts of undo steps before
        // and after.
        const auto result = action();
        // The error may be read only from a failed result, so a success ends this helper. The
        // calling test still goes on to its next statement.
        ASSERT_TRUE(result.isFailure()) << "no error; expected \"" << message << "\"";
        EXPECT_EQ(result.error().code(), code) << result.error().message();
        EXPECT_EQ(result.error().message(), message);
    }

    // Goes straight to the timeline, so a clip made here leaves no entry on the dispatcher and the
    // canUndo checks see the tested commands alone. The source starts at 0 and the fresh random id
    // keeps clips from sharing one.
    Uuid addClip(const Uuid& track, Rational at, Rational length) {
        return *timeline().requestAddClip(Uuid::random(), track, at, Rational(0, 1), length);
    }

    // Searches by id and returns null when no track has it. Tests use the null as a plain
    // existence check, and must know that the track exists before they follow the pointer.
    std::shared_ptr<TimelineKit::SubtitleTrackModel> subtitleTrack(const Uuid& id) {
        for (const auto& track : timeline().subtitleTracks())
            if (track->id() == id) return track;
        return nullptr;
    }

    Uuid addSubtitleTrack(const std::string& name = "Subtitles") {
        // No track id is given, so the command makes one; it has to be read back from the
        // timeline.
        dispatch(AddSubtitleTrackCommand({.name = name}));
        // Relies on a new track being appended last, and on the add having succeeded, since back()
        // of an empty list is undefined.
        return timeline().subtitleTracks().back()->id();
    }

    // A complete, valid cue whose values differ from the fallbacks: "top" and "left" cannot be
    // confused with the bottom and center that unknown texts give. The three text colour
    // components differ too, so a swapped or overwritten one shows. With cueID empty the command
    // picks the id.
    static AddSubtitleCueFields cueFields(const Uuid& track) {
        return {.trackID = track,
                .text = "Hello\nWorld",
                .startTime = Rational(1, 1),
                .endTime = Rational(3, 1),
                .fontName = "DejaVu Sans",
                .fontSize = 30,
                .textColorR = 1,
                .textColorG = 0.5,
                .textColorB = 0.25,
                .textColorA = 1,
                .bgColorR = 0,
                .bgColorG = 0,
                .bgColorB = 0,
                .bgColorA = 0.6,
                .position = "top",
                .alignment = "left",
                .isBold = true,
                .isItalic = false,
                .cueID = std::nullopt};
    }

    // Returns a reference into the track, so a test that needs the old values after a change must
    // copy the cue first.
    const TimelineKit::SubtitleCue& onlyCue(const Uuid& track) {
        const auto& cues = subtitleTrack(track)->cues();
        // An ASSERT cannot be used in a function that returns a value, so a wrong count is
        // reported here and the call goes on to front().
        EXPECT_EQ(cues.size(), 1u);
        return cues.front();
    }

    Uuid videoTrack;
    Uuid otherVideoTrack;
};

// Compound clips

TEST_F(TimelineExtendedCommandTest, CreateCompoundClipRefusesAnEmptySetUnknownClipsAndClipsOnTwoTracks) {
    const Uuid a = addClip(videoTrack, Rational(0, 1), Rational(2, 1));
    const Uuid b = addClip(otherVideoTrack, Rational(0, 1), Rational(2, 1));
    // Counted after the two clips are in place, so that a later difference could come only from
    // the commands under test.
    const auto stepsBefore = timeline().undoManager().undoStack().size();

    expectFailure([&] { return dispatch(CreateCompoundClipCommand({.clipIDs = {}})); },
                  CommandError::Code::validationFailed, "No clips specified for compound clip");
    // The set is ordered, so begin() is the smaller of the two random ids, and that is the one the
    // message must name.
    const std::set<Uuid> unknownClips = {Uuid::random(), Uuid::random()};
    expectFailure([&] { return dispatch(CreateCompoundClipCommand({.clipIDs = unknownClips})); },
                  CommandError::Code::validationFailed, "Clip not found: " + unknownClips.begin()->string());
    // Both clips exist, so validation passes and the refusal comes from execution, with the other
    // error code.
    expectFailure(
        [&] {
            return dispatch(CreateCompoundClipCommand({.clipIDs = {a, b}}));
        },
        CommandError::Code::executionFailed,
        "The clips of a compound clip must lie on one track: they lie on V1 and V2");

    // None of the three refusals may leave a compound, an undo step or a missing clip.
    EXPECT_TRUE(timeline().compoundClips().empty());
    EXPECT_EQ(timeline().undoManager().undoStack().size(), stepsBefore);
    EXPECT_TRUE(timeline().clip(a) && timeline().clip(b));
}

TEST_F(TimelineExtendedCommandTest, CompoundClipIsCreatedAndFlattenedByItsOwnIdWithTheTimelinesUndo) {
    const Uuid a = addClip(videoTrack, Rational(0, 1), Rational(2, 1));
    const Uuid b = addClip(videoTrack, Rational(2, 1), Rational(3, 1));

    // The clips cover 0 to 2 and 2 to 5 on one track. The third id belongs to no clip and is
    // skipped, whereas a set holding nothing but unknown ids is refused.
    dispatch(CreateCompoundClipCommand({.clipIDs = {a, b, Uuid::random()}}));
    ASSERT_EQ(timeline().compoundClips().size(), 1u);
    // The compound is stored under its own id, apart from the clip that stands for it on the
    // track.
    const Uuid compoundID = timeline().compoundClips().begin()->first;
    const auto onTrack = timeline().clipsOnTrack(videoTrack);
    ASSERT_EQ(onTrack.size(), 1u);
    const Uuid placeholder = onTrack.front()->id();
    // The placeholder points at its compound through the source asset id; this is the link between
    // the two ids.
    EXPECT_EQ(onTrack.front()->sourceAssetID(), compoundID);
    // The step belongs to the timeline's history, so the dispatcher must have nothing to undo.
    EXPECT_FALSE(engine->dispatcher().canUndo());
    EXPECT_EQ(timeline().undoManager().undoDescription(), "Create Compound Clip");

    // The placeholder's id is not the compound's id.
    expectFailure([&] { return dispatch(FlattenCompoundClipCommand({.compoundClipID = placeholder})); },
                  CommandError::Code::validationFailed, "Compound clip not found: " + placeholder.string());

    dispatch(FlattenCompoundClipCommand({.compoundClipID = compoundID}));
    // Both original clips are back on the track and the placeholder has gone.
    EXPECT_EQ(timeline().clipsOnTrack(videoTrack).size(), 2u);
    EXPECT_FALSE(timeline().clip(placeholder));
    EXPECT_FALSE(engine->dispatcher().canUndo());
    EXPECT_EQ(timeline().undoManager().undoDescription(), "Flatten Compound Clip");

    // One timeline step covers the whole flattening, so a single undo is enough to bring the
    // placeholder back.
    ASSERT_TRUE(timeline().undoManager().undo());
    EXPECT_TRUE(timeline().clip(placeholder)) << "the timeline's undo brings the placeholder back";
}

// Multicam clips

// Two angles of media the engine has imported (the files need not exist for the command).
CreateMulticamClipFields twoAngles(OrvantaAPI::OrvantaEngine& engine, const Uuid& track) {
    const Uuid wide = Uuid::random(), close = Uuid::random();
    // The command refuses angles whose asset is not registered, so this has to happen before the
    // fields are dispatched.
    engine.registerImportedAssets({{.id = wide, .url = "/nonexistent/wide.mp4", .name = "wide"},
                                   {.id = close, .url = "/nonexistent/close.mp4", .name = "close"}});
    // The angle lists run in parallel: index 1 is "Close", using the asset close from 1/2 to 21/2.
    // Both angles offer a range 10 long, which is more than the clip's duration of 8.
    return {.angleIDs = {Uuid::random(), Uuid::random()},
            .angleNames = {"Wide", "Close"},
            .angleSourceAssetIDs = {wide, close},
            .angleSourceIns = {Rational(0, 1), Rational(1, 2)},
            .angleSourceOuts = {Rational(10, 1), Rational(21, 2)},
            .trackID = track,
            .position = Rational(1, 1),
            .duration = Rational(8, 1)};
}

TEST_F(TimelineExtendedCommandTest, CreateMulticamClipValidatesInOrder) {
    struct Case {
        const char* what;
        std::function<void(CreateMulticamClipFields&)> change;
        std::string message;
    };
    // Made before the table because the expected messages quote these ids and the lambdas capture
    // them by reference.
    const Uuid unknownTrack = Uuid::random();
    const Uuid unknownAsset = Uuid::random();
    // Every case spoils a valid set of fields. The first spoils two at once and expects the angle
    // message, which shows that the angles are checked before the duration.
    const std::vector<Case> cases = {
        {"no angles and zero duration",
         [](auto& f) {
             f.angleIDs.clear();
             f.duration = Rational(0, 1);
         },
         "No angles specified for multicam clip"},
        {"zero duration", [](auto& f) { f.duration = Rational(0, 5); }, "Duration must be positive"},
        {"negative duration", [](auto& f) { f.duration = Rational(-1, 2); }, "Duration must be positive"},
        {"unrepresentable duration", [](auto& f) { f.duration = Rational(1, std::int64_t{1} << 40); },
         "Invalid duration"},
        {"a missing angle name", [](auto& f) { f.angleNames.pop_back(); },
         "Every angle needs a name, a source asset, a source in and a source out"},
        {"a missing source out", [](auto& f) { f.angleSourceOuts = {}; },
         "Every angle needs a name, a source asset, a source in and a source out"},
        {"unknown track", [&](auto& f) { f.trackID = unknownTrack; }, "Track not found: " + unknownTrack.string()},
        {"invalid position", [](auto& f) { f.position = Rational(1, 0); }, "Invalid position"},
        {"negative position", [](auto& f) { f.position = Rational(-1, 1); }, "Position must not be negative"},
        {"an angle of no imported media", [&](auto& f) { f.angleSourceAssetIDs[1] = unknownAsset; },
         "Asset not found: " + unknownAsset.string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Built afresh on each pass, so one case's damage cannot reach the next and mask its
        // message.
        auto fields = twoAngles(*engine, videoTrack);
        c.change(fields);
        expectFailure([&] { return dispatch(CreateMulticamClipCommand(fields)); }, CommandError::Code::validationFailed,
                      c.message);
    }
    // A refused command leaves neither a multicam model nor a clip on the track.
    EXPECT_TRUE(timeline().multicamClips().empty());
    EXPECT_TRUE(timeline().clipsOnTrack(videoTrack).empty());
}

TEST_F(TimelineExtendedCommandTest, MulticamClipTakesAsManyAnglesAsAngleIDsAndSwitchesAngles) {
    auto fields = twoAngles(*engine, videoTrack);
    // Three names now stand against two angle ids. The ids set the number of angles and the spare
    // name is ignored, whereas a name too few is refused.
    fields.angleNames.push_back("Spare");
    dispatch(CreateMulticamClipCommand(fields));
    EXPECT_FALSE(engine->dispatcher().canUndo());
    EXPECT_EQ(timeline().undoManager().undoDescription(), "Create Multicam Clip");

    const auto onTrack = timeline().clipsOnTrack(videoTrack);
    ASSERT_EQ(onTrack.size(), 1u);
    // The multicam model is looked up by the id of the clip on the track, and angle switches name
    // that clip too.
    const Uuid clipID = onTrack.front()->id();
    EXPECT_EQ(onTrack.front()->startTime(), Rational(1, 1));
    // Held for the rest of the test: the later switches show through this same pointer.
    const auto multicam = timeline().multicamModel(clipID);
    ASSERT_TRUE(multicam);
    ASSERT_EQ(multicam->angles().size(), 2u);
    EXPECT_EQ(multicam->angles()[1].name, "Close");
    EXPECT_EQ(multicam->angles()[1].sourceIn, Rational(1, 2));
    EXPECT_EQ(multicam->activeAngleIndex(), 0);

    // A switch with a time is stored in the list of angle switches and leaves the active index at
    // 0. The switch without a time further down does the reverse: it moves the index to 1 and adds
    // nothing to the list.
    dispatch(SwitchAngleCommand({.clipID = clipID, .angleIndex = 1, .atTime = Rational(3, 1)}));
    EXPECT_EQ(multicam->activeAngleIndex(), 0) << "a timed switch leaves the angle before it alone";
    ASSERT_EQ(multicam->angleSwitches().size(), 1u);
    EXPECT_EQ(multicam->angleSwitches()[0].time, Rational(3, 1));

    dispatch(SwitchAngleCommand({.clipID = clipID, .angleIndex = 1, .atTime = std::nullopt}));
    EXPECT_EQ(multicam->activeAngleIndex(), 1);
    EXPECT_FALSE(engine->dispatcher().canUndo());
    EXPECT_EQ(timeline().undoManager().undoDescription(), "Switch Angle");

    // With two angles the valid indexes are 0 and 1, so 2 is the first one past the end and -1 the
    // first one below.
    expectFailure(
        [&] { return dispatch(SwitchAngleCommand({.clipID = clipID, .angleIndex = 2, .atTime = std::nullopt})); },
        CommandError::Code::executionFailed, "The multicam clip has no angle 2 (it has 2)");
    expectFailure(
        [&] { return dispatch(SwitchAngleCommand({.clipID = clipID, .angleIndex = -1, .atTime = std::nullopt})); },
        CommandError::Code::executionFailed, "The multicam clip has no angle -1 (it has 2)");
    // This clip exists but has no angles, so it fails in execution; the unknown id after it
    // already fails in validation.
    const Uuid ordinary = addClip(otherVideoTrack, Rational(0, 1), Rational(1, 1));
    expectFailure(
        [&] { return dispatch(SwitchAngleCommand({.clipID = ordinary, .angleIndex = 0, .atTime = std::nullopt})); },
        CommandError::Code::executionFailed, "The clip is not a multicam clip: " + ordinary.string());
    const Uuid unknown = Uuid::random();
    expectFailure(
        [&] { return dispatch(SwitchAngleCommand({.clipID = unknown, .angleIndex = 0, .atTime = std::nullopt})); },
        CommandError::Code::validationFailed, "Clip not found: " + unknown.string());
    expectFailure(
        [&] {
            return dispatch(
                SwitchAngleCommand({.clipID = clipID, .angleIndex = 0, .atTime = Rational(1, std::int64_t{1} << 33)}));
        },
        CommandError::Code::validationFailed, "Invalid switch time");
    // The five refused switches changed neither the stored switch nor the active angle.
    EXPECT_EQ(multicam->angleSwitches().size(), 1u);
    EXPECT_EQ(multicam->activeAngleIndex(), 1);
}

// Subtitle tracks

TEST_F(TimelineExtendedCommandTest, AddSubtitleTrackReturnsTheRemovalOfExactlyThatTrack) {
    const Uuid first = addSubtitleTrack("First");
    // An empty name is accepted and kept as it is, not replaced by a default.
    dispatch(AddSubtitleTrackCommand({.name = ""}));
    ASSERT_EQ(timeline().subtitleTracks().size(), 2u);
    const auto added = timeline().subtitleTracks().back();
    EXPECT_EQ(added->name(), "");

    // The newest entry is last, so back() belongs to the unnamed track.
    const auto entries = engine->dispatcher().undoEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.back().description, "Add Subtitle Track");
    // The entry holds its inverse as a general command, so the cast also proves which kind it is;
    // null means another command was stored.
    const auto* inverse = dynamic_cast<const RemoveSubtitleTrackCommand*>(entries.back().inverse.get());
    ASSERT_TRUE(inverse);
    // The command carried no id, so the inverse must have taken the one made during execution.
    EXPECT_EQ((*inverse)->trackID, added->id());

    ASSERT_TRUE(undo());
    ASSERT_EQ(timeline().subtitleTracks().size(), 1u);
    // Undo removes by id and leaves the earlier track in place.
    EXPECT_EQ(timeline().subtitleTracks().front()->id(), first);
}

TEST_F(TimelineExtendedCommandTest, UndoingAnAddedTrackTakesItsCuesAndARedoWithoutAnIdMakesANewTrack) {
    const Uuid track = addSubtitleTrack();
    // The same fields are sent twice. As they carry no cue id, each cue gets its own, and two cues
    // at the same time are accepted.
    dispatch(AddSubtitleCueCommand(cueFields(track)));
    dispatch(AddSubtitleCueCommand(cueFields(track)));
    ASSERT_EQ(subtitleTrack(track)->cues().size(), 2u);

    // Undo runs newest first: the second cue, the first cue, then the track.
    ASSERT_TRUE(undo());
    ASSERT_TRUE(undo());
    ASSERT_TRUE(undo());
    EXPECT_TRUE(timeline().subtitleTracks().empty());

    // Redo runs the recorded track command again. The record has no id, so the track comes back
    // empty under a new one.
    ASSERT_TRUE(redo());
    ASSERT_EQ(timeline().subtitleTracks().size(), 1u);
    const Uuid redone = timeline().subtitleTracks().front()->id();
    EXPECT_NE(redone, track) << "a record without an id adds under a new one";
    EXPECT_TRUE(timeline().subtitleTracks().front()->cues().empty());
    const auto* inverse =
        dynamic_cast<const RemoveSubtitleTrackCommand*>(engine->dispatcher().undoEntries().back().inverse.get());
    ASSERT_TRUE(inverse);
    // The inverse must follow the new id; one that still named the old track would find nothing to
    // remove.
    EXPECT_EQ((*inverse)->trackID, redone);
}

TEST_F(TimelineExtendedCommandTest, UndoThenRedoKeepsTheIdsOfTracksAndCuesAddedUnderAnId) {
    const Uuid trackID = Uuid::random();
    const Uuid cueID = Uuid::random();
    // The caller supplies the id here, so the recorded command can make the same track again.
    dispatch(AddSubtitleTrackCommand({.name = "Subtitles", .trackID = trackID}));
    auto fields = cueFields(trackID);
    fields.cueID = cueID;
    dispatch(AddSubtitleCueCommand(fields));
    ASSERT_EQ(onlyCue(trackID).id, cueID);

    // The cue goes first and the track second; the redos below run the other way round, because
    // the cue needs its track to exist.
    ASSERT_TRUE(undo());
    ASSERT_TRUE(undo());
    EXPECT_TRUE(timeline().subtitleTracks().empty());
    ASSERT_TRUE(redo());
    ASSERT_TRUE(redo());
    ASSERT_TRUE(subtitleTrack(trackID));
    EXPECT_EQ(onlyCue(trackID).id, cueID);
    EXPECT_EQ(onlyCue(trackID).text, "Hello\nWorld");

    // The inverses kept for the redone steps still name the same track and cue.
    const auto entries = engine->dispatcher().undoEntries();
    // Redone steps return to the undo list in their first order: the track at 0 and the cue at 1.
    ASSERT_EQ(entries.size(), 2u);
    const auto* removeCue = dynamic_cast<const RemoveSubtitleCueCommand*>(entries[1].inverse.get());
    ASSERT_TRUE(removeCue);
    EXPECT_EQ((*removeCue)->trackID, trackID);
    EXPECT_EQ((*removeCue)->cueID, cueID);
    // Runs the inverse checked above: the cue goes and its track stays.
    ASSERT_TRUE(undo());
    EXPECT_TRUE(subtitleTrack(trackID)->cues().empty());
}

TEST_F(TimelineExtendedCommandTest, AnAdditionUnderAnIdInUseIsRefused) {
    const Uuid track = addSubtitleTrack();
    auto fields = cueFields(track);
    fields.cueID = Uuid::random();
    dispatch(AddSubtitleCueCommand(fields));
    // The depth is 2 here, one entry for the track and one for the cue.
    const auto undoDepth = engine->dispatcher().undoEntries().size();

    expectFailure([&] { return dispatch(AddSubtitleTrackCommand({.name = "Again", .trackID = track})); },
                  CommandError::Code::validationFailed, "Track already exists: " + track.string());
    // A video track's id is refused as well, so subtitle tracks and video tracks share one set of
    // ids.
    expectFailure([&] { return dispatch(AddSubtitleTrackCommand({.name = "Again", .trackID = videoTrack})); },
                  CommandError::Code::validationFailed, "Track already exists: " + videoTrack.string());
    const Uuid other = addSubtitleTrack("Other");
    // The cue id is in use on the first track, not on this one: a cue id must be unique across
    // subtitle tracks.
    fields.trackID = other;
    expectFailure([&] { return dispatch(AddSubtitleCueCommand(fields)); }, CommandError::Code::validationFailed,
                  "Subtitle cue already exists: " + fields.cueID->string());

    EXPECT_EQ(timeline().subtitleTracks().size(), 2u);
    EXPECT_TRUE(subtitleTrack(other)->cues().empty());
    // The one extra entry is the track "Other"; the three refused additions recorded nothing.
    EXPECT_EQ(engine->dispatcher().undoEntries().size(), undoDepth + 1);
}

TEST_F(TimelineExtendedCommandTest, RemovalsLeaveTheDispatcherAloneAndTheTimelinesUndoRestoresTheOriginalIds) {
    const Uuid track = addSubtitleTrack();
    dispatch(AddSubtitleCueCommand(cueFields(track)));
    const Uuid cueID = onlyCue(track).id;
    const auto undoDepth = engine->dispatcher().undoEntries().size();

    // The removal becomes a step of the timeline's history, which can restore the cue under its
    // old id.
    dispatch(RemoveSubtitleCueCommand({.trackID = track, .cueID = cueID}));
    EXPECT_TRUE(subtitleTrack(track)->cues().empty());
    EXPECT_EQ(timeline().undoManager().undoDescription(), "Remove Subtitle");
    // The cue is already gone, so removing it again is refused and adds no step that the undo
    // below would have to pass.
    expectFailure([&] { return dispatch(RemoveSubtitleCueCommand({.trackID = track, .cueID = cueID})); },
                  CommandError::Code::validationFailed, "Subtitle not found: " + cueID.string());
    ASSERT_TRUE(timeline().undoManager().undo());
    EXPECT_EQ(onlyCue(track).id, cueID);

    dispatch(RemoveSubtitleTrackCommand({.trackID = track}));
    EXPECT_TRUE(timeline().subtitleTracks().empty());
    EXPECT_EQ(timeline().undoManager().undoDescription(), "Remove Subtitle Track");
    // Still the depth from before both removals.
    EXPECT_EQ(engine->dispatcher().undoEntries().size(), undoDepth);
    ASSERT_TRUE(timeline().undoManager().undo());
    ASSERT_TRUE(subtitleTrack(track));
    // The restored track brings its cue with it, again under the original id.
    EXPECT_EQ(onlyCue(track).id, cueID);
}

TEST_F(TimelineExtendedCommandTest, CommandsNamingNoSubtitleTrackAreRefusedAndChangeNothing) {
    const Uuid track = addSubtitleTrack();
    const Uuid unknown = Uuid::random();
    const std::string message = "Subtitle track not found: " + unknown.string();
    const auto code = CommandError::Code::validationFailed;
    expectFailure([&] { return dispatch(AddSubtitleCueCommand(cueFields(unknown))); }, code, message);
    expectFailure([&] { return dispatch(RemoveSubtitleTrackCommand({.trackID = unknown})); }, code, message);
    // The cue id is unknown too, yet the message names the track, so the track is looked up first.
    expectFailure([&] { return dispatch(RemoveSubtitleCueCommand({.trackID = unknown, .cueID = Uuid::random()})); },
                  code, message);
    expectFailure([&] { return dispatch(UpdateSubtitleCueCommand({.trackID = unknown, .cueID = Uuid::random()})); },
                  code, message);

    auto badTime = cueFields(track);
    // The denominator 2^32 is one more than the largest unsigned 32-bit value.
    badTime.endTime = Rational(1, std::int64_t{1} << 32);
    expectFailure([&] { return dispatch(AddSubtitleCueCommand(badTime)); }, code, "Invalid end time");
    EXPECT_TRUE(subtitleTrack(track)->cues().empty());
    EXPECT_EQ(timeline().subtitleTracks().size(), 1u);
}

// Subtitle cues

TEST_F(TimelineExtendedCommandTest, AddCueBuildsItsStyleFromTheFlatFields) {
    const Uuid track = addSubtitleTrack();
    struct Case {
        const char* what;
        std::function<void(AddSubtitleCueFields&)> change;
        SubtitlePosition position;
        SubtitleAlignment alignment;
        bool hasBackground;
    };
    // "Top" differs from a known position only in its capital, so matching is case-sensitive.
    // Unknown texts fall back to bottom and center and are not an error. A background needs all
    // four components: with blue missing, the other three are dropped.
    const std::vector<Case> cases = {
        {"named placement", [](auto&) {}, SubtitlePosition::top, SubtitleAlignment::left, true},
        {"unknown texts",
         [](auto& f) {
             f.position = "Top";
             f.alignment = "middle";
         },
         SubtitlePosition::bottom, SubtitleAlignment::center, true},
        {"three background components", [](auto& f) { f.bgColorB.reset(); }, SubtitlePosition::top,
         SubtitleAlignment::left, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto fields = cueFields(track);
        c.change(fields);
        dispatch(AddSubtitleCueCommand(fields));
        // The cue just added is expected last, although the cues of all cases share one start
        // time.
        const auto& cue = subtitleTrack(track)->cues().back();
        EXPECT_EQ(cue.style.position, c.position);
        EXPECT_EQ(cue.style.alignment, c.alignment);
        EXPECT_EQ(cue.style.backgroundColor.has_value(), c.hasBackground);
        EXPECT_EQ(cue.style.fontName, "DejaVu Sans");
        EXPECT_EQ(cue.style.fontSize, 30);
        EXPECT_EQ(cue.style.textColor.g, 0.5);
        EXPECT_TRUE(cue.style.isBold);
        EXPECT_FALSE(cue.style.isItalic);
        EXPECT_EQ(cue.startTime, Rational(1, 1));
        EXPECT_EQ(cue.endTime, Rational(3, 1));

        // Kept in a local because the inverse pointer below points into it.
        const auto entries = engine->dispatcher().undoEntries();
        EXPECT_EQ(entries.back().description, "Add Subtitle");
        const auto* inverse = dynamic_cast<const RemoveSubtitleCueCommand*>(entries.back().inverse.get());
        ASSERT_TRUE(inverse);
        EXPECT_EQ((*inverse)->trackID, track);
        EXPECT_EQ((*inverse)->cueID, cue.id);
    }
    EXPECT_EQ(subtitleTrack(track)->cues()[0].style.backgroundColor->a, 0.6);
}

TEST_F(TimelineExtendedCommandTest, UpdateChangesOnlyWhatItCarries) {
    const Uuid track = addSubtitleTrack();
    dispatch(AddSubtitleCueCommand(cueFields(track)));
    const Uuid cueID = onlyCue(track).id;
    // A copy, not a reference, so that it keeps the values from before the updates.
    const auto before = onlyCue(track);
    const auto undoDepth = engine->dispatcher().undoEntries().size();
    const auto timelineSteps = timeline().undoManager().undoStack().size();

    // Fields left out of the command are unset, and an unset field keeps the cue's present value.
    dispatch(UpdateSubtitleCueCommand({.trackID = track, .cueID = cueID, .text = "Changed"}));
    EXPECT_EQ(onlyCue(track).text, "Changed");
    EXPECT_EQ(onlyCue(track).style.fontName, before.style.fontName);
    EXPECT_EQ(onlyCue(track).style.position, before.style.position);

    // Colour components merge one by one: from 1, 0.5, 0.25 only green changes, to 0.75.
    dispatch(UpdateSubtitleCueCommand({.trackID = track, .cueID = cueID, .textColorG = 0.75}));
    EXPECT_EQ(onlyCue(track).style.textColor.r, 1);
    EXPECT_EQ(onlyCue(track).style.textColor.g, 0.75);
    EXPECT_EQ(onlyCue(track).style.textColor.b, 0.25);

    // Three background components are not a background; all four are.
    dispatch(UpdateSubtitleCueCommand({.trackID = track, .cueID = cueID, .bgColorR = 1, .bgColorG = 1, .bgColorB = 1}));
    // Red was sent as 1 but stays at the 0 the cue was created with, since alpha was missing.
    EXPECT_EQ(onlyCue(track).style.backgroundColor->r, 0);
    dispatch(UpdateSubtitleCueCommand(
        {.trackID = track, .cueID = cueID, .bgColorR = 1, .bgColorG = 0, .bgColorB = 1, .bgColorA = 0.5}));
    EXPECT_EQ(onlyCue(track).style.backgroundColor->r, 1);
    EXPECT_EQ(onlyCue(track).style.backgroundColor->a, 0.5);
    EXPECT_EQ(onlyCue(track).style.textColor.g, 0.75);

    // An unknown placement is ignored while the rest of the update goes through.
    dispatch(UpdateSubtitleCueCommand({.trackID = track,
                                       .cueID = cueID,
                                       .endTime = Rational(5, 2),
                                       .fontSize = 12,
                                       .positionValue = "middle",
                                       .alignmentValue = "right",
                                       .isItalic = true}));
    const auto& after = onlyCue(track);
    // An unknown position keeps the current one here, whereas adding a cue with one falls back to
    // bottom.
    EXPECT_EQ(after.style.position, SubtitlePosition::top);
    EXPECT_EQ(after.style.alignment, SubtitleAlignment::right);
    EXPECT_EQ(after.style.fontSize, 12);
    EXPECT_TRUE(after.style.isItalic);
    EXPECT_TRUE(after.style.isBold);
    EXPECT_EQ(after.startTime, Rational(1, 1));
    EXPECT_EQ(after.endTime, Rational(5, 2));
    EXPECT_EQ(after.text, "Changed");

    // Six counts would show here if updates were recorded; neither history has grown, so an update
    // cannot be undone from either.
    EXPECT_EQ(engine->dispatcher().undoEntries().size(), undoDepth);
    EXPECT_EQ(timeline().undoManager().undoStack().size(), timelineSteps);

    const Uuid unknownCue = Uuid::random();
    expectFailure(
        [&] { return dispatch(UpdateSubtitleCueCommand({.trackID = track, .cueID = unknownCue, .text = "x"})); },
        CommandError::Code::validationFailed, "Subtitle cue not found: " + unknownCue.string());
    expectFailure(
        [&] {
            return dispatch(UpdateSubtitleCueCommand({.trackID = track, .cueID = cueID, .startTime = Rational(1, 0)}));
        },
        CommandError::Code::validationFailed, "Invalid start time");
    // The refused update, whose start time had a zero denominator, left the old start time alone.
    EXPECT_EQ(onlyCue(track).startTime, Rational(1, 1));
}

}  // namespace
