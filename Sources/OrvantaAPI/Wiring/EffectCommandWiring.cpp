/*
 * Lists the effect, keyframe and transition handlers with their record types as one group. Two
 * small templates choose what a handler is built over: the effect stacks or the transition store.
 * The table therefore needs only the handler type, and picking the template picks the store.
 */
#include <array>

#include "OrvantaAPI/Wiring/CommandWiring.h"
#include "OrvantaAPI/Handlers/EffectCommandHandlers.h"
#include "OrvantaAPI/Handlers/TransitionCommandHandlers.h"
#include "OrvantaAPI/OrvantaEngine.h"

namespace OrvantaAPI {

namespace {

// The handler type must be constructible from the effect stack store alone.
template <class Handler>
void registerEffectStackHandler(CommandBus::CommandDispatcher& dispatcher, OrvantaEngine& engine) {
    dispatcher.registerHandler(std::make_shared<Handler>(engine.effectStacks()));
}

// The transition handlers work on the store that the transition facade owns.
template <class Handler>
void registerTransitionHandler(CommandBus::CommandDispatcher& dispatcher, OrvantaEngine& engine) {
    dispatcher.registerHandler(std::make_shared<Handler>(engine.transitions().store()));
}

// Seven entries use the effect stacks and the last two the transition store; together they make
// the nine the size states.
constexpr std::array<HandlerRegistration, 9> rows = {
    &registerEffectStackHandler<AddEffectHandler>,       &registerEffectStackHandler<RemoveEffectHandler>,
    &registerEffectStackHandler<SetEffectParameterHandler>, &registerEffectStackHandler<ToggleEffectHandler>,
    &registerEffectStackHandler<MoveEffectHandler>,      &registerEffectStackHandler<AddKeyframeHandler>,
    &registerEffectStackHandler<RemoveKeyframeHandler>,  &registerTransitionHandler<AddTransitionHandler>,
    &registerTransitionHandler<RemoveTransitionHandler>,
};

// Follows the order of `rows`, with one record type for each handler, transitions included.
void registerTypes(CommandBus::CommandRegistry& registry) {
    registry.registerType<AddEffectCommand>();
    registry.registerType<RemoveEffectCommand>();
    registry.registerType<SetEffectParameterCommand>();
    registry.registerType<ToggleEffectCommand>();
    registry.registerType<MoveEffectCommand>();
    registry.registerType<AddKeyframeCommand>();
    registry.registerType<RemoveKeyframeCommand>();
    registry.registerType<AddTransitionCommand>();
    registry.registerType<RemoveTransitionCommand>();
}

}  // namespace

CommandGroupWiring effectCommandWiring() { return {rows, &registerTypes}; }

}  // namespace OrvantaAPI
