// The effect-stack and keyframe commands through the dispatcher of a headless engine.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EffectCommandFixture.h"
#include "EffectsEngine/BuiltInEffects.h"
#include "OrvantaAPI/Commands/EffectCommands.h"

namespace {

using namespace OrvantaAPITesting;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::Rational;
using EffectsEngine::KeyframeTrack;
using OrvantaAPI::AddEffectCommand;
using OrvantaAPI::AddKeyframeCommand;
using OrvantaAPI::MoveEffectCommand;
using OrvantaAPI::RemoveEffectCommand;
using OrvantaAPI::RemoveKeyframeCommand;
using OrvantaAPI::SetEffectParameterCommand;
using OrvantaAPI::ToggleEffectCommand;
using Platform::Core::Uuid;

// Gives each test one clip with no effects on it yet. The helpers look effects up by id at the
// moment of asking, because undo and redo can put a different instance in the stack and a pointer
// held from before would show stale state.
class EffectCommandTest : public CommandEngineTest {
protected:
    /// Adds an effect through the dispatcher and returns the new instance's id.
    Uuid addEffect(const std::string& pluginID, const std::string& name) {
        // The new id is read from the end of the stack, which holds because this add names no
        // index and so appends.
        dispatch(AddEffectCommand({.clipID = clip, .pluginID = pluginID, .effectName = name}));
        return stack().effects().back()->id();
    }
    // Asking the store for a stack creates one when the clip has none. Tests that check that no
    // stack was made therefore use existingStack instead of this helper.
    EffectsEngine::EffectStack& stack() { return *engine->effectStacks().stack(clip); }
    // Returns null when the id is not on the fixture's clip. Callers that dereference the result
    // at once depend on the effect being there.
    std::shared_ptr<EffectsEngine::EffectInstance> effect(const Uuid& id) {
        for (const auto& instance : stack().effects())
            if (instance->id() == id) return instance;
        return nullptr;
    }
    // Names in stack order, so one vector comparison checks both which effects are present and
    // where they sit.
    std::vector<std::string> names() {
        std::vector<std::string> result;
        for (const auto& instance : stack().effects()) result.push_back(instance->name());
        return result;
    }
    // Returns a copy, which stays readable after a later undo changes the track. A missing track
    // and an empty one both give an empty vector, so tests that must tell them apart ask
    // keyframeTracks() directly. The effect itself must exist.
    std::vector<KeyframeTrack::Keyframe> keyframes(const Uuid& effectID, const std::string& parameter) {
        const auto& tracks = effect(effectID)->keyframeTracks();
        const auto track = tracks.find(parameter);
        return track == tracks.end() ? std::vector<KeyframeTrack::Keyframe>{} : track->second.keyframes;
    }

    void SetUp() override {
        CommandEngineTest::SetUp();
        clip = makeClip();
    }

    Uuid clip;
};

// Covers what a plain add produces, for an id in the catalogue and for one outside it, and then
// walks the history back and forward.
TEST_F(EffectCommandTest, AddCreatesAnEnabledInstanceWithTheCatalogueDefaultsAndUndoRemovesExactlyIt) {
    const auto first = addEffect("builtin.brightness", "Brightness");
    const auto instance = effect(first);
    ASSERT_TRUE(instance);
    EXPECT_TRUE(instance->isEnabled());
    EXPECT_EQ(instance->pluginID(), "builtin.brightness");
    // Both sides are reduced to maps and the expected one comes from the catalogue, so a changed
    // default value needs no edit here.
    EXPECT_EQ(OrvantaAPI::EffectParameterMap::from(instance->parameters()).toMap(),
              EffectsEngine::BuiltInEffects::defaultValues("builtin.brightness"));
    // The comparison above would also hold for two empty maps; this check rules that out.
    EXPECT_FALSE(instance->parameters().allKeys().empty());
    EXPECT_TRUE(instance->keyframeTracks().empty());

    const auto second = addEffect("CIColorMatrix", "Custom");
    EXPECT_NE(first, second);
    EXPECT_TRUE(effect(second)->parameters().allKeys().empty()) << "an id outside the catalogue has no values";
    EXPECT_EQ(engine->dispatcher().undoDescription(), "Add Effect");

    // Undo the first add while a later add sits above it on the stack: go back two steps.
    ASSERT_TRUE(undo());
    EXPECT_EQ(names(), std::vector<std::string>{"Brightness"});
    ASSERT_TRUE(undo());
    EXPECT_TRUE(stack().effects().empty());
    // Two steps were undone and one is redone, so just the older add comes back and the stack
    // holds one effect.
    ASSERT_TRUE(redo());
    ASSERT_EQ(stack().effects().size(), 1u);
    // The command carried no effectID, so running it again picks a fresh one. A caller that needs
    // a stable id has to supply it, as the next test does.
    const auto redone = stack().effects()[0]->id();
    EXPECT_NE(redone, first) << "a redone add makes a new instance";
    // The inverse has to name the redone instance. If it still held the first id, it would find
    // nothing to remove and the stack would keep its effect.
    ASSERT_TRUE(undo());
    EXPECT_TRUE(stack().effects().empty());
}

TEST_F(EffectCommandTest, AddUnderAGivenIdAndPositionRefusesAnIdInUseAndABadIndex) {
    addEffect("builtin.brightness", "A");
    addEffect("builtin.contrast", "B");
    // Index 1 inserts before the effect now at that position, so A, B becomes A, C, B, and the
    // instance takes the id it was given.
    const auto chosen = Uuid::random();
    dispatch(AddEffectCommand(
        {.clipID = clip, .pluginID = "builtin.exposure", .effectName = "C", .effectID = chosen, .index = 1}));
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "C", "B"}));
    EXPECT_TRUE(effect(chosen));

    // The chosen id is in use on the first clip, so an add to a second, empty clip is refused as
    // well.
    const auto otherClip = makeClip();
    EXPECT_EQ(refusal(AddEffectCommand(
                  {.clipID = otherClip, .pluginID = "CIColorMatrix", .effectName = "D", .effectID = chosen})),
              validationError("Effect already exists: " + chosen.string()))
        << "effect ids are unique across clips";
    // The id check has to come before the stack is fetched, since fetching would leave an empty
    // stack behind on the refused clip.
    EXPECT_FALSE(engine->effectStacks().existingStack(otherClip));
    // The stack holds three effects here, so insert positions run from 0 to 3; -1 and 4 are the
    // nearest values outside that range.
    for (const std::int64_t index : {std::int64_t{-1}, std::int64_t{4}})
        EXPECT_EQ(
            refusal(AddEffectCommand({.clipID = clip, .pluginID = "CIColorMatrix", .effectName = "E", .index = index})),
            validationError("Effect index out of range"))
            << index;
    // An index equal to the number of effects is valid and means the end of the stack.
    dispatch(AddEffectCommand({.clipID = clip, .pluginID = "CIColorMatrix", .effectName = "Last", .index = 3}));
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "C", "B", "Last"}));
}

// A removed effect must come back whole: id, plug-in, flag, parameters, keyframes and position.
TEST_F(EffectCommandTest, RemovalIsUndoneUnderTheOriginalIdWithItsStateAndPosition) {
    addEffect("builtin.brightness", "A");
    const auto removed = addEffect("builtin.contrast", "B");
    // The effect to remove sits in the middle on purpose. An undo that merely appended would give
    // A, C, B and be caught.
    addEffect("builtin.exposure", "C");
    auto instance = effect(removed);
    // These edits go straight to the instance and bypass the dispatcher, so they add no undo
    // entries and the removal remains one step back.
    instance->setParameter("contrast", ParameterValue::ofFloat(0.25));
    instance->setEnabled(false);
    // Added keyframes are linear by default, so a bezier one shows whether the interpolation
    // survives the round trip.
    const KeyframeTrack::Keyframe eased{.time = Rational(1, 2),
                                        .value = ParameterValue::ofFloat(1),
                                        .interpolation = KeyframeTrack::easeInOut.bezier()};
    instance->addKeyframe("contrast", eased);
    // Copies the state before the removal, so that later changes to the instance cannot alter what
    // the restored effect is compared with.
    const auto stateBefore = *instance->state();

    dispatch(RemoveEffectCommand({.clipID = clip, .effectID = removed}));
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(engine->dispatcher().undoDescription(), "Remove Effect");

    ASSERT_TRUE(undo());
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C"}));
    // Finding the effect under its old id matters to the history: other commands refer to effects
    // by id and would otherwise miss it.
    const auto restored = effect(removed);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->pluginID(), stateBefore.pluginID);
    EXPECT_FALSE(restored->isEnabled());
    EXPECT_EQ(restored->parameters().get("contrast"), ParameterValue::ofFloat(0.25));
    EXPECT_EQ(restored->parameters().allKeys(), stateBefore.parameters.allKeys());
    EXPECT_EQ(restored->keyframeTracks(), stateBefore.keyframeTracks);

    ASSERT_TRUE(redo());
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "C"}));
    // After the redo the effect is gone again, so a second removal is refused as an execution
    // error, not as a validation error.
    EXPECT_EQ(refusal(RemoveEffectCommand({.clipID = clip, .effectID = removed})),
              executionError("Effect not found on clip"));
}

// Each command that names an existing effect is tried with an id that matches nothing. Removal has
// its own wording, "Effect not found on clip"; the others say "Effect not found".
TEST_F(EffectCommandTest, CommandsNamingAMissingEffectFailAndChangeNothing) {
    // No clip was made under this id, yet the error speaks of the effect and not of the clip.
    // Adding differs: it refuses an unknown clip by name.
    const auto other = Uuid::random();
    const auto missing = Uuid::random();
    EXPECT_EQ(refusal(RemoveEffectCommand({.clipID = other, .effectID = missing})),
              executionError("Effect not found on clip"));
    EXPECT_EQ(refusal(SetEffectParameterCommand(
                  {.clipID = other, .effectID = missing, .parameterName = "p", .value = ParameterValue::ofInt(1)})),
              executionError("Effect not found"));
    EXPECT_EQ(refusal(ToggleEffectCommand({.clipID = other, .effectID = missing, .isEnabled = false})),
              executionError("Effect not found"));
    EXPECT_EQ(refusal(AddKeyframeCommand({.clipID = other,
                                          .effectID = missing,
                                          .parameterName = "p",
                                          .time = Rational(1, 1),
                                          .value = ParameterValue::ofInt(1)})),
              executionError("Effect not found"));
    EXPECT_EQ(refusal(RemoveKeyframeCommand(
                  {.clipID = other, .effectID = missing, .parameterName = "p", .time = Rational(1, 1)})),
              executionError("Effect not found"));
    EXPECT_FALSE(engine->effectStacks().existingStack(other)) << "a failed command makes no stack";

    // An effect on another clip is not found through this clip.
    const auto elsewhere = addEffect("builtin.brightness", "A");
    EXPECT_EQ(refusal(ToggleEffectCommand({.clipID = other, .effectID = elsewhere, .isEnabled = false})),
              executionError("Effect not found"));
    EXPECT_TRUE(effect(elsewhere)->isEnabled());
    // The one entry is the add. Refused commands put nothing on the undo history.
    EXPECT_EQ(undoCount(), 1u);
}

// The undo of a set writes back the previous value, so a name that held none gives the inverse
// nothing to carry. An effect outside the catalogue is used because it starts without values.
TEST_F(EffectCommandTest, SetParameterIsUndoableOnlyWhenTheNameHeldAValue) {
    const auto id = addEffect("CIColorMatrix", "Custom");
    const auto before = undoCount();
    dispatch(SetEffectParameterCommand(
        {.clipID = clip, .effectID = id, .parameterName = "radius", .value = ParameterValue::ofFloat(2)}));
    EXPECT_EQ(effect(id)->parameters().get("radius"), ParameterValue::ofFloat(2));
    EXPECT_EQ(undoCount(), before) << "the first value of a name leaves no undo entry";

    // A later set, of another kind even, is stored unchanged and undone to the previous value.
    dispatch(SetEffectParameterCommand(
        {.clipID = clip, .effectID = id, .parameterName = "radius", .value = ParameterValue::ofInt(7)}));
    EXPECT_EQ(effect(id)->parameters().get("radius"), ParameterValue::ofInt(7));
    EXPECT_EQ(engine->dispatcher().undoDescription(), "Set Effect Parameter");
    // The step back goes from the integer 7 to the float 2, so the kind of the value is restored
    // along with its number.
    ASSERT_TRUE(undo());
    EXPECT_EQ(effect(id)->parameters().get("radius"), ParameterValue::ofFloat(2));
    ASSERT_TRUE(redo());
    EXPECT_EQ(effect(id)->parameters().get("radius"), ParameterValue::ofInt(7));
}

// The inverse of a toggle stores the flag it found, not the opposite of the flag it set. The two
// differ when a toggle changes nothing.
TEST_F(EffectCommandTest, ToggleIsUndoneToThePreviousFlagEvenWhenItDidNotChange) {
    const auto id = addEffect("builtin.brightness", "A");
    dispatch(ToggleEffectCommand({.clipID = clip, .effectID = id, .isEnabled = false}));
    EXPECT_FALSE(effect(id)->isEnabled());
    EXPECT_EQ(engine->dispatcher().undoDescription(), "Toggle Effect");
    dispatch(ToggleEffectCommand({.clipID = clip, .effectID = id, .isEnabled = false}));
    // Three entries: the add and the two toggles.
    EXPECT_EQ(undoCount(), 3u) << "a toggle to the same state is still a step";

    // The second toggle found the effect already disabled, so undoing it leaves it disabled. The
    // next undo reaches the first toggle, which found it enabled.
    ASSERT_TRUE(undo());
    EXPECT_FALSE(effect(id)->isEnabled());
    ASSERT_TRUE(undo());
    EXPECT_TRUE(effect(id)->isEnabled());
    ASSERT_TRUE(redo());
    EXPECT_FALSE(effect(id)->isEnabled());
}

// Checks the resulting order and also the exact indexes stored in the inverse, since the same from
// and to rule applies when the move is undone.
TEST_F(EffectCommandTest, MovesFollowTheStackRuleAndAreUndoneExactly) {
    // One move from the order A, B, C, D, the order it leaves, and the indexes its inverse must
    // carry.
    struct Case {
        std::int64_t from, to;
        std::vector<std::string> after;
        std::int64_t inverseFrom, inverseTo;
    };
    // The target index counts positions before the effect is lifted out, so a move down lands one
    // lower: 0 to 4 puts A at 3, and 1 to 2 leaves B at 1. The inverse starts from the landing
    // place and adds one when it moves down again: 2 to 1 puts C at 1, and its way back is 1 to 3.
    const std::vector<Case> cases = {
        {0, 4, {"B", "C", "D", "A"}, 3, 0},
        {3, 0, {"D", "A", "B", "C"}, 0, 4},
        {1, 2, {"A", "B", "C", "D"}, 1, 1},
        {2, 1, {"A", "C", "B", "D"}, 1, 3},
    };
    for (const char* name : {"A", "B", "C", "D"}) addEffect("builtin.brightness", name);
    const std::vector<std::string> original{"A", "B", "C", "D"};
    // Each case is undone before the next begins, so all of them start from A, B, C, D.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + "→" + std::to_string(c.to));
        dispatch(MoveEffectCommand({.clipID = clip, .fromIndex = c.from, .toIndex = c.to}));
        EXPECT_EQ(names(), c.after);
        const auto entries = engine->dispatcher().undoEntries();
        // Casting to a reference throws if the inverse is another kind of command, which fails the
        // test before any index is read.
        const auto& inverse = dynamic_cast<const MoveEffectCommand&>(*entries.back().inverse);
        EXPECT_EQ(entries.back().description, "Reorder Effect");
        EXPECT_EQ(inverse->fromIndex, c.inverseFrom);
        EXPECT_EQ(inverse->toIndex, c.inverseTo);
        ASSERT_TRUE(undo());
        EXPECT_EQ(names(), original);
    }

    const auto steps = undoCount();
    // With four effects the source may be 0 to 3 and the target 0 to 4, so 4 is refused as a
    // source though it is a valid target. The 64-bit extremes would expose arithmetic done before
    // the range check, or a narrowing conversion.
    for (const auto& [from, to] : std::vector<std::pair<std::int64_t, std::int64_t>>{
             {5, 0}, {4, 0}, {-1, 0}, {0, 5}, {0, -1}, {INT64_MAX, 0}, {0, INT64_MIN}})
        EXPECT_EQ(refusal(MoveEffectCommand({.clipID = clip, .fromIndex = from, .toIndex = to})),
                  validationError("Effect index out of range"))
            << from << "→" << to;
    EXPECT_EQ(names(), original);
    EXPECT_EQ(undoCount(), steps);
    // An unknown clip counts as an empty stack, in which even index 0 is out of range; the error
    // is the same as for a bad index.
    EXPECT_EQ(refusal(MoveEffectCommand({.clipID = Uuid::random(), .fromIndex = 0, .toIndex = 0})),
              validationError("Effect index out of range"));
}

// The times arrive as 2, 1, 3, so the sorted track shows that keyframes are placed by time and not
// by order of arrival.
TEST_F(EffectCommandTest, KeyframesAreAddedSortedAndLinearWithOnePerTime) {
    const auto id = addEffect("builtin.vibrance", "A");
    for (const auto& [seconds, value] : std::vector<std::pair<std::int64_t, double>>{{2, 0.2}, {1, 0.1}, {3, 0.3}})
        dispatch(AddKeyframeCommand({.clipID = clip,
                                     .effectID = id,
                                     .parameterName = "amount",
                                     .time = Rational(seconds, 1),
                                     .value = ParameterValue::ofFloat(value)}));
    auto track = keyframes(id, "amount");
    ASSERT_EQ(track.size(), 3u);
    EXPECT_EQ(track[0].time, Rational(1, 1));
    EXPECT_EQ(track[1].time, Rational(2, 1));
    EXPECT_EQ(track[2].time, Rational(3, 1));
    // The command is given no interpolation, and the stored keyframe is linear.
    for (const auto& keyframe : track)
        EXPECT_TRUE(std::holds_alternative<KeyframeTrack::Keyframe::Linear>(keyframe.interpolation));
    EXPECT_EQ(engine->dispatcher().undoDescription(), "Add Keyframe");

    // Undo of a fresh keyframe removes it; the track stays.
    ASSERT_TRUE(undo());
    ASSERT_TRUE(undo());
    ASSERT_TRUE(undo());
    EXPECT_TRUE(effect(id)->keyframeTracks().contains("amount"));
    EXPECT_TRUE(keyframes(id, "amount").empty());
    // Undo ran back to the first add dispatched, so one redo brings back the keyframe at two
    // seconds alone.
    ASSERT_TRUE(redo());
    EXPECT_EQ(keyframes(id, "amount").size(), 1u);
}

// A track holds at most one keyframe per time, so an add at an occupied time has to keep the old
// keyframe for its undo.
TEST_F(EffectCommandTest, AddingAtAnOccupiedTimeReplacesAndItsUndoRestoresTheReplacedKeyframe) {
    const auto id = addEffect("builtin.vibrance", "A");
    // Set directly on the instance, because the add command would make it linear. The hold
    // interpolation then shows whether undo restores more than the value.
    const KeyframeTrack::Keyframe held{.time = Rational(1, 2),
                                       .value = ParameterValue::ofFloat(0.5),
                                       .interpolation = KeyframeTrack::Keyframe::Hold{}};
    effect(id)->addKeyframe("amount", held);
    effect(id)->addKeyframe("amount", {.time = Rational(2, 1),
                                       .value = ParameterValue::ofFloat(1),
                                       .interpolation = KeyframeTrack::Keyframe::Linear{}});

    // [2, 4] and [1, 2] name the same time.
    dispatch(AddKeyframeCommand({.clipID = clip,
                                 .effectID = id,
                                 .parameterName = "amount",
                                 .time = Rational(2, 4),
                                 .value = ParameterValue::ofFloat(0.9)}));
    // The count stays at two: the keyframe at one half was replaced, value and interpolation both,
    // and still sorts first.
    auto track = keyframes(id, "amount");
    ASSERT_EQ(track.size(), 2u);
    EXPECT_EQ(track[0].value, ParameterValue::ofFloat(0.9));
    EXPECT_TRUE(std::holds_alternative<KeyframeTrack::Keyframe::Linear>(track[0].interpolation));

    ASSERT_TRUE(undo());
    track = keyframes(id, "amount");
    ASSERT_EQ(track.size(), 2u);
    EXPECT_EQ(track[0], held) << "the replaced keyframe comes back with its value and interpolation";
    // A second round of redo and undo checks that the replaced keyframe is still available after
    // the command has run again.
    ASSERT_TRUE(redo());
    EXPECT_EQ(keyframes(id, "amount")[0].value, ParameterValue::ofFloat(0.9));
    ASSERT_TRUE(undo());
    EXPECT_EQ(keyframes(id, "amount")[0], held);
}

TEST_F(EffectCommandTest, RemoveKeyframeTakesExactlyThatTimeAndIsNotUndoable) {
    const auto id = addEffect("builtin.vibrance", "A");
    for (const std::int64_t seconds : {1, 2})
        dispatch(AddKeyframeCommand({.clipID = clip,
                                     .effectID = id,
                                     .parameterName = "amount",
                                     .time = Rational(seconds, 1),
                                     .value = ParameterValue::ofFloat(0)}));
    // Taken after the adds, so a difference at the end could come from the removals alone.
    const auto steps = undoCount();

    // 4/2 equals two seconds, so the match is by value and not by numerator and denominator.
    dispatch(
        RemoveKeyframeCommand({.clipID = clip, .effectID = id, .parameterName = "amount", .time = Rational(4, 2)}));
    auto track = keyframes(id, "amount");
    ASSERT_EQ(track.size(), 1u);
    EXPECT_EQ(track[0].time, Rational(1, 1));

    // Nothing at that time, or no track at all: success without change.
    dispatch(
        RemoveKeyframeCommand({.clipID = clip, .effectID = id, .parameterName = "amount", .time = Rational(3, 1)}));
    dispatch(RemoveKeyframeCommand({.clipID = clip, .effectID = id, .parameterName = "other", .time = Rational(1, 1)}));
    EXPECT_EQ(keyframes(id, "amount").size(), 1u);
    // Looking for a keyframe under a new name must not leave an empty track behind.
    EXPECT_FALSE(effect(id)->keyframeTracks().contains("other"));
    EXPECT_EQ(undoCount(), steps);
}

TEST_F(EffectCommandTest, KeyframeTimesTheMediaLayerCannotCarryAreRefused) {
    const auto id = addEffect("builtin.vibrance", "A");
    // One time is invalid as such; the other has a denominator of 2 to the power 40, which does
    // not fit in 32 bits. The 1 is widened before the shift because shifting a 32-bit int that far
    // is undefined.
    for (const auto& time : {Rational::invalid(), Rational(1, std::int64_t{1} << 40)}) {
        // Compares the error code and not the message, so the wording for bad times can change
        // freely.
        EXPECT_EQ(refusal(AddKeyframeCommand({.clipID = clip,
                                              .effectID = id,
                                              .parameterName = "amount",
                                              .time = time,
                                              .value = ParameterValue::ofFloat(0)}))
                      .code(),
                  CommandBus::CommandError::Code::validationFailed);
        EXPECT_EQ(
            refusal(RemoveKeyframeCommand({.clipID = clip, .effectID = id, .parameterName = "amount", .time = time}))
                .code(),
            CommandBus::CommandError::Code::validationFailed);
    }
    // The refusals come before the track is touched, so not even an empty one exists.
    EXPECT_TRUE(effect(id)->keyframeTracks().empty());
}

TEST_F(EffectCommandTest, UnknownClipsAndParameterNamesAreRefusedAndChangeNothing) {
    // A catalogue effect has a known set of parameters, so other names are refused. The effects
    // outside the catalogue used above accept new names.
    const auto id = addEffect("builtin.gaussianBlur", "Blur");
    const auto steps = undoCount();
    const auto missing = Uuid::random();
    EXPECT_EQ(refusal(AddEffectCommand({.clipID = missing, .pluginID = "builtin.brightness", .effectName = "B"})),
              validationError("Clip not found: " + missing.string()));
    EXPECT_FALSE(engine->effectStacks().existingStack(missing));
    // The message uses the name the effect was added under, "Blur", and not its plug-in id.
    EXPECT_EQ(refusal(SetEffectParameterCommand(
                  {.clipID = clip, .effectID = id, .parameterName = "radiuss", .value = ParameterValue::ofFloat(3)})),
              validationError("Effect Blur has no parameter radiuss"));
    EXPECT_EQ(refusal(AddKeyframeCommand({.clipID = clip,
                                          .effectID = id,
                                          .parameterName = "strength",
                                          .time = Rational(1, 1),
                                          .value = ParameterValue::ofFloat(1)})),
              validationError("Effect Blur has no parameter strength"));
    // A refused set must leave no value under the misspelt name, or a later set of that name would
    // find one to replace.
    EXPECT_FALSE(effect(id)->parameters().get("radiuss"));
    EXPECT_TRUE(effect(id)->keyframeTracks().empty());
    EXPECT_EQ(names(), std::vector<std::string>{"Blur"});
    EXPECT_EQ(undoCount(), steps);
    // The effect's own parameter is taken.
    dispatch(SetEffectParameterCommand(
        {.clipID = clip, .effectID = id, .parameterName = "radius", .value = ParameterValue::ofFloat(3)}));
    EXPECT_EQ(effect(id)->parameters().get("radius"), ParameterValue::ofFloat(3));
}

}  // namespace
