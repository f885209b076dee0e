/*
 * Splits the facade's work in two: edits become commands that are awaited on the dispatcher, while
 * lookups and the change signal go straight to the store. Each edit follows the same path: pack
 * the arguments into a command, move it into the dispatcher and hand back the dispatcher's result
 * as it came. No argument is checked here, so a refusal reaches the caller only through that
 * result.
 */
#include "OrvantaAPI/Facades/TransitionAPI.h"

#include <utility>

#include "OrvantaAPI/Commands/TransitionCommands.h"
#include "OrvantaAPI/Stores/TransitionStore.h"

namespace OrvantaAPI {

TransitionAPI::TransitionAPI(CommandBus::CommandDispatcher& dispatcher, TransitionStore& store)
    : dispatcher_(dispatcher), store_(store) {}

// The method can be const and still give out a mutable signal, because `store_` is a reference and
// constness does not reach through it.
Platform::Core::Signal<Platform::Core::Uuid>& TransitionAPI::changed() const { return store_.changed(); }

// The parameters are taken by value so that the coroutine frame owns them; references could dangle
// once the caller's expression ends.
Platform::Core::Task<CommandBus::CommandResult> TransitionAPI::addTransition(Platform::Core::Uuid clipAID,
                                                                             Platform::Core::Uuid clipBID,
                                                                             std::string type,
                                                                             CoreMediaPlus::Rational duration) {
    // The command is built before the await: no temporaries live across the suspension.
    auto command = CommandBus::makeCommand(AddTransitionCommand(
        {.clipAID = clipAID, .clipBID = clipBID, .transitionType = std::move(type), .duration = duration}));
    auto result = co_await dispatcher_.dispatch(std::move(command));
    co_return result;
}

Platform::Core::Task<CommandBus::CommandResult> TransitionAPI::removeTransition(Platform::Core::Uuid transitionID) {
    auto command = CommandBus::makeCommand(RemoveTransitionCommand({.transitionID = transitionID}));
    auto result = co_await dispatcher_.dispatch(std::move(command));
    co_return result;
}

Platform::Core::Task<CommandBus::CommandResult> TransitionAPI::setTransitionDuration(Platform::Core::Uuid transitionID,
                                                                                     CoreMediaPlus::Rational duration) {
    auto command =
        CommandBus::makeCommand(SetTransitionDurationCommand({.transitionID = transitionID, .duration = duration}));
    auto result = co_await dispatcher_.dispatch(std::move(command));
    co_return result;
}

// The list is returned by value, so changing it does not edit the store.
std::vector<EffectsEngine::TransitionInstance> TransitionAPI::transitions() const { return store_.all(); }

std::optional<EffectsEngine::TransitionInstance> TransitionAPI::transition(
    const Platform::Core::Uuid& firstClipID, const Platform::Core::Uuid& secondClipID) const {
    return store_.transition(firstClipID, secondClipID);
}

}  // namespace OrvantaAPI
