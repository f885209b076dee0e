// JSON forms of the effect-stack, keyframe and transition records.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "CommandBus/CommandRegistry.h"
#include "EffectCommandFixture.h"
#include "OrvantaAPI/Commands/EffectCommands.h"

namespace {

using namespace OrvantaAPITesting;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::Rational;
using EffectsEngine::KeyframeTrack;
using OrvantaAPI::AddEffectCommand;
using OrvantaAPI::AddKeyframeCommand;
using OrvantaAPI::AddTransitionCommand;
using OrvantaAPI::MoveEffectCommand;
using OrvantaAPI::RemoveEffectCommand;
using OrvantaAPI::RemoveKeyframeCommand;
using OrvantaAPI::RemoveTransitionCommand;
using OrvantaAPI::SetEffectParameterCommand;
using OrvantaAPI::ToggleEffectCommand;
using Platform::Core::Uuid;
using Json = nlohmann::json;
using Platform::Core::Json::DecodeError;

// Checks how the effect, keyframe and transition command records are written to JSON and read
// back, and which malformed objects their decoders refuse. Most tests build a record, send it
// through roundTrip() as text and inspect the fields of the copy; the refusal test starts from
// valid JSON and breaks one thing at a time. The last test needs a running engine from the
// fixture, because it decodes through the shared registry and dispatches the result. The two
// constants are plain identifiers that also stand in for second clips and transitions, so no
// object needs to exist behind them.
const Uuid clip = *Uuid::parse("11111111-2222-4333-8444-555555555555");
const Uuid effect = *Uuid::parse("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE");

template <class C>
C roundTrip(const C& command) {
    // Dumping to text and parsing again makes the copy depend on nothing but what was written.
    // Callers then read single fields, so a failure points at the field that was lost.
    return C::fromJson(Json::parse(command.toJson().dump()));
}

// The keyframes are added out of time order (3/2, 0, 5), and each has a different value kind and
// interpolation: hold, bezier and linear. The second track has no keyframes, so an empty track
// must survive as well. The result is the same on each call, which lets a test build a record from
// one call and compare with another.
OrvantaAPI::EffectKeyframeTracks sampleTracks() {
    KeyframeTrack track;
    track.addKeyframe({.time = Rational(3, 2),
                       .value = ParameterValue::ofFloat(1),
                       .interpolation = KeyframeTrack::Keyframe::Hold{}});
    track.addKeyframe({.time = Rational(0, 1),
                       .value = ParameterValue::ofColor(1, 0, 0, 1),
                       .interpolation = KeyframeTrack::easeIn.bezier()});
    track.addKeyframe({.time = Rational(5, 1),
                       .value = ParameterValue::ofInt(2),
                       .interpolation = KeyframeTrack::Keyframe::Linear{}});
    return {{{"amount", track}, {"empty", KeyframeTrack{}}}};
}

TEST(EffectCommandRecords, TypeIdentifiersDescriptionsAndFlags) {
    // Commands are held type-erased, so identifiers, descriptions and flags are read through the
    // common command interface, as code that does not know the concrete type would read them.
    struct Row {
        CommandBus::AnyCommand command;
        const char* identifier;
        const char* description;
    };
    const std::vector<Row> rows = {
        {CommandBus::makeCommand(AddEffectCommand({.clipID = clip, .pluginID = "p", .effectName = "n"})),
         "effects.addEffect", "Add Effect"},
        {CommandBus::makeCommand(RemoveEffectCommand({.clipID = clip, .effectID = effect})), "effects.removeEffect",
         "Remove Effect"},
        {CommandBus::makeCommand(SetEffectParameterCommand(
             {.clipID = clip, .effectID = effect, .parameterName = "p", .value = ParameterValue::ofBool(true)})),
         "effects.setParameter", "Set Effect Parameter"},
        {CommandBus::makeCommand(ToggleEffectCommand({.clipID = clip, .effectID = effect, .isEnabled = true})),
         "effects.toggleEffect", "Toggle Effect"},
        {CommandBus::makeCommand(MoveEffectCommand({.clipID = clip, .fromIndex = 0, .toIndex = 1})),
         "effects.moveEffect", "Reorder Effect"},
        {CommandBus::makeCommand(AddKeyframeCommand({.clipID = clip,
                                                     .effectID = effect,
                                                     .parameterName = "p",
                                                     .time = {},
                                                     .value = ParameterValue::ofInt(1)})),
         "effects.addKeyframe", "Add Keyframe"},
        {CommandBus::makeCommand(
             RemoveKeyframeCommand({.clipID = clip, .effectID = effect, .parameterName = "p", .time = {}})),
         "effects.removeKeyframe", "Remove Keyframe"},
        {CommandBus::makeCommand(
             AddTransitionCommand({.clipAID = clip, .clipBID = effect, .transitionType = "t", .duration = {}})),
         "effects.addTransition", "Add Transition"},
        {CommandBus::makeCommand(RemoveTransitionCommand({.transitionID = effect})), "effects.removeTransition",
         "Remove Transition"},
    };
    // Identifier and undo text are separate strings and need not match: moveEffect is described as
    // "Reorder Effect".
    for (const auto& row : rows) {
        EXPECT_EQ(row.command->typeIdentifier(), row.identifier);
        EXPECT_EQ(row.command->undoDescription(), row.description);
        EXPECT_TRUE(row.command->isMutating()) << row.identifier;
    }
}

TEST(EffectCommandRecords, RequiredFieldsRoundTripUnderTheirKeys) {
    // Whole-object equality pins the key names and the tagged form of a value, here a "point"
    // object with x and y. Both 0.5 and 0.25 are exact in binary, so comparing them is not upset
    // by rounding.
    const auto set = SetEffectParameterCommand(
        {.clipID = clip, .effectID = effect, .parameterName = "center", .value = ParameterValue::ofPoint(0.5, 0.25)});
    EXPECT_EQ(set.toJson(), Json::parse(R"({"clipID": "11111111-2222-4333-8444-555555555555",
        "effectID": "AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE", "parameterName": "center",
        "value": {"point": {"x": 0.5, "y": 0.25}}})"));
    EXPECT_EQ(roundTrip(set)->value, ParameterValue::ofPoint(0.5, 0.25));

    // The record carries indexes as they are: -2 survives the round trip, so decoding does not
    // check the range of an index.
    const auto move = roundTrip(MoveEffectCommand({.clipID = clip, .fromIndex = 3, .toIndex = -2}));
    EXPECT_EQ(move->clipID, clip);
    EXPECT_EQ(move->fromIndex, 3);
    EXPECT_EQ(move->toIndex, -2);
    EXPECT_FALSE(roundTrip(ToggleEffectCommand({.clipID = clip, .effectID = effect, .isEnabled = false}))->isEnabled);
    EXPECT_EQ(roundTrip(RemoveEffectCommand({.clipID = clip, .effectID = effect}))->effectID, effect);
    EXPECT_EQ(roundTrip(RemoveTransitionCommand({.transitionID = effect}))->transitionID, effect);

    // One object covers three reading rules: a lowercase UUID equals the uppercase constant, the
    // time [10, 4] is reduced to 5/2, and the additional "type" key is ignored. Writing it again
    // gives [5, 2].
    const auto remove = RemoveKeyframeCommand::fromJson(Json::parse(
        R"({"clipID": "11111111-2222-4333-8444-555555555555", "effectID": "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee",
            "parameterName": "amount", "time": [10, 4], "type": "effects.removeKeyframe"})"));
    EXPECT_EQ(remove->effectID, effect) << "UUIDs read in either case";
    EXPECT_EQ(remove->time, Rational(5, 2));
    EXPECT_EQ(remove.toJson()["time"], Json::parse("[5, 2]"));
}

TEST(EffectCommandRecords, OptionalFieldsAreLeftOutWhenEmptyAndReadFromMissingOrNull) {
    const auto plain = AddEffectCommand({.clipID = clip, .pluginID = "builtin.brightness", .effectName = "Brightness"});
    // Equality with the three required keys shows that none of the five optional ones was written.
    EXPECT_EQ(plain.toJson(), Json::parse(R"({"clipID": "11111111-2222-4333-8444-555555555555",
        "pluginID": "builtin.brightness", "effectName": "Brightness"})"));
    auto withNulls = plain.toJson();
    for (const char* key : {"effectID", "index", "isEnabled", "parameters", "keyframeTracks"}) withNulls[key] = nullptr;
    const auto read = AddEffectCommand::fromJson(withNulls);
    // Each operand asks whether the optional holds a value, isEnabled included, so a stored false
    // would count as present here. One field that is set is enough to fail the check.
    EXPECT_FALSE(read->effectID || read->index || read->isEnabled || read->parameters || read->keyframeTracks);

    // Every optional field is set, with isEnabled false on purpose, to show that a stored false is
    // told apart from an unset flag.
    const auto full = roundTrip(
        AddEffectCommand({.clipID = clip,
                          .pluginID = "builtin.brightness",
                          .effectName = "Brightness",
                          .effectID = effect,
                          .index = 2,
                          .isEnabled = false,
                          .parameters = OrvantaAPI::EffectParameterMap{{{"amount", ParameterValue::ofFloat(0.5)},
                                                                        {"label", ParameterValue::ofString("x")}}},
                          .keyframeTracks = sampleTracks()}));
    EXPECT_EQ(full->effectID, effect);
    EXPECT_EQ(full->index, 2);
    // An empty optional does not compare equal to false, so this passes only if the flag was
    // written and read back. The index check above works the same way.
    EXPECT_EQ(full->isEnabled, false);
    EXPECT_EQ(full->parameters->values.at("label"), ParameterValue::ofString("x"));
    // Compares complete tracks, with times, values and interpolations, and includes the track
    // without keyframes.
    EXPECT_EQ(full->keyframeTracks, sampleTracks());

    // A time of 1/3 has no exact decimal form, so it comes back equal only because times travel as
    // two integers.
    const auto keyframe = roundTrip(
        AddKeyframeCommand({.clipID = clip,
                            .effectID = effect,
                            .parameterName = "amount",
                            .time = Rational(1, 3),
                            .value = ParameterValue::ofSize(2, 3),
                            .interpolation = OrvantaAPI::KeyframeInterpolation{KeyframeTrack::easeOut.bezier()}}));
    EXPECT_EQ(keyframe->time, Rational(1, 3));
    // The expected side is built as the variant type, so both the chosen alternative and its curve
    // must match.
    EXPECT_EQ(keyframe->interpolation->value,
              KeyframeTrack::Keyframe::InterpolationType(KeyframeTrack::easeOut.bezier()));
    // Without an interpolation the key is left out, so the record itself does not fill in a
    // default.
    EXPECT_FALSE(
        AddKeyframeCommand(
            {.clipID = clip, .effectID = effect, .parameterName = "a", .time = {}, .value = ParameterValue::ofInt(0)})
            .toJson()
            .contains("interpolation"));

    const auto transition = AddTransitionCommand(
        {.clipAID = clip, .clipBID = effect, .transitionType = "wipeLeft", .duration = Rational(1, 2)});
    EXPECT_FALSE(transition.toJson().contains("transitionID"));
    EXPECT_EQ(roundTrip(AddTransitionCommand({.clipAID = clip,
                                              .clipBID = effect,
                                              .transitionType = "wipeLeft",
                                              .duration = Rational(1, 2),
                                              .transitionID = clip}))
                  ->transitionID,
              clip);
}

TEST(EffectCommandRecords, MalformedObjectsAreRejected) {
    // The starting object is complete and valid, so each refusal below can come only from the one
    // key that its case changes.
    const auto valid = AddKeyframeCommand({.clipID = clip,
                                           .effectID = effect,
                                           .parameterName = "amount",
                                           .time = Rational(1, 2),
                                           .value = ParameterValue::ofFloat(1)})
                           .toJson();
    struct Case {
        const char* what;
        const char* key;
        Json value;  // null with `erase` removes the key
        bool erase;
    };
    // Missing and null are separate rows because a required field must refuse both. The
    // interpolation rows show that an optional field, once present, is still checked in full: an
    // unknown case name and a bezier without its tangents both fail.
    const std::vector<Case> cases = {
        {"missing time", "time", nullptr, true},
        {"null time", "time", nullptr, false},
        {"2.5 for a time", "time", 2.5, false},
        {"a malformed UUID", "effectID", "not-a-uuid", false},
        {"an unknown value case", "value", Json::parse(R"({"double": {"_0": 1}})"), false},
        {"a number as the parameter name", "parameterName", 3, false},
        {"an unknown interpolation", "interpolation", Json::parse(R"({"cubic": {}})"), false},
        {"a bezier without tangents", "interpolation", Json::parse(R"({"bezier": {}})"), false},
    };
    for (const auto& c : cases) {
        // Each case works on a fresh copy, otherwise the damage of one row would carry over and
        // hide whether the next is refused for its own reason.
        auto json = valid;
        if (c.erase) json.erase(c.key);
        else json[c.key] = c.value;
        EXPECT_THROW(AddKeyframeCommand::fromJson(json), DecodeError) << c.what;
    }
    // Numbers are not converted to fit: 1.5 is refused as an index, and below it the number 1 is
    // refused as a boolean.
    EXPECT_THROW(MoveEffectCommand::fromJson(Json::parse(
                     R"({"clipID": "11111111-2222-4333-8444-555555555555", "fromIndex": 1.5, "toIndex": 0})")),
                 DecodeError);
    EXPECT_THROW(
        ToggleEffectCommand::fromJson(Json::parse(
            R"({"clipID": "11111111-2222-4333-8444-555555555555", "effectID": "AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE", "isEnabled": 1})")),
        DecodeError);
    auto effectJson = AddEffectCommand({.clipID = clip, .pluginID = "p", .effectName = "n"}).toJson();
    // Everything in this keyframe is well formed except the time, whose denominator is 0. The
    // error must come out of the nested track up to the command's decoder.
    effectJson["keyframeTracks"] =
        Json::parse(R"({"amount": [{"time": [0, 0], "value": {"int": {"_0": 1}}, "interpolation": {"linear": {}}}]})");
    EXPECT_THROW(AddEffectCommand::fromJson(effectJson), DecodeError) << "an invalid keyframe time";
    // A track is a list of keyframes, so an empty object is refused even though it holds nothing
    // wrong inside.
    effectJson["keyframeTracks"] = Json::parse(R"({"amount": {}})");
    EXPECT_THROW(AddEffectCommand::fromJson(effectJson), DecodeError);
    // The bad tracks must go first; if they stayed, they would raise the error by themselves and
    // the parameter check below would prove nothing.
    effectJson.erase("keyframeTracks");
    // Parameter values need their type tag, as in {"int": {"_0": 1}}; a bare 1 does not say which
    // kind it is.
    effectJson["parameters"] = Json::parse(R"({"amount": 1})");
    EXPECT_THROW(AddEffectCommand::fromJson(effectJson), DecodeError);
}

// Takes the engine fixture under its own suite name, so the pure JSON tests above run without
// starting an engine.
class EffectCommandRegistryTest : public CommandEngineTest {};

TEST_F(EffectCommandRegistryTest, TheNineTypesDecodeThroughTheSharedRegistry) {
    // The test registers nothing itself; the types have to be in the shared registry by the time
    // the fixture is ready.
    auto& registry = CommandBus::CommandRegistry::shared();
    for (const char* id : {"effects.addEffect", "effects.removeEffect", "effects.setParameter", "effects.toggleEffect",
                           "effects.moveEffect", "effects.addKeyframe", "effects.removeKeyframe",
                           "effects.addTransition", "effects.removeTransition"})
        EXPECT_TRUE(registry.commandType(id)) << id;
    const auto decoded = registry.commandType("effects.addTransition")
                             ->decode(Json::parse(R"({"clipAID": "11111111-2222-4333-8444-555555555555",
                                 "clipBID": "AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE", "transitionType": "slideDown", "duration": [2, 4]})"));
    // The cast to a reference throws std::bad_cast if the registry built another type. The
    // reference points into the object owned by decoded, which must stay alive until the end of
    // the test.
    const auto& transition = dynamic_cast<const AddTransitionCommand&>(*decoded);
    // The duration was given as [2, 4] and is held as 1/2.
    EXPECT_EQ(transition->duration, Rational(1, 2));
    EXPECT_FALSE(transition->transitionID);

    // A decoded command runs like a built one: through the handler, which finds no such clips.
    EXPECT_EQ(refusal(transition), validationError("Clip not found: 11111111-2222-4333-8444-555555555555"));
    // The refused command must leave no trace: no transition was stored before the missing clip
    // was noticed.
    EXPECT_TRUE(engine->transitionStore().isEmpty());
}

}  // namespace
