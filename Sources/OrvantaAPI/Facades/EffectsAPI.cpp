/*
 * Changes to a clip's effects, keyframes and speed ramp leave here as commands, while reads are
 * answered at once from the effect-stack store or the built-in catalogue. The two sides meet in
 * the store: a change is requested through the dispatcher, and its outcome is read back with
 * effects or noticed through stacksChanged. Clip, effect and parameter names are not checked
 * before dispatch.
 */
#include "OrvantaAPI/Facades/EffectsAPI.h"

#include "EffectsEngine/BuiltInEffects.h"
#include "OrvantaAPI/Commands/EditingCommands.h"
#include "OrvantaAPI/Commands/EffectCommands.h"
#include "OrvantaAPI/Stores/EffectStackStore.h"

namespace OrvantaAPI {

using CommandBus::CommandResult;
using CommandBus::makeCommand;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::Rational;
using Platform::Core::Task;
using Platform::Core::Uuid;

EffectsAPI::EffectsAPI(CommandBus::CommandDispatcher& dispatcher, EffectStackStore& effectStacks)
    : dispatcher_(dispatcher), effectStacks_(effectStacks) {}

Task<CommandResult> EffectsAPI::addEffect(Uuid clipID, std::string pluginID, std::string name, Uuid* newEffectID) {
    const Uuid effectID = Uuid::random();
    // Written before the dispatch, in the call itself, so the pointer need only be valid until
    // addEffect returns. The id is handed out even if the command is later refused; the awaited
    // result tells whether the effect was added.
    if (newEffectID) *newEffectID = effectID;
    // The four empty optionals leave position, enabled state, values and keyframes to the
    // command's defaults; this facade offers no way to set them at creation.
    return dispatcher_.dispatch(makeCommand(AddEffectCommand({.clipID = clipID,
                                                              .pluginID = std::move(pluginID),
                                                              .effectName = std::move(name),
                                                              .effectID = effectID,
                                                              .index = std::nullopt,
                                                              .isEnabled = std::nullopt,
                                                              .parameters = std::nullopt,
                                                              .keyframeTracks = std::nullopt})));
}

Task<CommandResult> EffectsAPI::removeEffect(Uuid clipID, Uuid effectID) {
    return dispatcher_.dispatch(makeCommand(RemoveEffectCommand({.clipID = clipID, .effectID = effectID})));
}

Task<CommandResult> EffectsAPI::setParameter(Uuid clipID, Uuid effectID, std::string parameterName,
                                             ParameterValue value) {
    return dispatcher_.dispatch(makeCommand(SetEffectParameterCommand({.clipID = clipID,
                                                                       .effectID = effectID,
                                                                       .parameterName = std::move(parameterName),
                                                                       .value = std::move(value)})));
}

// Carries the wanted state instead of flipping the current one, so asking twice for true requests
// the same state both times.
Task<CommandResult> EffectsAPI::toggleEffect(Uuid clipID, Uuid effectID, bool isEnabled) {
    return dispatcher_.dispatch(
        makeCommand(ToggleEffectCommand({.clipID = clipID, .effectID = effectID, .isEnabled = isEnabled})));
}

// Effects are named by position here, not by id, so an index worked out before another add, remove
// or move may point to a different effect.
Task<CommandResult> EffectsAPI::moveEffect(Uuid clipID, std::int64_t fromIndex, std::int64_t toIndex) {
    return dispatcher_.dispatch(
        makeCommand(MoveEffectCommand({.clipID = clipID, .fromIndex = fromIndex, .toIndex = toIndex})));
}

// The interpolation is left empty, so the caller cannot choose one through this call.
Task<CommandResult> EffectsAPI::addKeyframe(Uuid clipID, Uuid effectID, std::string parameterName, Rational time,
                                            ParameterValue value) {
    return dispatcher_.dispatch(makeCommand(AddKeyframeCommand({.clipID = clipID,
                                                                .effectID = effectID,
                                                                .parameterName = std::move(parameterName),
                                                                .time = time,
                                                                .value = std::move(value),
                                                                .interpolation = std::nullopt})));
}

// A keyframe has no id of its own in this record; the parameter name and the time together
// identify it.
Task<CommandResult> EffectsAPI::removeKeyframe(Uuid clipID, Uuid effectID, std::string parameterName, Rational time) {
    return dispatcher_.dispatch(makeCommand(RemoveKeyframeCommand(
        {.clipID = clipID, .effectID = effectID, .parameterName = std::move(parameterName), .time = time})));
}

Task<CommandResult> EffectsAPI::setSpeedRamp(Uuid clipID, std::optional<CoreMediaPlus::TimeRemapCurve> curve) {
    return dispatcher_.dispatch(makeCommand(SetSpeedRampCommand({.clipID = clipID, .curve = std::move(curve)})));
}

// Const covers only the facade: the store is held by reference, so this read can still add an
// entry to it. Use hasEffects for a plain test.
std::shared_ptr<EffectsEngine::EffectStack> EffectsAPI::effects(const Uuid& clipID) const {
    return effectStacks_.stack(clipID);
}

bool EffectsAPI::hasEffects(const Uuid& clipID) const { return effectStacks_.hasEffects(clipID); }

Platform::Core::Signal<Platform::Core::Uuid>& EffectsAPI::stacksChanged() const { return effectStacks_.changed(); }

// Returns a reference to the catalogue's own list, without copying; the overload below builds a
// new vector.
const std::vector<EffectsEngine::BuiltInEffectDescriptor>& EffectsAPI::builtInEffects() const {
    return EffectsEngine::BuiltInEffects::all();
}

std::vector<EffectsEngine::BuiltInEffectDescriptor> EffectsAPI::builtInEffects(
    EffectsEngine::BuiltInEffectCategory category) const {
    std::vector<EffectsEngine::BuiltInEffectDescriptor> rows;
    // The catalogue hands out pointers to its rows, and each row is copied, so the caller owns the
    // result and may change it without touching the catalogue. A category without rows gives an
    // empty vector.
    for (const auto* descriptor : EffectsEngine::BuiltInEffects::descriptors(category)) rows.push_back(*descriptor);
    return rows;
}

}  // namespace OrvantaAPI
