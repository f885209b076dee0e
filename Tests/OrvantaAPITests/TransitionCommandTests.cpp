// The transition commands and the transition facade through the dispatcher of a headless engine.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EffectCommandFixture.h"
#include "MediaManager/AssetImporter.h"
#include "OrvantaAPI/Commands/TransitionCommands.h"
#include "OrvantaAPI/Handlers/TransitionTypeNames.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"

namespace {

using namespace OrvantaAPITesting;
using CoreMediaPlus::Rational;
using EffectsEngine::TransitionDirection;
using EffectsEngine::TransitionType;
using OrvantaAPI::AddTransitionCommand;
using OrvantaAPI::parseTransitionType;
using OrvantaAPI::RemoveTransitionCommand;
using OrvantaAPI::transitionTypeString;
using Platform::Core::Uuid;

// Transition kinds are converted to and from names, and transitions are added, removed, refused,
// undone and redone. The two name tests need no engine. The others share a fixture that lays two
// touching clips of a generated movie on a track; they dispatch commands and then read the
// transition store and the dispatcher's undo history. A refused command must leave both as they
// were. The two halves are linked by undo: the inverse of a removal carries the kind as a written
// name, so a name has to read back as the same kind.
TEST(TransitionNames, EveryNameOfTheTableMapsToItsKindWithoutRegardToCase) {
    struct Case {
        const char* name;
        TransitionType type;
    };
    const std::vector<Case> table = {
        {"crossdissolve", TransitionType::crossDissolve()},
        {"dissolve", TransitionType::crossDissolve()},
        {"diptoblack", TransitionType::dipToBlack()},
        {"diptowhite", TransitionType::dipToWhite()},
        {"wipeleft", TransitionType::wipe(TransitionDirection::left)},
        {"wiperight", TransitionType::wipe(TransitionDirection::right)},
        {"wipeup", TransitionType::wipe(TransitionDirection::up)},
        {"wipedown", TransitionType::wipe(TransitionDirection::down)},
        {"pushleft", TransitionType::push(TransitionDirection::left)},
        {"pushright", TransitionType::push(TransitionDirection::right)},
        {"pushup", TransitionType::push(TransitionDirection::up)},
        {"pushdown", TransitionType::push(TransitionDirection::down)},
        {"slideleft", TransitionType::slide(TransitionDirection::left)},
        {"slideright", TransitionType::slide(TransitionDirection::right)},
        {"slideup", TransitionType::slide(TransitionDirection::up)},
        {"slidedown", TransitionType::slide(TransitionDirection::down)},
        // Mixed case is read the same.
        {"WiPeLeFt", TransitionType::wipe(TransitionDirection::left)},
        {"DISSOLVE", TransitionType::crossDissolve()},
        {"crossDissolve", TransitionType::crossDissolve()},
        // Anything else is a cross dissolve.
        {"wipe", TransitionType::crossDissolve()},
        {"wipe left", TransitionType::crossDissolve()},
        {"push-up", TransitionType::crossDissolve()},
        {"wipeleftx", TransitionType::crossDissolve()},
        {"", TransitionType::crossDissolve()},
    };
    // The name is quoted in the failure message so that the empty one can be seen.
    for (const auto& c : table) EXPECT_EQ(parseTransitionType(c.name), c.type) << '"' << c.name << '"';
}

TEST(TransitionNames, EveryKindIsWrittenBackUnderANameThatReadsAsTheSameKind) {
    // These seven entries pin the exact spelling. Entries added below have an empty name, which
    // means that only the way back to the same kind is checked.
    std::vector<std::pair<TransitionType, std::string>> kinds = {
        {TransitionType::crossDissolve(), "crossDissolve"},
        {TransitionType::dipToBlack(), "dipToBlack"},
        {TransitionType::dipToWhite(), "dipToWhite"},
        {TransitionType::wipe(TransitionDirection::left), "wipeLeft"},
        {TransitionType::push(TransitionDirection::up), "pushUp"},
        {TransitionType::slide(TransitionDirection::down), "slideDown"},
        {TransitionType::push(TransitionDirection::right), "pushRight"}};
    // Four directions times three directional kinds add 12 entries, 19 in all. A few repeat kinds
    // listed above, which does no harm.
    for (const auto direction :
         {TransitionDirection::left, TransitionDirection::right, TransitionDirection::up, TransitionDirection::down})
        for (const auto make : {&TransitionType::wipe, &TransitionType::push, &TransitionType::slide})
            kinds.emplace_back(make(direction), "");
    for (const auto& [type, name] : kinds) {
        const auto written = transitionTypeString(type);
        if (!name.empty()) {
            EXPECT_EQ(written, name);
        }
        // An unknown name reads as a cross dissolve without any error, so a misspelt written name
        // would silently change the kind. Reading it back catches that.
        EXPECT_EQ(parseTransitionType(written), type) << written;
    }
}

// Two clips of one 4 s movie that meet at 2 s on one track, with a second of media on both sides of the cut.
class TransitionCommandTest : public CommandEngineTest {
protected:
    // The movie is encoded once for the whole suite, as that is the slow part; SetUp then imports
    // it anew for each test.
    static void SetUpTestSuite() {
        media = std::make_unique<TestSupport::TempDir>("orvanta-transition-commands");
        movie = TestSupport::makeIndexedVideo(
            *media / "shot.mp4",
            {.width = 64, .height = 48, .seconds = 4.0, .extraOutputArguments = {"-preset", "ultrafast"}});
    }
    static void TearDownTestSuite() { media.reset(); }

    void SetUp() override {
        // GoogleTest calls only the overriding SetUp, so the base class's must be called here,
        // before the engine is used.
        CommandEngineTest::SetUp();
        const auto records = Platform::Core::syncWait(MediaManager::AssetImporter().importAssets({movie}));
        asset = records.at(0).id;
        engine->registerImportedAssets(records);
        auto& timeline = OrvantaAPI::liveTimeline(*engine);
        track = *timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
        // Clip A shows media from 0 to 2 s and has 2 s left after its end. Clip B shows 1 to 3 s
        // and has 1 s left before its start. A transition lies half on each side of the cut, so
        // one of 1 s needs half a second from each.
        clipA = *timeline.requestAddClip(asset, track, Rational(0, 1), Rational(0, 1), Rational(2, 1));
        clipB = *timeline.requestAddClip(asset, track, Rational(2, 1), Rational(1, 1), Rational(3, 1));
    }

    OrvantaAPI::TransitionStore& store() { return engine->transitionStore(); }

    static inline std::unique_ptr<TestSupport::TempDir> media;
    static inline std::filesystem::path movie;
    Uuid asset, track, clipA, clipB;
};

TEST_F(TransitionCommandTest, AddThenRemoveThenUndoAndRedoKeepTheTransitionId) {
    dispatch(AddTransitionCommand(
        {.clipAID = clipA, .clipBID = clipB, .transitionType = "PushUp", .duration = Rational(1, 2)}));
    ASSERT_EQ(store().all().size(), 1u);
    // This is a copy, because it is compared with the restored transition after the stored one has
    // been removed.
    const auto added = store().all().front();
    EXPECT_EQ(added.type(), TransitionType::push(TransitionDirection::up));
    EXPECT_EQ(added.duration(), Rational(1, 2));
    EXPECT_EQ(engine->dispatcher().undoDescription(), "Add Transition");

    dispatch(RemoveTransitionCommand({.transitionID = added.id()}));
    EXPECT_TRUE(store().isEmpty());
    const auto entries = engine->dispatcher().undoEntries();
    EXPECT_EQ(entries.back().description, "Remove Transition");
    // Undoing a removal runs this add command. It carries the old ID, so the transition returns
    // under it, and the standard spelling of the kind instead of the "PushUp" that was typed. The
    // reference stays valid because the entries are held in a local variable.
    const auto& inverse = dynamic_cast<const AddTransitionCommand&>(*entries.back().inverse);
    EXPECT_EQ(inverse->transitionType, "pushUp");
    EXPECT_EQ(inverse->transitionID, added.id());

    // From here the store goes through 1, 0, 1, 0 and 1 transitions: undo the removal, redo it,
    // undo it again, undo the add, redo the add. The second undo in a row works on a transition
    // that was itself re-created.
    ASSERT_TRUE(undo());
    ASSERT_TRUE(store().transition(added.id()));
    EXPECT_EQ(*store().transition(added.id()), added) << "same id, clips, kind and duration";
    ASSERT_TRUE(redo());
    EXPECT_TRUE(store().isEmpty());
    ASSERT_TRUE(undo());
    ASSERT_TRUE(undo()) << "undo of the add removes the re-created transition";
    EXPECT_TRUE(store().isEmpty());
    ASSERT_TRUE(redo());
    EXPECT_EQ(store().all().size(), 1u);
}

TEST_F(TransitionCommandTest, ASecondTransitionBetweenTheSameClipsIsRefusedInEitherOrder) {
    dispatch(AddTransitionCommand(
        {.clipAID = clipA, .clipBID = clipB, .transitionType = "dissolve", .duration = Rational(1, 1)}));
    const auto steps = undoCount();
    // The second request asks for a different kind, so this also shows that an add does not
    // replace the transition already there.
    for (const auto& [first, second] : {std::pair{clipA, clipB}, std::pair{clipB, clipA}})
        EXPECT_EQ(refusal(AddTransitionCommand(
                      {.clipAID = first, .clipBID = second, .transitionType = "wipeLeft", .duration = Rational(1, 1)})),
                  validationError("A transition already exists between these clips"));
    EXPECT_EQ(store().all().size(), 1u);
    EXPECT_EQ(undoCount(), steps);

    // A clip does not meet itself.
    EXPECT_EQ(refusal(AddTransitionCommand(
                  {.clipAID = clipA, .clipBID = clipA, .transitionType = "x", .duration = Rational(1, 1)})),
              validationError("A transition joins two clips that meet on one track"));
}

TEST_F(TransitionCommandTest, UndoingARemovalIsRefusedWhenTheClipsWereJoinedAgain) {
    dispatch(AddTransitionCommand(
        {.clipAID = clipA, .clipBID = clipB, .transitionType = "wipeLeft", .duration = Rational(1, 1)}));
    const auto id = store().all().front().id();
    dispatch(RemoveTransitionCommand({.transitionID = id}));
    // Added outside the command path, so the removal stays the newest undo step.
    store().add(EffectsEngine::TransitionInstance(Uuid::random(), TransitionType::crossDissolve(), Rational(1, 1),
                                                  clipB, clipA));
    EXPECT_TRUE(undo().isFailure());  // answered, not thrown
    // The one transition left is the one put in directly; the failed undo neither replaced it nor
    // brought back the removed ID.
    EXPECT_EQ(store().all().size(), 1u);
    EXPECT_FALSE(store().transition(id));
}

TEST_F(TransitionCommandTest, AnAddWithAnIdCreatesUnderItAndRefusesAnIdInUse) {
    const auto id = Uuid::random();
    dispatch(AddTransitionCommand({.clipAID = clipA,
                                   .clipBID = clipB,
                                   .transitionType = "dipToWhite",
                                   .duration = Rational(1, 1),
                                   .transitionID = id}));
    ASSERT_TRUE(store().transition(id));
    EXPECT_EQ(store().transition(id)->type(), TransitionType::dipToWhite());
    // Both the ID and the pair of clips are already taken here. The message names the ID, so that
    // check comes before the one on the pair.
    EXPECT_EQ(refusal(AddTransitionCommand({.clipAID = clipB,
                                            .clipBID = clipA,
                                            .transitionType = "x",
                                            .duration = Rational(1, 1),
                                            .transitionID = id})),
              validationError("Transition already exists: " + id.string()));
    EXPECT_EQ(store().all().size(), 1u);
}

TEST_F(TransitionCommandTest, UnknownIdsAndBadDurationsAreRefusedAndChangeNothing) {
    EXPECT_EQ(refusal(RemoveTransitionCommand({.transitionID = Uuid::random()})),
              validationError("Transition not found"));
    // The last duration is above zero but only 1/2^40 s, so being positive is not enough. The 1 is
    // written as a 64-bit value because shifting a 32-bit int by 40 is undefined.
    for (const auto& duration : {Rational::invalid(), Rational(-1, 2), Rational(1, std::int64_t{1} << 40)})
        EXPECT_EQ(refusal(AddTransitionCommand(
                      {.clipAID = clipA, .clipBID = clipB, .transitionType = "dissolve", .duration = duration})),
                  validationError("Invalid transition duration"))
            << duration;
    EXPECT_TRUE(store().isEmpty());
    // The track and clips from SetUp were requested straight from the timeline, so they do not
    // count here; zero means that no refused command was recorded.
    EXPECT_EQ(undoCount(), 0u);
}

TEST_F(TransitionCommandTest, TheFacadeDispatchesAndPassesRefusalsOn) {
    auto& facade = engine->transitions();
    const auto result =
        Platform::Core::runUntilComplete(loop, facade.addTransition(clipA, clipB, "crossDissolve", Rational(1, 1)));
    EXPECT_EQ(result.kind(), CommandBus::CommandResult::Kind::success);
    // The clips are named in the opposite order to the add, and the lookup must still find the
    // transition.
    const auto added = facade.transition(clipB, clipA);
    ASSERT_TRUE(added);
    EXPECT_TRUE(engine->dispatcher().canUndo());

    {
        // The result is kept in a variable because the error is read from it by reference below.
        const auto refused =
            Platform::Core::runUntilComplete(loop, facade.addTransition(clipB, clipA, "wipeLeft", Rational(1, 1)));
        ASSERT_TRUE(refused.isFailure()) << "a second transition between the clips was added";
        const auto& error = refused.error();
        EXPECT_EQ(error, validationError("A transition already exists between these clips"));
    }

    Platform::Core::runUntilComplete(loop, facade.removeTransition(added->id()));
    EXPECT_TRUE(facade.transitions().empty());
    {
        // The same ID is removed again, so the facade has to hand back the refusal as a failed
        // result.
        const auto refused = Platform::Core::runUntilComplete(loop, facade.removeTransition(added->id()));
        ASSERT_TRUE(refused.isFailure()) << "removed twice";
        const auto& error = refused.error();
        EXPECT_EQ(error, validationError("Transition not found"));
    }
}

TEST_F(TransitionCommandTest, ATransitionThatCouldNotBeDrawnIsRefusedAndChangesNothing) {
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    // Clips without media: an id no import knows, meeting at 6 s.
    const Uuid unknown = Uuid::random();
    // The bare clips cover 4 to 6 s and 6 to 8 s. They do meet, so their missing media is the
    // reason for refusal. Clip A ends at 2 s, which leaves a gap before the first of them.
    const Uuid bareA = *timeline.requestAddClip(unknown, track, Rational(4, 1), Rational(0, 1), Rational(2, 1));
    const Uuid bareB = *timeline.requestAddClip(unknown, track, Rational(6, 1), Rational(0, 1), Rational(2, 1));
    // A clip that ends where its media ends, and the clip after it.
    const Uuid full = *timeline.requestAddClip(asset, track, Rational(10, 1), Rational(0, 1), Rational(4, 1));
    // The clip before the cut uses all 4 s of its media and has nothing left to show past 14 s,
    // although this one has a second to spare before its start.
    const Uuid next = *timeline.requestAddClip(asset, track, Rational(14, 1), Rational(1, 1), Rational(3, 1));
    // A clip starting at its media's first frame after a clip with media to spare.
    const Uuid spare = *timeline.requestAddClip(asset, track, Rational(20, 1), Rational(0, 1), Rational(1, 1));
    // Here the other side falls short: the clip before has 3 s left after its end, but this one
    // starts at 0 and has nothing earlier to show.
    const Uuid fromZero = *timeline.requestAddClip(asset, track, Rational(21, 1), Rational(0, 1), Rational(1, 1));
    const Uuid missing = Uuid::random();
    struct Case {
        Uuid a, b;
        Rational duration;
        std::string message;
    };
    // Each row gives the first reason reported. The 5 s transition would also run out of media,
    // needing 2.5 s on each side, but its length against the 2 s clips is reported first. A
    // missing clip is tried in both positions.
    const std::vector<Case> table = {
        {clipA, missing, Rational(1, 1), "Clip not found: " + missing.string()},
        {missing, clipB, Rational(1, 1), "Clip not found: " + missing.string()},
        {clipA, bareA, Rational(1, 1), "A transition joins two clips that meet on one track"},
        {clipA, clipB, Rational(5, 1), "The transition is longer than its clips"},
        {bareA, bareB, Rational(1, 1), "Clip has no media: " + bareA.string()},
        {full, next, Rational(1, 1), "Not enough media beyond the cut for this transition"},
        {spare, fromZero, Rational(1, 1), "Not enough media beyond the cut for this transition"},
    };
    // The rows do not affect one another, because a refused add leaves nothing in the store for
    // the next one to clash with.
    for (const Case& c : table) {
        EXPECT_EQ(refusal(AddTransitionCommand(
                      {.clipAID = c.a, .clipBID = c.b, .transitionType = "dissolve", .duration = c.duration})),
                  validationError(c.message))
            << c.message;
    }
    EXPECT_TRUE(store().isEmpty());
    EXPECT_EQ(undoCount(), 0u);

    // Named in either order, adjacent clips with media to spare take a transition; an unknown name dissolves.
    dispatch(AddTransitionCommand(
        {.clipAID = clipB, .clipBID = clipA, .transitionType = "no such name", .duration = Rational(2, 1)}));
    ASSERT_EQ(store().all().size(), 1u);
    EXPECT_EQ(store().all().front().type(), TransitionType::crossDissolve());
}

}  // namespace
