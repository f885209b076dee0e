#pragma once
// TransitionAPI: the facade through which the user interface looks transitions up and (through undoable
// commands on the dispatcher) adds and removes them. The timeline panel asks it for the transition between
// two neighbouring clips to draw its handle, adds a cross dissolve ("crossDissolve") at an edit point and
// changes a transition's duration in one step.
//
// Holds references to the engine's dispatcher and transition store; the engine owns all three and the
// facade must not outlive it. Queries run on the main executor.

#include "CommandBus/CommandDispatcher.h"
#include "CommandBus/CommandResult.h"
#include "CoreMediaPlus/Rational.h"
#include "EffectsEngine/TransitionInstance.h"
#include "Platform/Core/Signal.h"
#include "Platform/Core/Task.h"
#include "Platform/Core/Uuid.h"

#include <optional>
#include <string>
#include <vector>

namespace OrvantaAPI {

class TransitionStore;

class TransitionAPI {
public:
    TransitionAPI(CommandBus::CommandDispatcher& dispatcher, TransitionStore& store);
    TransitionAPI(const TransitionAPI&) = delete;
    TransitionAPI& operator=(const TransitionAPI&) = delete;

    TransitionStore& store() const { return store_; }
    /// Announces the transition added, removed or changed.
    Platform::Core::Signal<Platform::Core::Uuid>& changed() const;

    /// Dispatches "effects.addTransition" with the arguments unchanged (`type` by name, read without regard
    /// to case; an unknown name gives a cross dissolve). A refusal is a failure result: "A transition
    /// already exists between these clips" when the two clips are already joined in either order, "Invalid
    /// transition duration" for a negative or unrepresentable duration.
    Platform::Core::Task<CommandBus::CommandResult> addTransition(Platform::Core::Uuid clipAID,
                                                                  Platform::Core::Uuid clipBID, std::string type,
                                                                  CoreMediaPlus::Rational duration);
    /// Dispatches "effects.removeTransition"; fails with "Transition not found" for an id not in the store.
    Platform::Core::Task<CommandBus::CommandResult> removeTransition(Platform::Core::Uuid transitionID);

    /// Dispatches "effects.setTransitionDuration": one undoable step that keeps the transition's id, kind and
    /// clips. Fails with "Transition not found", or "Invalid transition duration" for a duration not above zero.
    Platform::Core::Task<CommandBus::CommandResult> setTransitionDuration(Platform::Core::Uuid transitionID,
                                                                          CoreMediaPlus::Rational duration);

    /// Every transition in the store, in the store's (id) order.
    std::vector<EffectsEngine::TransitionInstance> transitions() const;
    /// The transition joining the two clips in either order, or nothing.
    std::optional<EffectsEngine::TransitionInstance> transition(const Platform::Core::Uuid& firstClipID,
                                                                const Platform::Core::Uuid& secondClipID) const;

private:
    CommandBus::CommandDispatcher& dispatcher_;
    TransitionStore& store_;
};

}  // namespace OrvantaAPI
