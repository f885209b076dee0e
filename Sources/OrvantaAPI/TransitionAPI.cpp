/*
 * Answers transition queries by passing them straight to the store it was given. The results are
 * copies, so they do not follow later changes to the store.
 */
#include "OrvantaAPI/TransitionAPI.h"

namespace OrvantaAPI {

TransitionAPI::TransitionAPI(CommandBus::CommandDispatcher& dispatcher, TransitionStore& store)
    : dispatcher_(dispatcher), store_(store) {}

std::vector<EffectsEngine::TransitionInstance> TransitionAPI::transitions() const { return store_.all(); }

std::optional<EffectsEngine::TransitionInstance> TransitionAPI::transition(
    const Platform::Core::Uuid& firstClipID, const Platform::Core::Uuid& secondClipID) const {
    return store_.transition(firstClipID, secondClipID);
}

}  // namespace OrvantaAPI
