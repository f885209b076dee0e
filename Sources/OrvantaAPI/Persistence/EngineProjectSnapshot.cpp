#include <chrono>

#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaAPI/Persistence/ProjectSnapshot.h"

namespace OrvantaAPI {

ProjectModel::Project makeEngineProjectSnapshot(OrvantaEngine& engine) {
    return makeProjectSnapshot(engine.project(),
                               {engine.timeline(), engine.effectStacks(), engine.transitionStore(), engine.audioEffects(),
                                engine.audio(), engine.allImportedAssets(), &engine.colorGradingStore()},
                               std::chrono::system_clock::now());
}

}  // namespace OrvantaAPI
