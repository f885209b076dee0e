#pragma once
// EffectsAPI: the effects of clips as the inspector and the effects browser change them. Every change is
// one effect or keyframe command dispatched through the engine's dispatcher, so it passes the middlewares
// and lands on the undo stack when its handler returns an inverse; each operation returns the dispatcher's
// result (a refusal is a failure result). Reads go straight to the engine's effect-stack store and the
// built-in catalogue.
//
// An effect added here gets its id from the facade, so a redo of the add re-creates the same effect and
// the caller knows the id before the dispatch ends (`addEffect` hands it back beside the result).
//
// Holds references to the engine's dispatcher and effect-stack store. Main executor only.
#include <optional>
#include <string>
#include <vector>

#include "CommandBus/CommandDispatcher.h"
#include "CommandBus/CommandResult.h"
#include "CoreMediaPlus/ParameterValue.h"
#include "CoreMediaPlus/Rational.h"
#include "CoreMediaPlus/TimeRemapCurve.h"
#include "EffectsEngine/BuiltInEffectCategory.h"
#include "EffectsEngine/BuiltInEffectDescriptor.h"
#include "EffectsEngine/EffectStack.h"
#include "Platform/Core/Signal.h"
#include "Platform/Core/Task.h"
#include "Platform/Core/Uuid.h"

namespace OrvantaAPI {

class EffectStackStore;

class EffectsAPI {
public:
    EffectsAPI(CommandBus::CommandDispatcher& dispatcher, EffectStackStore& effectStacks);
    EffectsAPI(const EffectsAPI&) = delete;
    EffectsAPI& operator=(const EffectsAPI&) = delete;

    /// Appends an enabled instance of the catalogue's `pluginID` (no values for an id it lacks) named `name`.
    /// `newEffectID`, when given, receives the id the instance is made with.
    Platform::Core::Task<CommandBus::CommandResult> addEffect(Platform::Core::Uuid clipID, std::string pluginID,
                                                              std::string name,
                                                              Platform::Core::Uuid* newEffectID = nullptr);
    Platform::Core::Task<CommandBus::CommandResult> removeEffect(Platform::Core::Uuid clipID,
                                                                 Platform::Core::Uuid effectID);
    /// Undoable only when the parameter had a value before.
    Platform::Core::Task<CommandBus::CommandResult> setParameter(Platform::Core::Uuid clipID,
                                                                 Platform::Core::Uuid effectID,
                                                                 std::string parameterName,
                                                                 CoreMediaPlus::ParameterValue value);
    Platform::Core::Task<CommandBus::CommandResult> toggleEffect(Platform::Core::Uuid clipID,
                                                                 Platform::Core::Uuid effectID, bool isEnabled);
    /// Positions in the clip's stack, counted from 0, as EffectStack::move reads them.
    Platform::Core::Task<CommandBus::CommandResult> moveEffect(Platform::Core::Uuid clipID, std::int64_t fromIndex,
                                                               std::int64_t toIndex);
    Platform::Core::Task<CommandBus::CommandResult> addKeyframe(Platform::Core::Uuid clipID,
                                                                Platform::Core::Uuid effectID,
                                                                std::string parameterName, CoreMediaPlus::Rational time,
                                                                CoreMediaPlus::ParameterValue value);
    Platform::Core::Task<CommandBus::CommandResult> removeKeyframe(Platform::Core::Uuid clipID,
                                                                   Platform::Core::Uuid effectID,
                                                                   std::string parameterName,
                                                                   CoreMediaPlus::Rational time);
    /// Sets (or, with no curve, clears) the clip's speed ramp.
    Platform::Core::Task<CommandBus::CommandResult> setSpeedRamp(Platform::Core::Uuid clipID,
                                                                 std::optional<CoreMediaPlus::TimeRemapCurve> curve);

    /// The clip's stack; a clip without one gets an empty stack, which stays in the store.
    std::shared_ptr<EffectsEngine::EffectStack> effects(const Platform::Core::Uuid& clipID) const;
    const std::vector<EffectsEngine::BuiltInEffectDescriptor>& builtInEffects() const;
    /// The catalogue's rows of one category, in catalogue order.
    std::vector<EffectsEngine::BuiltInEffectDescriptor> builtInEffects(
        EffectsEngine::BuiltInEffectCategory category) const;
    /// Whether the clip has a stack with at least one effect (asking makes no stack).
    bool hasEffects(const Platform::Core::Uuid& clipID) const;
    /// Announces the clip whose stack was created, removed or changed.
    Platform::Core::Signal<Platform::Core::Uuid>& stacksChanged() const;
    EffectStackStore& effectStacks() const { return effectStacks_; }

private:
    CommandBus::CommandDispatcher& dispatcher_;
    EffectStackStore& effectStacks_;
};

}  // namespace OrvantaAPI
