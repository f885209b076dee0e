#pragma once
// TransitionAPI: the facade through which the user interface looks transitions up and (through undoable
// commands on the dispatcher) adds and removes them. The timeline panel asks it for the transition between
// two neighbouring clips to draw its handle.
//
// Holds references to the engine's dispatcher and transition store; the engine owns all three and the
// facade must not outlive it. Queries run on the main executor.

#include "CommandBus/CommandDispatcher.h"
#include "EffectsEngine/TransitionInstance.h"
#include "OrvantaAPI/TransitionStore.h"
#include "Platform/Core/Uuid.h"

#include <optional>
#include <vector>

namespace OrvantaAPI {

class TransitionAPI {
public:
    TransitionAPI(CommandBus::CommandDispatcher& dispatcher, TransitionStore& store);
    TransitionAPI(const TransitionAPI&) = delete;
    TransitionAPI& operator=(const TransitionAPI&) = delete;

    TransitionStore& store() const { return store_; }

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
