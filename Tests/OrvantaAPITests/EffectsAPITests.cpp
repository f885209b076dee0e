/*
 * Runs effect edits through the engine's effects facade and checks the results in the clip's stack
 * and in the undo history. Each call yields a result that run() completes, and a refusal comes
 * back as a failure with a message. Additions, moves, toggles, parameter sets and keyframes are
 * recorded by the dispatcher, while the speed ramp test reads and undoes its step through the undo
 * coordinator and the editing facade. The fixture puts a clip on the live timeline first, because
 * an effect can be added only to a clip that exists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandBus/CommandDispatcher.h"
#include "CommandBus/CommandError.h"
#include "FacadeFixture.h"
#include "OrvantaAPI/Facades/EditingAPI.h"
#include "OrvantaAPI/Facades/EffectsAPI.h"
#include "OrvantaAPI/Facades/UndoCoordinator.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/Stores/EffectStackStore.h"
#include "TimelineKit/TimelineModel.h"

namespace {

using namespace OrvantaAPI;
using CommandBus::CommandError;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::Rational;
using Platform::Core::Uuid;

// Helpers read the stack through the facade as well, so the tests see what a client of the facade
// would see.
class EffectsAPITests : public OrvantaAPITesting::FacadeTest {
protected:
    EffectsAPI& effects() { return engine->effects(); }

    // The facade reports the new id through a pointer. The check is an EXPECT because the fatal
    // ASSERT form can be used only in functions that return void.
    Uuid add(const std::string& pluginID, const std::string& name) {
        Uuid id;
        const auto result = run(effects().addEffect(clip, pluginID, name, &id));
        EXPECT_FALSE(result.isFailure());
        return id;
    }
    // Ids and not names, so a comparison also shows that undo and redo kept the identity of each
    // effect.
    std::vector<Uuid> order() {
        std::vector<Uuid> ids;
        for (const auto& effect : effects().effects(clip)->effects()) ids.push_back(effect->id());
        return ids;
    }
    // Gives nullopt both for an effect that is not on the clip and for a parameter without a
    // value.
    std::optional<ParameterValue> value(const Uuid& effectID, const std::string& name) {
        for (const auto& effect : effects().effects(clip)->effects())
            if (effect->id() == effectID) return effect->parameters().get(name);
        return std::nullopt;
    }

    // The track is inserted first because the clip request needs its id.
    void SetUp() override {
        FacadeTest::SetUp();
        auto& timeline = OrvantaAPI::liveTimeline(*engine);
        const auto track = timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
        clip = *timeline.requestAddClip(Uuid::random(), *track, Rational(0, 1), Rational(0, 1), Rational(5, 1));
    }

    Uuid clip;
};

// Unlike a bare add command without an id, an add through the facade is redone under the same id,
// so an id handed to the caller stays valid across undo and redo.
TEST_F(EffectsAPITests, AddedEffectsKeepTheirIdThroughUndoAndRedo) {
    const Uuid blur = add("builtin.gaussianBlur", "Blur");
    EXPECT_EQ(order(), std::vector<Uuid>{blur});
    EXPECT_EQ(engine->dispatcher().undoDescription(), "Add Effect");
    ASSERT_TRUE(undo());
    EXPECT_TRUE(order().empty());
    ASSERT_TRUE(redo());
    EXPECT_EQ(order(), std::vector<Uuid>{blur});
}

// An imaging filter outside the catalogue is added without values; an id that names no effect is refused.
TEST_F(EffectsAPITests, AFilterOutsideTheCatalogueIsAddedWithoutValuesAndAnUnknownIdIsRefused) {
    // The id pointer is left out here, as it is optional. The refusal names the plug-in id that
    // was asked for.
    const auto refused = run(effects().addEffect(clip, "vendor.notInCatalogue", "Mystery"));
    ASSERT_TRUE(refused.isFailure());
    EXPECT_EQ(refused.error().message(), "Unknown effect: vendor.notInCatalogue");
    EXPECT_TRUE(order().empty());
    const Uuid filter = add("CIColorMatrix", "Matrix");
    ASSERT_EQ(order(), std::vector<Uuid>{filter});
    EXPECT_TRUE(effects().effects(clip)->effects().front()->parameters().allKeys().empty());
}

// A move from 0 to 2 inserts before the third effect, so A, B, C becomes B, A, C. The test asks
// just for a changed order and leaves the exact placing to the command tests.
TEST_F(EffectsAPITests, MovingThenUndoingRestoresTheOrder) {
    const Uuid a = add("builtin.gaussianBlur", "A"), b = add("builtin.gaussianBlur", "B"),
               c = add("builtin.gaussianBlur", "C");
    ASSERT_FALSE(run(effects().moveEffect(clip, 0, 2)).isFailure());
    EXPECT_NE(order(), (std::vector<Uuid>{a, b, c}));
    EXPECT_EQ(engine->dispatcher().undoDescription(), "Reorder Effect");
    ASSERT_TRUE(undo());
    EXPECT_EQ(order(), (std::vector<Uuid>{a, b, c}));
    // A move outside the stack fails and changes nothing.
    EXPECT_TRUE(run(effects().moveEffect(clip, 5, 0)).isFailure());
    EXPECT_EQ(order(), (std::vector<Uuid>{a, b, c}));
}

TEST_F(EffectsAPITests, OnlyASetThatReplacesAValueIsUndoable) {
    // An effect outside the catalogue starts without values, so the first set below has nothing to
    // replace.
    const Uuid effect = add("CIColorMatrix", "Custom");
    // Counts are compared with a starting value, so the entry left by the add does not matter.
    const auto undoDepth = [&] { return engine->dispatcher().undoEntries().size(); };
    const auto before = undoDepth();

    // First set: the parameter had no value, so there is nothing to go back to.
    ASSERT_FALSE(run(effects().setParameter(clip, effect, "amount", ParameterValue::ofFloat(0.25))).isFailure());
    EXPECT_EQ(value(effect, "amount"), ParameterValue::ofFloat(0.25));
    EXPECT_EQ(undoDepth(), before);

    // A later set is undone to the value it replaced.
    ASSERT_FALSE(run(effects().setParameter(clip, effect, "amount", ParameterValue::ofFloat(0.75))).isFailure());
    EXPECT_EQ(undoDepth(), before + 1);
    EXPECT_EQ(engine->dispatcher().undoDescription(), "Set Effect Parameter");
    ASSERT_TRUE(undo());
    EXPECT_EQ(value(effect, "amount"), ParameterValue::ofFloat(0.25));
}

TEST_F(EffectsAPITests, ToggleAndKeyframesGoThroughTheDispatcher) {
    const Uuid effect = add("builtin.gaussianBlur", "Blur");
    // The effect starts enabled, so the undo below has a visible change to take back.
    ASSERT_FALSE(run(effects().toggleEffect(clip, effect, false)).isFailure());
    EXPECT_FALSE(effects().effects(clip)->effects().front()->isEnabled());
    ASSERT_TRUE(undo());
    EXPECT_TRUE(effects().effects(clip)->effects().front()->isEnabled());

    ASSERT_FALSE(
        run(effects().addKeyframe(clip, effect, "radius", Rational(1, 1), ParameterValue::ofFloat(4))).isFailure());
    EXPECT_EQ(engine->dispatcher().undoDescription(), "Add Keyframe");
    // The keyframe added just before gives the removal something to find, though success alone
    // would not prove that: removing at an empty time succeeds too.
    ASSERT_FALSE(run(effects().removeKeyframe(clip, effect, "radius", Rational(1, 1))).isFailure());
}

// The facade must pass the command's own message through unchanged, including the difference in
// wording between removing and toggling.
TEST_F(EffectsAPITests, MissingEffectsAreReportedWithTheHandlersWords) {
    const Uuid nobody = Uuid::random();
    {
        const auto refused = run(effects().removeEffect(clip, nobody));
        ASSERT_TRUE(refused.isFailure()) << "removing a missing effect succeeded";
        const auto& error = refused.error();
        EXPECT_EQ(error.message(), "Effect not found on clip");
    }
    {
        const auto refused = run(effects().toggleEffect(clip, nobody, true));
        ASSERT_TRUE(refused.isFailure()) << "toggling a missing effect succeeded";
        const auto& error = refused.error();
        EXPECT_EQ(error.message(), "Effect not found");
    }
}

// A speed ramp belongs to the clip on the timeline and not to its effect stack, yet it has to
// share the history with the effect edits.
TEST_F(EffectsAPITests, ASpeedRampIsSetAndUndoneInTheOneHistory) {
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const Uuid track = *timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
    // Hides the fixture's clip for the rest of this test, so the ramp is set on a clip made here.
    const Uuid clip = *timeline.requestAddClip(Uuid::random(), track, {0, 1}, {0, 1}, {2, 1});
    const CoreMediaPlus::TimeRemapCurve ramp = CoreMediaPlus::TimeRemapCurve::constantSpeed(2.0, 4.0);
    // The result is not looked at here; the ramp read back from the timeline shows whether the
    // call worked.
    run(effects().setSpeedRamp(clip, ramp));
    ASSERT_TRUE(OrvantaAPI::liveTimeline(*engine).clip(clip)->speedRamp());
    EXPECT_EQ(*OrvantaAPI::liveTimeline(*engine).clip(clip)->speedRamp(), ramp);
    // Read from the undo coordinator, where the effect tests above ask the dispatcher.
    EXPECT_EQ(engine->undoCoordinator().undoDescription(), "Speed Ramp");

    // A new clip has no ramp, so the undo must leave it without one and not with a ramp of normal
    // speed.
    EXPECT_TRUE(run(engine->editing().undo()));
    EXPECT_FALSE(OrvantaAPI::liveTimeline(*engine).clip(clip)->speedRamp());
}

TEST_F(EffectsAPITests, QueriesReadTheStoreAndTheCatalogue) {
    const Uuid untouched = Uuid::random();
    // Asking for the effects of an unknown clip id is not refused: it returns an empty, enabled
    // stack and, as the last check of this group shows, leaves it in the store.
    const auto stack = effects().effects(untouched);
    EXPECT_TRUE(stack->effects().empty());
    EXPECT_TRUE(stack->isEnabled());
    EXPECT_TRUE(engine->effectStacks().existingStack(untouched));

    EXPECT_FALSE(effects().builtInEffects().empty());
    // A category without built-in effects gives an empty list instead of an error.
    EXPECT_TRUE(effects().builtInEffects(EffectsEngine::BuiltInEffectCategory::stylize).empty());
    EXPECT_TRUE(effects().builtInEffects(EffectsEngine::BuiltInEffectCategory::distortion).empty());
    for (const auto& row : effects().builtInEffects(EffectsEngine::BuiltInEffectCategory::blur))
        EXPECT_EQ(row.category, EffectsEngine::BuiltInEffectCategory::blur);
}

}  // namespace
