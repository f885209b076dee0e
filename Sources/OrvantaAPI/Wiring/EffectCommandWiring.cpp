#include <array>
#include <memory>
#include <optional>
#include <type_traits>

#include "OrvantaAPI/Wiring/CommandWiring.h"
#include "OrvantaAPI/Handlers/EffectCommandHandlers.h"
#include "OrvantaAPI/Handlers/TransitionCommandHandlers.h"
#include "OrvantaAPI/OrvantaEngine.h"

namespace OrvantaAPI {

namespace {

template <class Handler>
void registerEffectStackHandler(CommandBus::CommandDispatcher& dispatcher, OrvantaEngine& engine) {
    dispatcher.registerHandler(std::make_shared<Handler>(engine.effectStacks(), &engine.timeline()));
}

// The media an imported asset id stands for; nothing for ids that name no imported asset.
MediaLengthLookup importedMediaLengths(OrvantaEngine& engine) {
    std::weak_ptr<OrvantaEngine> weak = engine.weak_from_this();
    return [weak](const Platform::Core::Uuid& assetID) -> std::optional<MediaLength> {
        const auto engine = weak.lock();
        const auto asset = engine ? engine->importedAsset(assetID) : std::nullopt;
        if (!asset || (!asset->videoParams && !asset->audioParams)) return std::nullopt;
        return MediaLength{.endless = asset->isStillImage, .duration = asset->duration};
    };
}

// The transition handlers work on the store that the transition facade owns.
template <class Handler>
void registerTransitionHandler(CommandBus::CommandDispatcher& dispatcher, OrvantaEngine& engine) {
    if constexpr (std::is_same_v<Handler, AddTransitionHandler>)
        dispatcher.registerHandler(
            std::make_shared<Handler>(engine.transitions().store(), &engine.timeline(), importedMediaLengths(engine)));
    else
        dispatcher.registerHandler(std::make_shared<Handler>(engine.transitions().store()));
}

constexpr std::array<HandlerRegistration, 9> rows = {
    &registerEffectStackHandler<AddEffectHandler>,       &registerEffectStackHandler<RemoveEffectHandler>,
    &registerEffectStackHandler<SetEffectParameterHandler>, &registerEffectStackHandler<ToggleEffectHandler>,
    &registerEffectStackHandler<MoveEffectHandler>,      &registerEffectStackHandler<AddKeyframeHandler>,
    &registerEffectStackHandler<RemoveKeyframeHandler>,  &registerTransitionHandler<AddTransitionHandler>,
    &registerTransitionHandler<RemoveTransitionHandler>,
};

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
