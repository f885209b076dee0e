#pragma once
// The engine's command wiring: one row per command registers its handler with the dispatcher. The record
// types that outside input may name enter the command registry from one list (ReadableCommands.h).
//
// Each command group lives in one place, Commands/<Group>Commands.h and .cpp: the header holds its records
// and, at its foot, its share of the readable list; the .cpp holds its handlers (declared there only) and, at
// its foot, one table of wiring rows. So a new command of a group is its record and its readable-list entry
// (when scripts may send it) in the group's header, its handler with its row in the group's .cpp, and its
// test. The engine's table is the groups' rows in the order below, followed by the logging middleware; the
// record types are entered into the registry at once, the handlers one row at a time by the engine's
// registration task. The dispatcher is released before the engine members, so handlers may hold plain
// references to them.
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <utility>

#include "CommandBus/CommandDispatcher.h"
#include "CommandBus/CommandRegistry.h"
#include "OrvantaAPI/Handlers/HandlerChecks.h"
#include "OrvantaAPI/Handlers/TimelineCommandHandler.h"
#include "OrvantaAPI/Handlers/TransitionFit.h"

namespace TimelineKit {
class TimelineModel;
}
namespace ViewerKit {
class TransportController;
}

namespace OrvantaAPI {

class OrvantaEngine;
class EffectStackStore;
class TransitionStore;

/// One command's handler for the dispatcher.
struct CommandWiringRow {
    /// Builds the handler over the engine's members and registers it with the dispatcher.
    void (*registerHandler)(CommandBus::CommandDispatcher& dispatcher, OrvantaEngine& engine) = nullptr;
};

using CommandGroup = std::span<const CommandWiringRow>;

// The groups, in registration order.
CommandGroup editingCommands();
CommandGroup placementAndTrimCommands();
CommandGroup effectCommands();
CommandGroup transitionCommands();
CommandGroup playbackCommands();
CommandGroup projectCommands();
CommandGroup compoundMulticamSubtitleCommands();
CommandGroup gestureCommands();
CommandGroup timelinePanelCommands();

/// The number of rows of all groups.
std::size_t handlerRegistrationCount();
/// Registers the handler of row `index` (< handlerRegistrationCount()) of the concatenated table.
void registerHandlerRow(std::size_t index, CommandBus::CommandDispatcher& dispatcher, OrvantaEngine& engine);
/// Adds the middleware that follows the last handler row.
void addCommandMiddleware(CommandBus::CommandDispatcher& dispatcher);
/// Enters every record type that outside input may name into `registry` (the readable list).
void registerCommandTypes(CommandBus::CommandRegistry& registry);

// The engine members and callbacks that handlers are built over.
TimelineKit::TimelineModel& timelineOf(OrvantaEngine& engine);
/// Whether an asset id names media the engine has imported (for the handlers placing source material).
ImportedAssetCheck importedAssetsOf(OrvantaEngine& engine);
/// What follows a command placing the first clip: the project takes the clip's format (FirstClipFormat.h).
FirstClipPlaced firstClipPlacedOf(OrvantaEngine& engine);
/// The timeline for handlers that look clip ids up in it.
const TimelineKit::TimelineModel* timelineLookupOf(OrvantaEngine& engine);
EffectStackStore& effectStacksOf(OrvantaEngine& engine);
/// The store the transition facade owns.
TransitionStore& transitionStoreOf(OrvantaEngine& engine);
ViewerKit::TransportController& transportOf(OrvantaEngine& engine);
/// The project's frame rate at the moment of each call.
std::function<CoreMediaPlus::Rational()> projectFrameRateOf(OrvantaEngine& engine);
/// The media an imported asset id stands for; nothing for ids that name no imported asset, or once the
/// engine is gone.
MediaLengthLookup importedMediaLengthsOf(OrvantaEngine& engine);

namespace detail {

template <class Handler, auto... targetsOf>
void registerHandlerOver(CommandBus::CommandDispatcher& dispatcher, OrvantaEngine& engine) {
    dispatcher.registerHandler(std::make_shared<Handler>(targetsOf(engine)...));
}

template <auto make>
void registerMadeHandler(CommandBus::CommandDispatcher& dispatcher, OrvantaEngine& engine) {
    dispatcher.registerHandler(make(engine));
}

}  // namespace detail

/// The row of `Handler` built over engine members: `Handler(targetsOf(engine)...)`.
template <class Handler, auto... targetsOf>
constexpr CommandWiringRow wire() {
    return {&detail::registerHandlerOver<Handler, targetsOf...>};
}

/// The row of the handler that `make(engine)` returns (a shared pointer to it).
template <auto make>
constexpr CommandWiringRow wireMade() {
    return {&detail::registerMadeHandler<make>};
}

}  // namespace OrvantaAPI
