/*
 * Lists the transport handlers and their record types as one group. Play, pause, stop and seek
 * need the transport alone, while the two frame steps also take a callback for the frame rate.
 */
#include <array>

#include "OrvantaAPI/Wiring/CommandWiring.h"
#include "OrvantaAPI/Handlers/PlaybackCommandHandlers.h"
#include "OrvantaAPI/OrvantaEngine.h"

namespace OrvantaAPI {

namespace {

template <class Handler>
void registerTransportHandler(CommandBus::CommandDispatcher& dispatcher, OrvantaEngine& engine) {
    dispatcher.registerHandler(std::make_shared<Handler>(engine.transport()));
}

// Frame steps count at the project's frame rate as it is when the step runs.
template <class Handler>
void registerFrameStepHandler(CommandBus::CommandDispatcher& dispatcher, OrvantaEngine& engine) {
    // The callback holds the engine by reference, so the engine must outlive the handler. If the
    // project goes from 25 to 30 frames per second, the next call returns 30 without registering
    // again.
    dispatcher.registerHandler(
        std::make_shared<Handler>(engine.transport(), [&engine] { return engine.project().settings.frameRate; }));
}

constexpr std::array<HandlerRegistration, 6> rows = {
    &registerTransportHandler<PlayHandler>,        &registerTransportHandler<PauseHandler>,
    &registerTransportHandler<StopHandler>,        &registerTransportHandler<SeekHandler>,
    &registerFrameStepHandler<StepForwardHandler>, &registerFrameStepHandler<StepBackwardHandler>,
};

// One record type for each of the six handlers above, in the same order.
void registerTypes(CommandBus::CommandRegistry& registry) {
    registry.registerType<PlayCommand>();
    registry.registerType<PauseCommand>();
    registry.registerType<StopCommand>();
    registry.registerType<SeekCommand>();
    registry.registerType<StepForwardCommand>();
    registry.registerType<StepBackwardCommand>();
}

}  // namespace

CommandGroupWiring playbackCommandWiring() { return {rows, &registerTypes}; }

}  // namespace OrvantaAPI
