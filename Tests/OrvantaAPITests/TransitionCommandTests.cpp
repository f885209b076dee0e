// The transition commands and the transition facade through the dispatcher of a headless engine.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EffectCommandFixture.h"
#include "OrvantaAPI/Commands/EffectCommands.h"
#include "OrvantaAPI/Handlers/TransitionCommandHandlers.h"

namespace {

using namespace OrvantaAPITesting;
using CoreMediaPlus::Rational;
using EffectsEngine::TransitionDirection;
using EffectsEngine::TransitionType;
using OrvantaAPI::AddTransitionCommand;
using OrvantaAPI::AddTransitionHandler;
using OrvantaAPI::RemoveTransitionCommand;
using OrvantaAPI::RemoveTransitionHandler;
using Platform::Core::Uuid;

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
    for (const auto& c : table) EXPECT_EQ(AddTransitionHandler::parseTransitionType(c.name), c.type) << '"' << c.name << '"';
}

TEST(TransitionNames, EveryKindIsWrittenBackUnderANameThatReadsAsTheSameKind) {
    std::vector<std::pair<TransitionType, std::string>> kinds = {{TransitionType::crossDissolve(), "crossDissolve"},
                                                                 {TransitionType::dipToBlack(), "dipToBlack"},
                                                                 {TransitionType::dipToWhite(), "dipToWhite"},
                                                                 {TransitionType::wipe(TransitionDirection::left), "wipeLeft"},
                                                                 {TransitionType::push(TransitionDirection::up), "pushUp"},
                                                                 {TransitionType::slide(TransitionDirection::down), "slideDown"},
                                                                 {TransitionType::push(TransitionDirection::right), "pushRight"}};
    for (const auto direction : {TransitionDirection::left, TransitionDirection::right, TransitionDirection::up, TransitionDirection::down})
        for (const auto make : {&TransitionType::wipe, &TransitionType::push, &TransitionType::slide})
            kinds.emplace_back(make(direction), "");
    for (const auto& [type, name] : kinds) {
        const auto written = RemoveTransitionHandler::transitionTypeString(type);
        if (!name.empty()) {
            EXPECT_EQ(written, name);
        }
        EXPECT_EQ(AddTransitionHandler::parseTransitionType(written), type) << written;
    }
}

class TransitionCommandTest : public CommandEngineTest {
protected:
    OrvantaAPI::TransitionStore& store() { return engine->transitionStore(); }

    const Uuid clipA = Uuid::random();
    const Uuid clipB = Uuid::random();
};

TEST_F(TransitionCommandTest, AddThenRemoveThenUndoAndRedoKeepTheTransitionId) {
    dispatch(AddTransitionCommand({.clipAID = clipA, .clipBID = clipB, .transitionType = "PushUp", .duration = Rational(1, 2)}));
    ASSERT_EQ(store().all().size(), 1u);
    const auto added = store().all().front();
    EXPECT_EQ(added.type(), TransitionType::push(TransitionDirection::up));
    EXPECT_EQ(added.duration(), Rational(1, 2));
    EXPECT_EQ(engine->dispatcher().undoDescription(), "Add Transition");

    dispatch(RemoveTransitionCommand({.transitionID = added.id()}));
    EXPECT_TRUE(store().isEmpty());
    const auto entries = engine->dispatcher().undoEntries();
    EXPECT_EQ(entries.back().description, "Remove Transition");
    const auto& inverse = dynamic_cast<const AddTransitionCommand&>(*entries.back().inverse);
    EXPECT_EQ(inverse->transitionType, "pushUp");
    EXPECT_EQ(inverse->transitionID, added.id());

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
    dispatch(AddTransitionCommand({.clipAID = clipA, .clipBID = clipB, .transitionType = "dissolve", .duration = Rational(1, 1)}));
    const auto steps = undoCount();
    for (const auto& [first, second] : {std::pair{clipA, clipB}, std::pair{clipB, clipA}})
        EXPECT_EQ(refusal(AddTransitionCommand({.clipAID = first, .clipBID = second, .transitionType = "wipeLeft", .duration = Rational(1, 1)})),
                  validationError("A transition already exists between these clips"));
    EXPECT_EQ(store().all().size(), 1u);
    EXPECT_EQ(undoCount(), steps);

    // One transition whose two clips are the same clip is allowed once.
    dispatch(AddTransitionCommand({.clipAID = clipA, .clipBID = clipA, .transitionType = "x", .duration = Rational(0, 1)}));
    EXPECT_EQ(refusal(AddTransitionCommand({.clipAID = clipA, .clipBID = clipA, .transitionType = "x", .duration = Rational(1, 1)})),
              validationError("A transition already exists between these clips"));
}

TEST_F(TransitionCommandTest, UndoingARemovalIsRefusedWhenTheClipsWereJoinedAgain) {
    dispatch(AddTransitionCommand({.clipAID = clipA, .clipBID = clipB, .transitionType = "wipeLeft", .duration = Rational(1, 1)}));
    const auto id = store().all().front().id();
    dispatch(RemoveTransitionCommand({.transitionID = id}));
    // Added outside the command path, so the removal stays the newest undo step.
    store().add(EffectsEngine::TransitionInstance(Uuid::random(), TransitionType::crossDissolve(), Rational(1, 1), clipB, clipA));
    EXPECT_THROW(undo(), CommandBus::CommandError);
    EXPECT_EQ(store().all().size(), 1u);
    EXPECT_FALSE(store().transition(id));
}

TEST_F(TransitionCommandTest, AnAddWithAnIdCreatesUnderItAndRefusesAnIdInUse) {
    const auto id = Uuid::random();
    dispatch(AddTransitionCommand({.clipAID = clipA, .clipBID = clipB, .transitionType = "dipToWhite", .duration = Rational(1, 1), .transitionID = id}));
    ASSERT_TRUE(store().transition(id));
    EXPECT_EQ(store().transition(id)->type(), TransitionType::dipToWhite());
    EXPECT_EQ(refusal(AddTransitionCommand({.clipAID = Uuid::random(), .clipBID = Uuid::random(), .transitionType = "x", .duration = Rational(1, 1), .transitionID = id})),
              validationError("Transition already exists: " + id.string()));
    EXPECT_EQ(store().all().size(), 1u);
}

TEST_F(TransitionCommandTest, UnknownIdsAndBadDurationsAreRefusedAndChangeNothing) {
    EXPECT_EQ(refusal(RemoveTransitionCommand({.transitionID = Uuid::random()})), validationError("Transition not found"));
    for (const auto& duration : {Rational::invalid(), Rational(-1, 2), Rational(1, std::int64_t{1} << 40)})
        EXPECT_EQ(refusal(AddTransitionCommand({.clipAID = clipA, .clipBID = clipB, .transitionType = "dissolve", .duration = duration})),
                  validationError("Invalid transition duration"))
            << duration;
    EXPECT_TRUE(store().isEmpty());
    EXPECT_EQ(undoCount(), 0u);
}

TEST_F(TransitionCommandTest, TheFacadeDispatchesAndPassesRefusalsOn) {
    auto& facade = engine->transitions();
    const auto result = Platform::Core::runUntilComplete(loop, facade.addTransition(clipA, clipB, "crossDissolve", Rational(1, 1)));
    EXPECT_EQ(result.kind(), CommandBus::CommandResult::Kind::success);
    const auto added = facade.transition(clipB, clipA);
    ASSERT_TRUE(added);
    EXPECT_TRUE(engine->dispatcher().canUndo());

    {
        const auto refused = Platform::Core::runUntilComplete(loop, facade.addTransition(clipB, clipA, "wipeLeft", Rational(1, 1)));
        ASSERT_TRUE(refused.isFailure()) << "a second transition between the clips was added";
        const auto& error = refused.error();
        EXPECT_EQ(error, validationError("A transition already exists between these clips"));
    }

    Platform::Core::runUntilComplete(loop, facade.removeTransition(added->id()));
    EXPECT_TRUE(facade.transitions().empty());
    {
        const auto refused = Platform::Core::runUntilComplete(loop, facade.removeTransition(added->id()));
        ASSERT_TRUE(refused.isFailure()) << "removed twice";
        const auto& error = refused.error();
        EXPECT_EQ(error, validationError("Transition not found"));
    }
}

}  // namespace
