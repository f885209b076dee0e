#pragma once
// The command records that can be read from bytes: a script posts one to the remote-control server's
// "/commands" route, which decodes it through the engine's registry (collaboration peers send timeline
// operations, not command records, and nothing in the editor keeps a command journal). This is the one list
// that the engine's registry, the fuzzers and the record table's test all take them from. Each group keeps its share at
// the foot of its own header, next to its records; this list joins the groups' shares, so a command added to a group is
// entered there and not here. A command only the window makes (the page gestures, media imports) has a handler but is
// left out, so no outside input can name it.
#include "CommandBus/CommandRegistry.h"
#include "OrvantaAPI/Commands/CompoundMulticamSubtitleCommands.h"
#include "OrvantaAPI/Commands/EditingCommands.h"
#include "OrvantaAPI/Commands/EffectCommands.h"
#include "OrvantaAPI/Commands/PlacementAndTrimCommands.h"
#include "OrvantaAPI/Commands/PlaybackCommands.h"
#include "OrvantaAPI/Commands/ProjectCommands.h"
#include "OrvantaAPI/Commands/RecordList.h"
#include "OrvantaAPI/Commands/TransitionCommands.h"

namespace OrvantaAPI {

using ReadableCommands = JoinRecordLists<EditingReadable, PlacementAndTrimReadable, EffectReadable, TransitionReadable,
                                         PlaybackReadable, ProjectReadable, CompoundMulticamSubtitleReadable>;

namespace detail {

template <class... Records>
void registerRecords(CommandBus::CommandRegistry& registry, RecordList<Records...>) {
    (registry.registerType<Records>(), ...);
}

}  // namespace detail

/// Enters every readable record type into `registry`.
inline void registerReadableCommands(CommandBus::CommandRegistry& registry) {
    detail::registerRecords(registry, ReadableCommands{});
}

}  // namespace OrvantaAPI
