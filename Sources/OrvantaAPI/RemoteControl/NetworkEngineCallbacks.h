#pragma once
// The engine's callbacks for the remote-control server: reading the timeline and the transport, importing
// files into the engine's imported-asset tables, rebuilding the program player, and editing effect stacks
// through the effect commands (so a script's effect edits are logged and undoable like the inspector's).
//
// They reach the engine through its EngineRef and never keep it alive; once the engine is gone the
// providers give nothing and the handlers fail with "Engine not available" (an import still probes, but
// registers nothing). The providers are called on the main executor; the handlers may be awaited from
// any executor and do their model work there.
//
// Beyond reporting: the rebuild fails when no clip has imported media or the build failed; the effects
// handler refuses a clip id the timeline does not hold, an effect name outside the built-in catalogue
// (by id, "builtin.brightness", or display name), a parameter the effect does not have, and an effect
// index out of range ("Effect index 3 out of range"), changing nothing.
#include <atomic>
#include <memory>

#include "OrvantaAPI/EngineRef.h"
#include "OrvantaAPI/RemoteControl/NetworkServer.h"

namespace OrvantaAPI {

/// `handlersRegistered` is raised by the engine once every command handler is registered: until then the
/// server reports itself as starting and holds back requests that run commands.
NetworkServer::Callbacks makeNetworkEngineCallbacks(std::shared_ptr<EngineRef> engine,
                                                    std::shared_ptr<const std::atomic<bool>> handlersRegistered);

}  // namespace OrvantaAPI
