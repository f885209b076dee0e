// The editing facade: the command each operation dispatches (caught by a middleware that records and
// refuses it, so nothing runs), the marker queries and the direct marker write, and the user's one undo
// history across the timeline road, the command road and both.
#include "CommandBus/CommandDispatcher.h"
#include "OrvantaAPI/Facades/EditingAPI.h"

#include "CommandBus/CommandError.h"
#include "CommandBus/CommandMiddleware.h"
#include "OrvantaAPI/Commands/EffectCommands.h"
#include "OrvantaAPI/Facades/EffectsAPI.h"
#include "OrvantaAPI/Facades/UndoCoordinator.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/Stores/EffectStackStore.h"
#include "Platform/Core/RunLoopTasks.h"
#include "EngineFixture.h"
#include "RefusingRecorder.h"
#include "TimelineKit/TimelineModel.h"
#include "Support/EngineReady.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using OrvantaAPITesting::RefusingRecorder;

using CoreMediaPlus::Rational;
using CoreMediaPlus::TrackType;
using CoreMediaPlus::TrimEdge;
using nlohmann::json;
using OrvantaAPI::EditingAPI;
using Platform::Core::Uuid;

// The form in which the cases below expect a command to write a time: a two-element array, so
// time(5, 2) is [5, 2]. Arrays compare element by element, so a fraction has to be written here
// with the same numerator and denominator the command writes; an equal value such as 10/4 would
// not match.
json time(std::int64_t numerator, std::int64_t denominator) { return json::array({numerator, denominator}); }

// Shortens the way from a test to the facade and runs its coroutines to the end. The engine and
// the loop come from the base fixture, and googletest builds a new fixture object for each test,
// so no test sees another's ids.
class EditingAPITest : public OrvantaAPITesting::EngineTest {
protected:
    EditingAPI& editing() { return engine->editing(); }
    // Drives the loop until the task has finished, so a test can stay synchronous and read the
    // result on its next line.
    CommandBus::CommandResult run(Platform::Core::Task<CommandBus::CommandResult> task) {
        return Platform::Core::runUntilComplete(loop, std::move(task));
    }
    // ASSERT_TRUE returns without a value, so this helper has to be void. A failure ends the
    // helper but not the calling test. Tests whose commands must really run call it before their
    // first dispatch; those that expect a refusal or a missing handler do not.
    void waitForHandlers() { ASSERT_TRUE(TestSupport::waitForHandlers(loop, *engine)); }

    // Random ids that name nothing in the engine by themselves. The dispatch cases only pass them
    // through, so they need no real asset, track or clip behind them.
    const Uuid asset = Uuid::random();
    const Uuid track = Uuid::random();
    const Uuid clipA = Uuid::random();
    const Uuid clipB = Uuid::random();
};

// One row of the dispatch table: a call on the facade and what the single command it produces must
// look like. Both "lift" and "deleteClip" expect the same identifier, so the operation name is
// needed to tell the rows apart in a failure.
struct DispatchCase {
    std::string operation;
    std::function<Platform::Core::Task<CommandBus::CommandResult>(EditingAPI&)> call;
    std::string identifier;
    json fields;               // every field but a fresh id
    std::string freshIDField;  // a field that must hold a new id, or empty
};

// Each row's call goes through the real dispatcher, where the recorder keeps the command and
// refuses it. The test then compares the command's identifier and JSON with the row, so it checks
// the facade's translation without changing a timeline.
TEST_F(EditingAPITest, EveryOperationDispatchesItsCommandWithTheArgumentsUnchanged) {
    // Local copies let the [=] lambdas capture the ids by value instead of reaching them through
    // `this`. The capital letters are the same ids as strings, the form the JSON holds.
    const auto a = asset, t = track, c = clipA, d = clipB;
    const auto A = a.string(), T = t.string(), C = c.string(), D = d.string();
    // In the fields, a braced list whose elements are all pairs starting with a string becomes a
    // JSON object, which is why even a single field takes double braces.
    const std::vector<DispatchCase> cases = {
        {"addClip",
         [=](EditingAPI& e) {
             // The three times all differ, so passing the position where a source time belongs, or
             // swapping in and out, would show in the comparison.
             return e.addClip(a, t, {5, 2}, {1, 3}, {7, 1});
         },
         "editing.addClip",
         {{"sourceAssetID", A},
          {"trackID", T},
          {"position", time(5, 2)},
          {"sourceIn", time(1, 3)},
          {"sourceOut", time(7, 1)}},
         ""},
        {"moveClip",
         [=](EditingAPI& e) {
             return e.moveClip(c, t, {9, 4});
         },
         "editing.moveClip",
         {{"clipID", C}, {"toTrackID", T}, {"position", time(9, 4)}},
         ""},
        {"trimClip",
         [=](EditingAPI& e) {
             return e.trimClip(c, TrimEdge::leading, {1, 2});
         },
         "editing.trimClip",
         {{"clipID", C}, {"edge", "leading"}, {"toTime", time(1, 2)}},
         ""},
        {"splitClip",
         [=](EditingAPI& e) {
             return e.splitClip(c, {3, 1});
         },
         "editing.splitClip",
         {{"clipID", C}, {"atTime", time(3, 1)}},
         ""},
        {"deleteClip", [=](EditingAPI& e) { return e.deleteClip(c); }, "editing.deleteClip", {{"clipID", C}}, ""},
        {"lift", [=](EditingAPI& e) { return e.lift(c); }, "editing.deleteClip", {{"clipID", C}}, ""},
        {"addTrack",
         [=](EditingAPI& e) { return e.addTrack(TrackType::audio, -1); },
         "editing.addTrack",
         {{"trackType", "audio"}, {"atIndex", -1}},
         "trackID"},
        {"removeTrack", [=](EditingAPI& e) { return e.removeTrack(t); }, "editing.removeTrack", {{"trackID", T}}, ""},
        {"insertEdit",
         [=](EditingAPI& e) {
             return e.insertEdit(a, t, {1, 1}, {0, 1}, {2, 1});
         },
         "editing.insertEdit",
         {{"sourceAssetID", A},
          {"trackID", T},
          {"atTime", time(1, 1)},
          {"sourceIn", time(0, 1)},
          {"sourceOut", time(2, 1)}},
         ""},
        {"overwriteEdit",
         [=](EditingAPI& e) {
             // The arguments are those of insertEdit and the fields are equal too, so the
             // identifier alone separates the two edits.
             return e.overwriteEdit(a, t, {1, 1}, {0, 1}, {2, 1});
         },
         "editing.overwriteEdit",
         {{"sourceAssetID", A},
          {"trackID", T},
          {"atTime", time(1, 1)},
          {"sourceIn", time(0, 1)},
          {"sourceOut", time(2, 1)}},
         ""},
        {"rippleDelete", [=](EditingAPI& e) { return e.rippleDelete(c); }, "editing.rippleDelete", {{"clipID", C}}, ""},
        {"rippleTrim",
         [=](EditingAPI& e) {
             return e.rippleTrim(c, TrimEdge::trailing, {8, 1});
         },
         "editing.rippleTrim",
         {{"clipID", C}, {"edge", "trailing"}, {"toTime", time(8, 1)}},
         ""},
        {"rollTrim",
         [=](EditingAPI& e) {
             // Two different clip ids, so exchanging the left and the right one would fail the
             // row.
             return e.rollTrim(c, d, {6, 1});
         },
         "editing.rollTrim",
         {{"leftClipID", C}, {"rightClipID", D}, {"toTime", time(6, 1)}},
         ""},
        {"slip",
         [=](EditingAPI& e) {
             // An offset may be negative; the sign is expected in the numerator, as [-1, 2].
             return e.slip(c, {-1, 2});
         },
         "editing.slip",
         {{"clipID", C}, {"offset", time(-1, 2)}},
         ""},
        {"slide with neighbours",
         [=](EditingAPI& e) {
             // The asset's id stands in as the right neighbour: the row only needs a third
             // distinct id, and the command is refused before anything could look it up.
             return e.slide(c, {1, 4}, d, a);
         },
         "editing.slide",
         {{"clipID", C}, {"offset", time(1, 4)}, {"leftNeighborID", D}, {"rightNeighborID", A}},
         ""},
        {"slide alone",
         [=](EditingAPI& e) {
             // Without neighbours the two keys must be absent altogether. A key holding null would
             // make the objects unequal.
             return e.slide(c, {1, 4}, std::nullopt, std::nullopt);
         },
         "editing.slide",
         {{"clipID", C}, {"offset", time(1, 4)}},
         ""},
        {"bladeAll",
         [=](EditingAPI& e) {
             return e.bladeAll({7, 3});
         },
         "editing.bladeAll",
         {{"atTime", time(7, 3)}},
         ""},
        {"setSpeed",
         [=](EditingAPI& e) { return e.setSpeed(c, 1.5); },
         "editing.speedChange",
         {{"clipID", C}, {"newSpeed", 1.5}},
         ""},
        {"appendAtEnd",
         [=](EditingAPI& e) {
             return e.appendAtEnd(a, t, {0, 1}, {4, 1});
         },
         "editing.appendAtEnd",
         {{"sourceAssetID", A}, {"trackID", T}, {"sourceIn", time(0, 1)}, {"sourceOut", time(4, 1)}},
         ""},
        {"placeOnTop",
         [=](EditingAPI& e) {
             // The call takes no track, and the expected JSON holds no track id either, neither a
             // given one nor a fresh one.
             return e.placeOnTop(a, {2, 1}, {0, 1}, {4, 1});
         },
         "editing.placeOnTop",
         {{"sourceAssetID", A}, {"position", time(2, 1)}, {"sourceIn", time(0, 1)}, {"sourceOut", time(4, 1)}},
         ""},
        {"rippleOverwrite",
         [=](EditingAPI& e) {
             return e.rippleOverwrite(a, t, {1, 1}, {0, 1}, {3, 1});
         },
         "editing.rippleOverwrite",
         {{"sourceAssetID", A},
          {"trackID", T},
          {"atTime", time(1, 1)},
          {"sourceIn", time(0, 1)},
          {"sourceOut", time(3, 1)}},
         ""},
        {"fitToFill",
         [=](EditingAPI& e) {
             // The fill duration is passed on as its own field beside the source range; no speed
             // is expected in the command, although 3 seconds of source are to fill 6.
             return e.fitToFill(a, t, {1, 1}, {0, 1}, {3, 1}, {6, 1});
         },
         "editing.fitToFill",
         {{"sourceAssetID", A},
          {"trackID", T},
          {"atTime", time(1, 1)},
          {"sourceIn", time(0, 1)},
          {"sourceOut", time(3, 1)},
          {"fillDuration", time(6, 1)}},
         ""},
        {"replaceEdit",
         [=](EditingAPI& e) {
             // The source playhead comes before the timeline playhead. Both are plain times, so
             // only their different values, 1/2 and 5, would reveal a swap.
             return e.replaceEdit(a, t, {1, 2}, {5, 1});
         },
         "editing.replaceEdit",
         {{"sourceAssetID", A},
          {"trackID", T},
          {"sourcePlayheadTime", time(1, 2)},
          {"timelinePlayheadTime", time(5, 1)}},
         ""},
        {"addMarker",
         [=](EditingAPI& e) {
             return e.addMarker("Cue", {12, 1}, "teal");
         },
         "editing.addMarker",
         {{"name", "Cue"}, {"atTime", time(12, 1)}, {"color", "teal"}},
         "markerID"},
        {"removeMarker",
         [=](EditingAPI& e) { return e.removeMarker(c); },
         "editing.removeMarker",
         {{"markerID", C}},
         ""},
    };

    // Shared between the dispatcher and the test, which reads the recorded commands after each
    // call.
    auto recorder = std::make_shared<RefusingRecorder>();
    engine->dispatcher().addMiddleware(recorder);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.operation);
        // Without this, the count of one and front() below would refer to the commands of earlier
        // rows.
        recorder->seen.clear();
        const auto result = run(row.call(editing()));
        ASSERT_TRUE(result.isFailure());
        // The message shows that the middleware stopped the command. The handlers are not awaited
        // here, so a bare failure could also mean that none was registered.
        EXPECT_EQ(result.error().message(), "Aborted by middleware");
        ASSERT_EQ(recorder->seen.size(), 1u);
        const auto& command = recorder->seen.front();
        EXPECT_EQ(command->typeIdentifier(), row.identifier);
        EXPECT_TRUE(command->isMutating());
        json written = command->toJson();
        // A fresh id cannot be known in advance, so it is checked for being a valid id other than
        // the asset's and then taken out, leaving only predictable fields to compare.
        if (!row.freshIDField.empty()) {
            ASSERT_TRUE(written.contains(row.freshIDField));
            const auto id = Uuid::parse(written[row.freshIDField].get<std::string>());
            ASSERT_TRUE(id.has_value());
            EXPECT_NE(*id, a);
            written.erase(row.freshIDField);
        }
        // Comparing whole objects catches an extra field as well as a missing or altered one.
        EXPECT_EQ(written, row.fields);
    }
}

// Both calls have identical arguments and the recorder is not cleared between them, so the marker
// id is what must tell the two commands apart.
TEST_F(EditingAPITest, EachAddGetsAFreshID) {
    auto recorder = std::make_shared<RefusingRecorder>();
    engine->dispatcher().addMiddleware(recorder);
    run(editing().addMarker("One", {1, 1}, "red"));
    run(editing().addMarker("One", {1, 1}, "red"));
    ASSERT_EQ(recorder->seen.size(), 2u);
    EXPECT_NE(recorder->seen[0]->toJson()["markerID"], recorder->seen[1]->toJson()["markerID"]);
}

TEST_F(EditingAPITest, ADispatchBeforeTheHandlersAreRegisteredFailsWithTheMissingHandlerError) {
    // The precondition of the test: with the handlers already registered, the split would fail for
    // another reason, as no such clip exists.
    ASSERT_FALSE(engine->handlersRegistered());
    {
        const auto refused = run(editing().splitClip(clipA, {1, 1}));
        ASSERT_TRUE(refused.isFailure()) << "no error";
        const auto& error = refused.error();
        EXPECT_EQ(error.message(), "No handler registered for command type: editing.splitClip");
    }
}

// The marker is made on the timeline directly and changed through the facade, which writes it
// without a command, so no handlers are awaited.
TEST_F(EditingAPITest, UpdateMarkerReplacesTheGivenFieldsAndKeepsAnUnknownColour) {
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const Uuid marker = timeline.requestAddMarker("Start", {2, 1}, TimelineKit::MarkerType::standard,
                                                  TimelineKit::TimelineMarker::Color::blue, "", std::nullopt);
    // Taken after the marker was added, so the step of adding it, if any, is part of the baseline.
    const auto undoSteps = timeline.undoManager().undoStack().size();

    // "mauve" names no marker colour: blue stays, while the name and the notes of the same call
    // are still replaced.
    editing().updateMarker(marker, "Intro", std::string("mauve"), std::string("opening shot"));
    auto stored = editing().markers().front();
    EXPECT_EQ(stored.name, "Intro");
    EXPECT_EQ(stored.color, TimelineKit::TimelineMarker::Color::blue);
    EXPECT_EQ(stored.notes, "opening shot");

    // An empty optional leaves its field alone, so the name given by the previous call survives a
    // change of colour.
    editing().updateMarker(marker, std::nullopt, std::string("green"), std::nullopt);
    stored = editing().markers().front();
    EXPECT_EQ(stored.name, "Intro");
    EXPECT_EQ(stored.color, TimelineKit::TimelineMarker::Color::green);

    // An id that no marker has changes nothing and raises no error.
    editing().updateMarker(Uuid::random(), "Nobody", std::string("red"), std::nullopt);
    EXPECT_EQ(editing().markers().front().name, "Intro");
    EXPECT_EQ(timeline.undoManager().undoStack().size(), undoSteps);  // on no undo stack
}

TEST_F(EditingAPITest, NextAndPreviousMarkerCompareStrictly) {
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    // Added out of order, so the sorted result cannot come from the order of insertion.
    for (int seconds : {4, 1, 8})
        timeline.requestAddMarker(std::to_string(seconds), {seconds, 1}, TimelineKit::MarkerType::standard,
                                  TimelineKit::TimelineMarker::Color::red, "", std::nullopt);
    ASSERT_EQ(editing().markers().size(), 3u);
    EXPECT_EQ(editing().markers().front().name, "1");  // sorted by time
    // Asked from exactly 4 seconds, both searches pass over the marker standing there: the next is
    // at 8, the previous at 1.
    EXPECT_EQ(editing().nextMarker({4, 1})->name, "8");
    EXPECT_EQ(editing().previousMarker({4, 1})->name, "1");
    EXPECT_FALSE(editing().nextMarker({8, 1}).has_value());
}

// The user's one history: a split made on the timeline directly, an effect added as a command, and a
// move made through the facade (a timeline step and a dispatcher entry) undo and redo newest first.
TEST_F(EditingAPITest, UndoAndRedoTakeTheNewestEditWhicheverRoadItTook) {
    waitForHandlers();
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const Uuid videoA = *timeline.requestTrackInsert(0, TrackType::video);
    const Uuid videoB = *timeline.requestTrackInsert(1, TrackType::video);
    const Uuid clip = *timeline.requestAddClip(asset, videoA, {0, 1}, {0, 1}, {10, 1});
    // The setup may leave steps of its own, so the three edits are counted from here.
    const auto setupSteps = engine->undoCoordinator().undoSteps().size();

    // The clip's id stays with the left half, 0 to 4 seconds, and the right half becomes a second
    // clip. The effect and the move below therefore act on the left half.
    ASSERT_TRUE(timeline.requestClipSplit(clip, {4, 1}));
    ASSERT_FALSE(run(engine->dispatcher().dispatch(CommandBus::makeCommand(OrvantaAPI::AddEffectCommand(
                         {.clipID = clip, .pluginID = "builtin.brightness", .effectName = "Brightness"}))))
                     .isFailure());
    ASSERT_FALSE(run(editing().moveClip(clip, videoB, {20, 1})).isFailure());
    // The move leaves a trace on both roads but may add only one step, which makes three for
    // split, effect and move.
    ASSERT_EQ(engine->undoCoordinator().undoSteps().size(), setupSteps + 3);
    EXPECT_EQ(editing().undoDescription(), "Move Clip");

    // Looks the stack up anew at each call, so it shows the state after the latest undo or redo.
    const auto effectCount = [&] { return engine->effectStacks().stack(clip)->effects().size(); };
    ASSERT_EQ(effectCount(), 1u);

    // Takes back the move alone: the clip returns to its first track and to time 0, and the
    // effect, which is older, stays.
    ASSERT_TRUE(Platform::Core::runUntilComplete(loop, editing().undo()));
    EXPECT_EQ(timeline.clip(clip)->trackID(), videoA);
    EXPECT_EQ(timeline.clip(clip)->startTime(), Rational(0, 1));
    EXPECT_EQ(effectCount(), 1u);
    EXPECT_EQ(editing().redoDescription(), "Move Clip");

    // The effect came in as a command and the split is a timeline step. Both clips still being
    // there shows that this undo stopped at the command.
    ASSERT_TRUE(Platform::Core::runUntilComplete(loop, editing().undo()));
    EXPECT_EQ(effectCount(), 0u);
    EXPECT_EQ(timeline.allClips().size(), 2u);
    EXPECT_EQ(editing().undoDescription(), "Split Clip");

    // With the split undone, one clip is left and reaches its full 10 seconds again.
    ASSERT_TRUE(Platform::Core::runUntilComplete(loop, editing().undo()));
    EXPECT_EQ(timeline.allClips().size(), 1u);
    EXPECT_EQ(timeline.clip(clip)->endTime(), Rational(10, 1));

    // Redo runs from the oldest undone edit to the newest: the split returns first, still without
    // its effect, then the effect with the clip on its first track, and the move last.
    ASSERT_TRUE(Platform::Core::runUntilComplete(loop, editing().redo()));
    EXPECT_EQ(timeline.allClips().size(), 2u);
    EXPECT_EQ(effectCount(), 0u);
    ASSERT_TRUE(Platform::Core::runUntilComplete(loop, editing().redo()));
    EXPECT_EQ(effectCount(), 1u);
    EXPECT_EQ(timeline.clip(clip)->trackID(), videoA);
    ASSERT_TRUE(Platform::Core::runUntilComplete(loop, editing().redo()));
    EXPECT_EQ(timeline.clip(clip)->trackID(), videoB);
    EXPECT_EQ(timeline.clip(clip)->startTime(), Rational(20, 1));
    EXPECT_FALSE(editing().canRedo());
    EXPECT_EQ(editing().undoDescription(), "Move Clip");
}

// A fit to fill records two timeline steps ("Add Clip", "Speed Change") and is one step of the user's history:
// its limit counts such commands, and an undo takes one back whole, never half of one.
TEST_F(EditingAPITest, TheUndoLimitCountsCommandsAndUndoesEachWhole) {
    waitForHandlers();
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const Uuid video = *timeline.requestTrackInsert(0, TrackType::video);
    // Inserting the track would otherwise count against the limit and leave something to undo
    // after the last fit to fill.
    timeline.undoManager().removeAllEntries();  // only fit to fills in the history
    // The path leads to no file; the edits below must succeed from the asset's registration alone.
    engine->registerImportedAssets({{.id = asset, .url = "/nonexistent/a.mp4", .name = "a"}});
    // Slots are 2 seconds wide, so the fills lie end to end without overlapping: slot 3 covers 6
    // to 8 seconds. One second of source stretched over two gives the speed of 0.5 checked below.
    const auto fitToFills = [&](int count, int firstSlot) {
        for (int i = 0; i < count; ++i) {
            const Rational at(2 * (firstSlot + i), 1);
            ASSERT_FALSE(run(editing().fitToFill(asset, video, at, {0, 1}, {1, 1}, {2, 1})).isFailure());
        }
    };
    // Every clip left is whole: the length it was given to fill, at half speed.
    const auto expectWholeFitToFills = [&](std::size_t count, const std::string& where) {
        // The count shows whether an undo took exactly one fill, and the duration and speed show
        // whether it took both of its steps. A clip that had lost only its speed change would fail
        // here.
        ASSERT_EQ(timeline.allClips().size(), count) << where;
        for (const auto& [id, clip] : timeline.allClips()) {
            EXPECT_EQ(clip->duration(), Rational(2, 1)) << where;
            EXPECT_DOUBLE_EQ(clip->speed(), 0.5) << where;
        }
    };
    const auto undo = [&] { return Platform::Core::runUntilComplete(loop, editing().undo()); };

    // 110 commands make 220 timeline steps. A limit of 200 applied to steps would forget some of
    // them, while one applied to commands keeps them all.
    fitToFills(110, 0);
    // Here i is the number of clips before the undo: at 110 it is undo 1 and leaves 109, at 1 it
    // is undo 110 and leaves none.
    for (int i = 110; i > 0; --i) {
        ASSERT_TRUE(undo()) << "undo " << 111 - i;
        expectWholeFitToFills(static_cast<std::size_t>(i - 1), "after undo " + std::to_string(111 - i));
    }
    EXPECT_TRUE(undo().kind() == CommandBus::HistoryStepResult::Kind::nothingToStep) << "the 111th undo";

    // Past the limit the oldest fit to fill is forgotten whole: 200 undos take back the 200 newest, each whole,
    // and the first one stays as it was made.
    fitToFills(201, 0);
    // 201 commands were made, so exactly one has dropped out of the history.
    EXPECT_EQ(engine->undoCoordinator().undoSteps().size(), 200u);
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(undo()) << "undo " << i + 1;
    expectWholeFitToFills(1, "after 200 undos");
    // The remaining clip is the one at time 0, slot 0, so it was the oldest command that was
    // forgotten and not a newer one.
    EXPECT_TRUE(timeline.clipAt(Rational(0, 1), video)) << "the first fit to fill";
    EXPECT_TRUE(undo().kind() == CommandBus::HistoryStepResult::Kind::nothingToStep) << "the 201st undo";
}

}  // namespace
