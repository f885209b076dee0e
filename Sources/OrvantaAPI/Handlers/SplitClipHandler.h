#pragma once
// The engine's split handler built on its own over a bare timeline, for callers without an engine: the
// command-road benchmark times the dispatcher and this handler without the engine's observers and middleware.
// The handler itself is declared and defined with the other editing handlers in EditingCommands.cpp.
#include <memory>

#include "CommandBus/CommandHandler.h"
#include "OrvantaAPI/Commands/EditingCommands.h"

namespace TimelineKit {
class TimelineModel;
}

namespace OrvantaAPI {

/// The handler of "editing.splitClip" over `timeline`, every asset counting as imported.
std::shared_ptr<CommandBus::CommandHandler<SplitClipCommand>> makeSplitClipHandler(
    TimelineKit::TimelineModel& timeline);

}  // namespace OrvantaAPI
