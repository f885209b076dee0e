/*
 * Gathers the engine's live stores into one set of sources, from which both the project snapshot
 * and the live sequence are built, so the two read the same state.
 */
#include <chrono>

#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaAPI/Persistence/ProjectSnapshot.h"

namespace OrvantaAPI {

namespace {

ProjectSnapshotSources engineSources(OrvantaEngine& engine) {
    return {engine.timeline(), engine.effectStacks(),      engine.transitionStore(),   engine.audioEffects(),
            engine.audio(),    engine.allImportedAssets(), &engine.colorGradingStore()};
}

}  // namespace

ProjectSnapshot makeEngineProjectSnapshot(OrvantaEngine& engine) {
    // The time of the call goes in as the snapshot's time.
    return makeProjectSnapshot(engine.projectBox(), engineSources(engine), std::chrono::system_clock::now());
}

ProjectModel::Sequence makeEngineLiveSequence(OrvantaEngine& engine) { return makeLiveSequence(engineSources(engine)); }

}  // namespace OrvantaAPI
