#pragma once
// The handler row of a command group whose handlers act on the timeline model alone.
#include <memory>

#include "CommandBus/CommandDispatcher.h"
#include "OrvantaAPI/OrvantaEngine.h"

namespace OrvantaAPI {

template <class Handler>
void registerTimelineHandler(CommandBus::CommandDispatcher& dispatcher, OrvantaEngine& engine) {
    dispatcher.registerHandler(std::make_shared<Handler>(engine.timeline()));
}

}  // namespace OrvantaAPI
