#pragma once
// The handler row of a command group whose handlers act on the timeline model (and check source assets
// against the engine's imported media).
#include <memory>

#include "CommandBus/CommandDispatcher.h"
#include "OrvantaAPI/OrvantaEngine.h"

namespace OrvantaAPI {

template <class Handler>
void registerTimelineHandler(CommandBus::CommandDispatcher& dispatcher, OrvantaEngine& engine) {
    const ImportedAssetCheck imported = [&assets = engine.importedAssetTables()](const Platform::Core::Uuid& id) {
        return assets.importedAsset(id).has_value();
    };
    dispatcher.registerHandler(std::make_shared<Handler>(engine.timeline(), imported));
}

}  // namespace OrvantaAPI
