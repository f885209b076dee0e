// The handlers of the effect-stack and keyframe commands and their wiring rows. Each holds the engine's
// effect-stack store and works on the stack of the command's clip. Given the timeline (as the engine does),
// adding an effect refuses a clip id that names no clip ("Clip not found: <ID>"); without it any clip id is
// accepted. Setting a parameter or adding a keyframe refuses a name that the effect, when it is one of the
// built-in effects, does not have ("Effect <name> has no parameter <parameter>"), a value of another kind than
// the parameter's descriptor gives and a number outside its range; effects from outside the catalogue take any
// name and value. They run validation and execution on the main executor, where the store and its
// stacks live.
//
// Only the add creates a stack for a clip that has none; a command that names an effect on a clip without
// a stack fails and leaves the store as it was. An effect is looked up as the first instance in stack order
// with the command's effect id.
//
// Inverses (the only undo these changes have):
//   add effect       → remove effect of the new instance;
//   remove effect    → add effect rebuilding the instance under its id, at its position, with its enabled
//                      flag, parameters and keyframe tracks;
//   set parameter    → set parameter with the previous value, or none when the name held no value;
//   toggle           → toggle with the previous flag (also when the flag did not change);
//   move             → the move that puts the effect back;
//   add keyframe     → remove keyframe at that time, or, when the add replaced a keyframe at the same time,
//                      add keyframe restoring the replaced one (its value and interpolation);
//   remove keyframe  → none.
#include "OrvantaAPI/Commands/EffectCommands.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommandBus/CommandHandler.h"
#include "EffectsEngine/BuiltInEffects.h"
#include "EffectsEngine/EffectValueChecks.h"
#include "OrvantaAPI/Handlers/HandlerChecks.h"
#include "OrvantaAPI/Stores/EffectStackStore.h"
#include "OrvantaAPI/Wiring/CommandWiring.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPI {

namespace {

using CommandBus::AnyCommand;
using CommandBus::CommandError;
using EffectsEngine::EffectInstance;
using EffectsEngine::EffectStack;
using EffectsEngine::KeyframeTrack;
using Platform::Core::Task;
using Platform::Core::Uuid;

/// An effect found on a clip: its stack, its index there and the instance.
struct FoundEffect {
    std::shared_ptr<EffectStack> stack;
    std::int64_t index;
    std::shared_ptr<EffectInstance> effect;
};

/// The first instance with `effectID` in the clip's stack; nothing when the clip has no stack (none is made).
std::optional<FoundEffect> findEffect(const EffectStackStore& store, const Uuid& clipID, const Uuid& effectID) {
    auto stack = store.existingStack(clipID);
    if (!stack) return std::nullopt;
    const auto& effects = stack->effects();
    const auto found =
        std::find_if(effects.begin(), effects.end(), [&](const auto& effect) { return effect->id() == effectID; });
    if (found == effects.end()) return std::nullopt;
    return FoundEffect{stack, found - effects.begin(), *found};
}

FoundEffect requireEffect(const EffectStackStore& store, const Uuid& clipID, const Uuid& effectID,
                          const char* message = "Effect not found") {
    auto found = findEffect(store, clipID, effectID);
    if (!found) throw CommandError::executionFailed(message);
    return std::move(*found);
}

// A value of another kind than the parameter's would be kept and saved yet do nothing, and a number beyond what
// the effect declares could stall the renderer (a blur of a million pixels) or overflow its arithmetic: both are
// refused before anything changes.
void requireValueTaken(const EffectsEngine::EffectInstance& effect, const std::string& parameter,
                       const CoreMediaPlus::ParameterValue& value) {
    if (auto refusal = EffectsEngine::parameterValueRefusal(effect.pluginID(), parameter, value))
        throw CommandError::validationFailed(*refusal);
}

/// True when an effect of any clip has `effectID`.
bool effectIDInUse(const EffectStackStore& store, const Uuid& effectID) {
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
    const auto* descriptor = EffectsEngine::BuiltInEffects::descriptor(found->effect->pluginID());
    if (!descriptor) return;
    const bool known =
        std::ranges::any_of(descriptor->parameterDescriptors, [&](const auto& p) { return p.name() == name; });
    if (!known) throw CommandError::validationFailed("Effect " + found->effect->name() + " has no parameter " + name);
}

std::int64_t effectCount(const EffectStackStore& store, const Uuid& clipID) {
    const auto stack = store.existingStack(clipID);
    return stack ? static_cast<std::int64_t>(stack->effects().size()) : 0;
}

/// Shared part of the effect handlers: the store.
template <class C>
class EffectStackCommandHandler : public CommandBus::CommandHandler<C> {
public:
    explicit EffectStackCommandHandler(EffectStackStore& effectStacks,
                                       const TimelineKit::TimelineModel* timeline = nullptr)
        : effectStacks_(effectStacks), timeline_(timeline) {}

protected:
    EffectStackStore& effectStacks_;
    /// Null: clip ids are not looked up.
    const TimelineKit::TimelineModel* timeline_;
};

// MARK: Add and remove

class AddEffectHandler final : public EffectStackCommandHandler<AddEffectCommand> {
public:
    using EffectStackCommandHandler::EffectStackCommandHandler;
    /// Refuses an unknown clip (with a timeline), an `effectID` already used by an effect of any clip
    /// ("Effect already exists: <ID>") and an `index` outside 0 … count ("Effect index out of range").
    void validate(const AddEffectCommand& command) override {
        if (timeline_) requireClip(*timeline_, command->clipID);
        if (command->effectID && effectIDInUse(effectStacks_, *command->effectID))
            throw CommandError::validationFailed("Effect already exists: " + command->effectID->string());
        if (command->index && (*command->index < 0 || *command->index > effectCount(effectStacks_, command->clipID)))
            throw CommandError::validationFailed("Effect index out of range");
        // Its own values are held to the catalogue like those set one by one later.
        const auto& fields = command.fields();
        const auto values = fields.parameters ? fields.parameters->toMap() : CoreMediaPlus::ParameterValues::Map{};
        const auto keyframes = fields.keyframeTracks ? fields.keyframeTracks->tracks : EffectsEngine::KeyframeTracks{};
        if (auto refusal = EffectsEngine::effectValuesRefusal(fields.pluginID, values, keyframes))
            throw CommandError::validationFailed(*refusal);
    }
    Task<AnyCommand> execute(const AddEffectCommand& command) override {
        const auto& fields = command.fields();
        auto stack = effectStacks_.stack(fields.clipID);
        auto effect = std::make_shared<EffectInstance>(
            fields.effectID.value_or(Uuid::random()), fields.pluginID, fields.effectName,
            fields.parameters ? fields.parameters->toMap()
                              : EffectsEngine::BuiltInEffects::defaultValues(fields.pluginID));
        if (fields.isEnabled) effect->setEnabled(*fields.isEnabled);
        if (fields.keyframeTracks) effect->setKeyframeTracks(fields.keyframeTracks->tracks);

        const auto count = static_cast<std::int64_t>(stack->effects().size());
        if (fields.index && *fields.index < count) {
            auto effects = stack->effects();
            effects.insert(effects.begin() + *fields.index, effect);
            stack->setEffects(std::move(effects));
        } else {
            stack->append(effect);
        }
        co_return CommandBus::makeCommand(RemoveEffectCommand({.clipID = fields.clipID, .effectID = effect->id()}));
    }
};

class RemoveEffectHandler final : public EffectStackCommandHandler<RemoveEffectCommand> {
public:
    using EffectStackCommandHandler::EffectStackCommandHandler;
    void validate(const RemoveEffectCommand&) override {}
    /// executionFailed "Effect not found on clip" when the clip's stack has no such effect.
    Task<AnyCommand> execute(const RemoveEffectCommand& command) override {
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
};

// MARK: Parameters, switch and order

class SetEffectParameterHandler final : public EffectStackCommandHandler<SetEffectParameterCommand> {
public:
    using EffectStackCommandHandler::EffectStackCommandHandler;
    /// Refuses a parameter name a built-in effect does not have.
    void validate(const SetEffectParameterCommand& command) override {
        requireParameter(effectStacks_, command->clipID, command->effectID, command->parameterName);
    }
    /// executionFailed "Effect not found".
    Task<AnyCommand> execute(const SetEffectParameterCommand& command) override {
        const auto found = requireEffect(effectStacks_, command->clipID, command->effectID);
        requireValueTaken(*found.effect, command->parameterName, command->value);
        const auto previous = found.effect->parameters().get(command->parameterName);
        found.effect->setParameter(command->parameterName, command->value);
        if (!previous) co_return nullptr;
        co_return CommandBus::makeCommand(SetEffectParameterCommand({.clipID = command->clipID,
                                                                     .effectID = command->effectID,
                                                                     .parameterName = command->parameterName,
                                                                     .value = *previous}));
    }
};

class ToggleEffectHandler final : public EffectStackCommandHandler<ToggleEffectCommand> {
public:
    using EffectStackCommandHandler::EffectStackCommandHandler;
    void validate(const ToggleEffectCommand&) override {}
    /// executionFailed "Effect not found".
    Task<AnyCommand> execute(const ToggleEffectCommand& command) override {
        const auto found = requireEffect(effectStacks_, command->clipID, command->effectID);
        const bool previous = found.effect->isEnabled();
        found.effect->setEnabled(command->isEnabled);
        co_return CommandBus::makeCommand(
            ToggleEffectCommand({.clipID = command->clipID, .effectID = command->effectID, .isEnabled = previous}));
    }
};

class MoveEffectHandler final : public EffectStackCommandHandler<MoveEffectCommand> {
public:
    using EffectStackCommandHandler::EffectStackCommandHandler;
    /// Refuses a `fromIndex` that is not an index of the clip's stack, or a destination (`toIndex`, less
    /// one when moving later) outside 0 … count − 1, with "Effect index out of range".
    void validate(const MoveEffectCommand& command) override {
        const auto count = effectCount(effectStacks_, command->clipID);
        const auto from = command->fromIndex;
        const auto to = command->toIndex;
        // Compare before any arithmetic so that extreme indices cannot overflow.
        const bool valid = from >= 0 && from < count && to >= 0 && to <= count && (from < to ? to - 1 : to) < count;
        if (!valid) throw CommandError::validationFailed("Effect index out of range");
    }
    Task<AnyCommand> execute(const MoveEffectCommand& command) override {
        const auto from = command->fromIndex;
        const auto to = command->toIndex;
        auto stack = effectStacks_.existingStack(command->clipID);
        if (!stack || !stack->move(from, to)) throw CommandError::executionFailed("Effect index out of range");
        // The effect now sits at `to − 1` (moved later) or `to`; the move back names the position before which it
        // goes, counted with the effect still in place.
        const std::int64_t inverseFrom = from < to ? to - 1 : to;
        const std::int64_t inverseTo = from > to ? from + 1 : from;
        co_return CommandBus::makeCommand(
            MoveEffectCommand({.clipID = command->clipID, .fromIndex = inverseFrom, .toIndex = inverseTo}));
    }
};

// MARK: Keyframes

class AddKeyframeHandler final : public EffectStackCommandHandler<AddKeyframeCommand> {
public:
    using EffectStackCommandHandler::EffectStackCommandHandler;
    /// Refuses a time the media layer cannot represent ("Invalid keyframe time") and a parameter name a
    /// built-in effect does not have.
    void validate(const AddKeyframeCommand& command) override {
        requireRepresentableTime(command->time, "keyframe time");
        requireParameter(effectStacks_, command->clipID, command->effectID, command->parameterName);
    }
    /// executionFailed "Effect not found".
    Task<AnyCommand> execute(const AddKeyframeCommand& command) override {
        const auto found = requireEffect(effectStacks_, command->clipID, command->effectID);
        requireValueTaken(*found.effect, command->parameterName, command->value);
        // The keyframe this add replaces, if any: the undo puts it back.
        std::optional<KeyframeTrack::Keyframe> replaced;
        const auto& tracks = found.effect->keyframeTracks();
        if (const auto track = tracks.find(command->parameterName); track != tracks.end()) {
            for (const auto& keyframe : track->second.keyframes) {
                if (keyframe.time == command->time) replaced = keyframe;
            }
        }
        found.effect->addKeyframe(command->parameterName,
                                  {.time = command->time,
                                   .value = command->value,
                                   .interpolation = command->interpolation ? command->interpolation->value
                                                                           : KeyframeTrack::Keyframe::InterpolationType(
                                                                                 KeyframeTrack::Keyframe::Linear{})});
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
};

class RemoveKeyframeHandler final : public EffectStackCommandHandler<RemoveKeyframeCommand> {
public:
    using EffectStackCommandHandler::EffectStackCommandHandler;
    /// Refuses a time the media layer cannot represent ("Invalid keyframe time").
    void validate(const RemoveKeyframeCommand& command) override {
        requireRepresentableTime(command->time, "keyframe time");
    }
    /// executionFailed "Effect not found". A missing track or keyframe is no failure.
    Task<AnyCommand> execute(const RemoveKeyframeCommand& command) override {
        const auto found = requireEffect(effectStacks_, command->clipID, command->effectID);
        const auto& tracks = found.effect->keyframeTracks();
        const auto track = tracks.find(command->parameterName);
        const auto at = [&](const KeyframeTrack::Keyframe& keyframe) { return keyframe.time == command->time; };
        if (track == tracks.end() || std::ranges::none_of(track->second.keyframes, at))
            throw CommandError::validationFailed("No keyframe of " + command->parameterName + " at that time");
        found.effect->removeKeyframe(command->parameterName, command->time);
        co_return nullptr;
    }
};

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

}  // namespace

CommandGroup effectCommands() { return effectRows; }

}  // namespace OrvantaAPI
