/*
 * Edits the effect stacks of clips: adding, removing, switching and reordering effects, and
 * setting their parameters and keyframes. Handlers with a validate step refuse bad input there,
 * while checks that need the effect instance itself run in execute, ahead of the first change.
 * Execute finds the instance by clip id and effect id, reads the state it is about to overwrite,
 * changes the shared instance or stack in place, and returns a command that puts the old state
 * back. Removing a keyframe, or setting a parameter that had no value before, returns no such
 * command. The table at the end ties the handlers to the engine's effect stacks and timeline
 * lookup.
 */
#include "OrvantaAPI/Handlers/EffectCommandHandlers.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "EffectsEngine/BuiltInEffects.h"
#include "EffectsEngine/EffectValueChecks.h"
#include "OrvantaAPI/Handlers/HandlerChecks.h"
#include "OrvantaAPI/Wiring/CommandWiring.h"

namespace OrvantaAPI {

using CommandBus::AnyCommand;
using CommandBus::CommandError;
using EffectsEngine::EffectInstance;
using EffectsEngine::EffectStack;
using EffectsEngine::KeyframeTrack;
using Platform::Core::Task;
using Platform::Core::Uuid;

namespace {

/// An effect found on a clip: its stack, its index there and the instance.
struct FoundEffect {
    // Shared ownership keeps the stack and the instance alive while a handler works, even after
    // the instance has been taken out of the stack.
    std::shared_ptr<EffectStack> stack;
    // Zero-based, and valid only until the stack is next changed, so it has to be used before any
    // insert, move or removal.
    std::int64_t index;
    std::shared_ptr<EffectInstance> effect;
};

/// The first instance with `effectID` in the clip's stack; nothing when the clip has no stack (none is made).
std::optional<FoundEffect> findEffect(const EffectStackStore& store, const Uuid& clipID, const Uuid& effectID) {
    // Uses existingStack rather than stack, so a mere lookup leaves the store as it was.
    auto stack = store.existingStack(clipID);
    if (!stack) return std::nullopt;
    const auto& effects = stack->effects();
    const auto found =
        std::find_if(effects.begin(), effects.end(), [&](const auto& effect) { return effect->id() == effectID; });
    if (found == effects.end()) return std::nullopt;
    // The iterator distance gives the index: in a stack of A, B, C, finding C yields 2.
    return FoundEffect{stack, found - effects.begin(), *found};
}

// The throwing form of findEffect for use in execute. A clip without a stack and a stack without
// the effect give the same executionFailed error, with the caller's message.
FoundEffect requireEffect(const EffectStackStore& store, const Uuid& clipID, const Uuid& effectID,
                          const char* message = "Effect not found") {
    auto found = findEffect(store, clipID, effectID);
    if (!found) throw CommandError::executionFailed(message);
    return std::move(*found);
}

// A number beyond what the effect declares could stall the renderer (a blur of a million pixels) or
// overflow its arithmetic, so it is refused before anything changes.
void requireParameterInRange(const EffectsEngine::EffectInstance& effect, const std::string& parameter,
                             const CoreMediaPlus::ParameterValue& value) {
    // The refusal carries its own message and is empty when the value is acceptable. The lookup
    // goes by plugin id, so the limits belong to the kind of effect and not to the single
    // instance.
    if (auto refusal = EffectsEngine::BuiltInEffects::rangeRefusal(effect.pluginID(), parameter, value))
        throw CommandError::validationFailed(*refusal);
}

/// True when an effect of any clip has `effectID`.
bool effectIDInUse(const EffectStackStore& store, const Uuid& effectID) {
    // Searches the stacks of every clip in the store, not just the target clip, so an id used on
    // one clip is also refused for another.
    for (const auto& clipID : store.clipIDs()) {
        if (findEffect(store, clipID, effectID)) return true;
    }
    return false;
}

// A built-in effect names its parameters; an effect from outside the catalogue takes any name.
void requireParameter(const EffectStackStore& store, const Uuid& clipID, const Uuid& effectID,
                      const std::string& name) {
    const auto found = findEffect(store, clipID, effectID);
    if (!found) return;  // execution reports the missing effect
    // A null descriptor means the plugin id is not in the built-in catalogue, so there is no list
    // of names to check against.
    const auto* descriptor = EffectsEngine::BuiltInEffects::descriptor(found->effect->pluginID());
    if (!descriptor) return;
    const bool known =
        std::ranges::any_of(descriptor->parameterDescriptors, [&](const auto& p) { return p.name() == name; });
    if (!known) throw CommandError::validationFailed("Effect " + found->effect->name() + " has no parameter " + name);
}

// Counts a clip without a stack as having zero effects, so the index checks work before the first
// effect is added.
std::int64_t effectCount(const EffectStackStore& store, const Uuid& clipID) {
    const auto stack = store.existingStack(clipID);
    return stack ? static_cast<std::int64_t>(stack->effects().size()) : 0;
}

}  // namespace

// MARK: Add and remove

void AddEffectHandler::validate(const AddEffectCommand& command) {
    // The clip is checked only when the handler was given a timeline; without one, any clip id
    // passes this step.
    if (timeline_) requireClip(*timeline_, command->clipID);
    // Other commands address an effect by its id and findEffect returns the first match, so a
    // second effect with the same id on a clip could not be reached.
    if (command->effectID && effectIDInUse(effectStacks_, *command->effectID))
        throw CommandError::validationFailed("Effect already exists: " + command->effectID->string());
    // An index equal to the count is allowed and means the end. With two effects, 0, 1 and 2 pass
    // and 3 is refused; on a clip without a stack only 0 passes.
    if (command->index && (*command->index < 0 || *command->index > effectCount(effectStacks_, command->clipID)))
        throw CommandError::validationFailed("Effect index out of range");
    // Its own values are held to the catalogue like those set one by one later.
    const auto& fields = command.fields();
    // Missing parameters are checked as an empty map here; execute fills in the catalogue defaults
    // instead.
    const auto values = fields.parameters ? fields.parameters->toMap() : CoreMediaPlus::ParameterValues::Map{};
    const auto keyframes = fields.keyframeTracks ? fields.keyframeTracks->tracks : EffectsEngine::KeyframeTracks{};
    if (auto refusal = EffectsEngine::effectValuesRefusal(fields.pluginID, values, keyframes))
        throw CommandError::validationFailed(*refusal);
}

Task<AnyCommand> AddEffectHandler::execute(const AddEffectCommand& command) {
    const auto& fields = command.fields();
    // The clip may have no stack yet, which validate accepts, so this calls stack and not
    // existingStack and uses the result without a null test.
    auto stack = effectStacks_.stack(fields.clipID);
    // A given id is kept, which lets the undo of a removal bring the effect back under the id that
    // other commands in the history still name. Only without one is a random id used.
    auto effect = std::make_shared<EffectInstance>(
        fields.effectID.value_or(Uuid::random()), fields.pluginID, fields.effectName,
        fields.parameters ? fields.parameters->toMap() : EffectsEngine::BuiltInEffects::defaultValues(fields.pluginID));
    if (fields.isEnabled) effect->setEnabled(*fields.isEnabled);
    if (fields.keyframeTracks) effect->setKeyframeTracks(fields.keyframeTracks->tracks);

    const auto count = static_cast<std::int64_t>(stack->effects().size());
    // Inserting edits a copy of the list and hands it back whole. With A, B in the stack, index 1
    // gives A, new, B, while index 2 equals the count and takes the append branch, as does a
    // missing index.
    if (fields.index && *fields.index < count) {
        auto effects = stack->effects();
        effects.insert(effects.begin() + *fields.index, effect);
        stack->setEffects(std::move(effects));
    } else {
        stack->append(effect);
    }
    // Takes the id from the instance, since the command may not have carried one.
    co_return CommandBus::makeCommand(RemoveEffectCommand({.clipID = fields.clipID, .effectID = effect->id()}));
}

Task<AnyCommand> RemoveEffectHandler::execute(const RemoveEffectCommand& command) {
    // The returned struct is held by value to the end of the function, so the effect reference
    // below stays valid after the removal.
    const auto found = requireEffect(effectStacks_, command->clipID, command->effectID, "Effect not found on clip");
    const auto& effect = *found.effect;
    // Read everything the undo needs before the instance leaves the stack.
    AddEffectCommand inverse({.clipID = command->clipID,
                              .pluginID = effect.pluginID(),
                              .effectName = effect.name(),
                              .effectID = effect.id(),
                              .index = found.index,
                              .isEnabled = effect.isEnabled(),
                              .parameters = EffectParameterMap::from(effect.parameters()),
                              .keyframeTracks = EffectKeyframeTracks{effect.keyframeTracks()}});
    if (!found.stack->remove(found.index)) throw CommandError::executionFailed("Effect not found on clip");
    co_return CommandBus::makeCommand(std::move(inverse));
}

// MARK: Parameters, switch and order

void SetEffectParameterHandler::validate(const SetEffectParameterCommand& command) {
    // Checks the name only. The value is checked in execute, where the instance is at hand.
    requireParameter(effectStacks_, command->clipID, command->effectID, command->parameterName);
}

Task<AnyCommand> SetEffectParameterHandler::execute(const SetEffectParameterCommand& command) {
    const auto found = requireEffect(effectStacks_, command->clipID, command->effectID);
    requireParameterInRange(*found.effect, command->parameterName, command->value);
    // Must be read before setParameter, which would replace the value the undo needs.
    const auto previous = found.effect->parameters().get(command->parameterName);
    found.effect->setParameter(command->parameterName, command->value);
    // With no earlier value there is nothing to set back, so no inverse is returned.
    if (!previous) co_return nullptr;
    co_return CommandBus::makeCommand(SetEffectParameterCommand({.clipID = command->clipID,
                                                                 .effectID = command->effectID,
                                                                 .parameterName = command->parameterName,
                                                                 .value = *previous}));
}

Task<AnyCommand> ToggleEffectHandler::execute(const ToggleEffectCommand& command) {
    const auto found = requireEffect(effectStacks_, command->clipID, command->effectID);
    // The inverse restores the state found here and does not simply flip the new one, so switching
    // on an effect that is already on undoes to on.
    const bool previous = found.effect->isEnabled();
    found.effect->setEnabled(command->isEnabled);
    co_return CommandBus::makeCommand(
        ToggleEffectCommand({.clipID = command->clipID, .effectID = command->effectID, .isEnabled = previous}));
}

void MoveEffectHandler::validate(const MoveEffectCommand& command) {
    const auto count = effectCount(effectStacks_, command->clipID);
    const auto from = command->fromIndex;
    // The target is a gap position counted before the move, so it may equal the count. With three
    // effects, moving 0 to 3 puts the effect last, at index 2.
    const auto to = command->toIndex;
    // Compare before any arithmetic so that extreme indices cannot overflow.
    const bool valid = from >= 0 && from < count && to >= 0 && to <= count && (from < to ? to - 1 : to) < count;
    if (!valid) throw CommandError::validationFailed("Effect index out of range");
}

Task<AnyCommand> MoveEffectHandler::execute(const MoveEffectCommand& command) {
    const auto from = command->fromIndex;
    const auto to = command->toIndex;
    auto stack = effectStacks_.existingStack(command->clipID);
    if (!stack || !stack->move(from, to)) throw CommandError::executionFailed("Effect index out of range");
    // The effect now sits at `to − 1` (moved later) or `to`; the move back names the position before which it
    // goes, counted with the effect still in place.
    const std::int64_t inverseFrom = from < to ? to - 1 : to;
    // Moving 2 to 0 leaves the effect at 0, and its inverse is 0 to 3, which lands on 2 again.
    // Moving 0 to 3 leaves it at 2, and its inverse is 2 to 0.
    const std::int64_t inverseTo = from > to ? from + 1 : from;
    co_return CommandBus::makeCommand(
        MoveEffectCommand({.clipID = command->clipID, .fromIndex = inverseFrom, .toIndex = inverseTo}));
}

// MARK: Keyframes

void AddKeyframeHandler::validate(const AddKeyframeCommand& command) {
    requireRepresentableTime(command->time, "keyframe time");
    requireParameter(effectStacks_, command->clipID, command->effectID, command->parameterName);
}

Task<AnyCommand> AddKeyframeHandler::execute(const AddKeyframeCommand& command) {
    const auto found = requireEffect(effectStacks_, command->clipID, command->effectID);
    requireParameterInRange(*found.effect, command->parameterName, command->value);
    // The keyframe this add replaces, if any: the undo puts it back.
    std::optional<KeyframeTrack::Keyframe> replaced;
    // A reference into the live instance, so the old keyframe is copied out of it before
    // addKeyframe changes the tracks.
    const auto& tracks = found.effect->keyframeTracks();
    if (const auto track = tracks.find(command->parameterName); track != tracks.end()) {
        for (const auto& keyframe : track->second.keyframes) {
            if (keyframe.time == command->time) replaced = keyframe;
        }
    }
    // A command without an interpolation gets a linear keyframe.
    found.effect->addKeyframe(command->parameterName,
                              {.time = command->time,
                               .value = command->value,
                               .interpolation = command->interpolation ? command->interpolation->value
                                                                       : KeyframeTrack::Keyframe::InterpolationType(
                                                                             KeyframeTrack::Keyframe::Linear{})});
    // If the parameter had value 5 at this time and 8 is added there, the undo adds 5 again with
    // its old interpolation; removing the keyframe would lose the 5.
    if (replaced) {
        co_return CommandBus::makeCommand(
            AddKeyframeCommand({.clipID = command->clipID,
                                .effectID = command->effectID,
                                .parameterName = command->parameterName,
                                .time = replaced->time,
                                .value = replaced->value,
                                .interpolation = KeyframeInterpolation{replaced->interpolation}}));
    }
    co_return CommandBus::makeCommand(RemoveKeyframeCommand({.clipID = command->clipID,
                                                             .effectID = command->effectID,
                                                             .parameterName = command->parameterName,
                                                             .time = command->time}));
}

void RemoveKeyframeHandler::validate(const RemoveKeyframeCommand& command) {
    requireRepresentableTime(command->time, "keyframe time");
}

Task<AnyCommand> RemoveKeyframeHandler::execute(const RemoveKeyframeCommand& command) {
    const auto found = requireEffect(effectStacks_, command->clipID, command->effectID);
    const auto& tracks = found.effect->keyframeTracks();
    const auto track = tracks.find(command->parameterName);
    const auto at = [&](const KeyframeTrack::Keyframe& keyframe) { return keyframe.time == command->time; };
    // The end test has to come first, because the second test reads through the iterator. Times
    // are compared for equality, so a keyframe close to the given time does not count.
    if (track == tracks.end() || std::ranges::none_of(track->second.keyframes, at))
        throw CommandError::validationFailed("No keyframe of " + command->parameterName + " at that time");
    found.effect->removeKeyframe(command->parameterName, command->time);
    co_return nullptr;
}

// One wiring row per command; the handlers look clip ids up in the engine's timeline.
constexpr CommandWiringRow effectRows[] = {
    wire<AddEffectHandler, effectStacksOf, timelineLookupOf>(),
    wire<RemoveEffectHandler, effectStacksOf, timelineLookupOf>(),
    wire<SetEffectParameterHandler, effectStacksOf, timelineLookupOf>(),
    wire<ToggleEffectHandler, effectStacksOf, timelineLookupOf>(),
    wire<MoveEffectHandler, effectStacksOf, timelineLookupOf>(),
    wire<AddKeyframeHandler, effectStacksOf, timelineLookupOf>(),
    wire<RemoveKeyframeHandler, effectStacksOf, timelineLookupOf>(),
};

// The table is a constant at namespace scope, so its rows exist for the whole run of the program.
CommandGroup effectCommands() { return effectRows; }

}  // namespace OrvantaAPI
