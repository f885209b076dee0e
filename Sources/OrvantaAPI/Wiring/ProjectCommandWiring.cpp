#include <chrono>
#include <string>

#include "AudioEngine/AudioMixer.h"
#include "MediaManager/AssetImporter.h"
#include "OrvantaAPI/Facades/AudioAPI.h"
#include "OrvantaAPI/Facades/AudioEffectsAPI.h"
#include "OrvantaAPI/Stores/ColorGradingStore.h"
#include "OrvantaAPI/Stores/DocumentState.h"
#include "OrvantaAPI/Stores/EffectStackStore.h"
#include "OrvantaAPI/Stores/ExportProgress.h"
#include "OrvantaAPI/Stores/ProjectBox.h"
#include "OrvantaAPI/Stores/TransitionStore.h"
#include "OrvantaAPI/Wiring/CommandWiring.h"
#include "OrvantaAPI/Handlers/ExportCommandHandler.h"
#include "OrvantaAPI/Handlers/ProjectCommandHandlers.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaAPI/Persistence/ProjectSnapshot.h"
#include "Platform/Core/Log.h"
#include "ProjectModel/Project.h"
#include "ProjectModel/ProjectFileManager.h"
#include "RenderEngine/CompositionBuilder.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"

namespace OrvantaAPI {

namespace {

constexpr std::string_view logPrefix = "[OrvantaEngine] ";

// The callbacks reach the engine weakly: once it is gone they fall back or do nothing.

std::shared_ptr<SaveProjectHandler> makeSaveProjectHandler(OrvantaEngine& engine) {
    std::weak_ptr<OrvantaEngine> weak = engine.weak_from_this();
    auto provider = [weak]() -> SaveProjectHandler::Snapshot {
        const auto engine = weak.lock();
        if (!engine) return {ProjectModel::Project::makeNew("Empty", std::chrono::system_clock::now()), 0};
        return {makeEngineProjectSnapshot(*engine), engine->documentState().revision()};
    };
    // What was written becomes the document, so later saves keep its sequence id; the work of that moment is
    // in the file now.
    auto onSaved = [weak](SaveProjectHandler::Snapshot snapshot) {
        const auto engine = weak.lock();
        if (!engine) return;
        engine->projectBox().project = std::move(snapshot.project);
        engine->documentState().markSaved(snapshot.revision);
    };
    return std::make_shared<SaveProjectHandler>(engine.projectFileManager(), std::move(provider), std::move(onSaved));
}

std::shared_ptr<LoadProjectHandler> makeLoadProjectHandler(OrvantaEngine& engine) {
    std::weak_ptr<OrvantaEngine> weak = engine.weak_from_this();
    auto onLoad = [weak](ProjectRestorePlan plan) {
        for (const auto& missing : plan.missingMedia)
            Platform::Core::Log::line(logPrefix, "Media not found for \"" + missing.item.name + "\" (" +
                                                     missing.item.id.string() + "): " + missing.reason);
        const auto engine = weak.lock();
        if (!engine) return;
        applyProjectRestore(*engine, std::move(plan));
        engine->documentState().markUnmodified();
    };
    return std::make_shared<LoadProjectHandler>(engine.projectFileManager(), engine.assetImporter(), std::move(onLoad));
}

std::shared_ptr<NewProjectHandler> makeNewProjectHandler(OrvantaEngine& engine) {
    std::weak_ptr<OrvantaEngine> weak = engine.weak_from_this();
    auto onNew = [weak](const std::string& name) {
        const auto engine = weak.lock();
        if (!engine) return;
        applyProjectRestore(*engine, ProjectRestorePlan{engine->makeNewProject(name), {}, {}});
        engine->documentState().markUnmodified();
        // A new project starts at its beginning, not where the last one's playhead stood.
        engine->transport().stop();
    };
    return std::make_shared<NewProjectHandler>(std::move(onNew));
}

std::shared_ptr<ImportMediaHandler> makeImportMediaHandler(OrvantaEngine& engine) {
    std::weak_ptr<OrvantaEngine> weak = engine.weak_from_this();
    auto onImport = [weak](const std::vector<MediaManager::ImportedAsset>& assets) {
        if (const auto engine = weak.lock()) engine->registerImportedAssets(assets);
    };
    return std::make_shared<ImportMediaHandler>(engine.assetImporter(), std::move(onImport));
}

std::shared_ptr<ExportHandler> makeEngineExportHandler(OrvantaEngine& engine) { return makeExportHandler(engine); }

std::shared_ptr<CancelExportHandler> makeCancelExportHandler(OrvantaEngine& engine) {
    return std::make_shared<CancelExportHandler>(engine.sharedExportProgress());
}

// One wiring row per command. Media is imported through the media facade, which dispatches the command as an
// object; the remote-control server routes "media.import" to its own import callback, so it is never read
// from bytes.
constexpr CommandWiringRow projectRows[] = {
    wireMade<makeSaveProjectHandler>(), wireMade<makeLoadProjectHandler>(),  wireMade<makeNewProjectHandler>(),
    wireMade<makeImportMediaHandler>(), wireMade<makeEngineExportHandler>(), wireMade<makeCancelExportHandler>(),
};

}  // namespace

std::shared_ptr<ExportHandler> makeExportHandler(OrvantaEngine& engine, Platform::Media::ExportOptions options) {
    std::weak_ptr<OrvantaEngine> weak = engine.weak_from_this();
    auto records = [weak] {
        const auto engine = weak.lock();
        if (!engine) return PlaybackBuildRecords{};
        // The program player's records: only the tracks changed since its last build are made anew.
        return engine->playbackBuildRecords();
    };
    // The sound goes through the mixer as it plays, its track settings included.
    auto mixdown = [weak](Platform::Audio::AudioFormat format) -> std::shared_ptr<AudioEngine::OfflineMixdown> {
        const auto engine = weak.lock();
        if (!engine) return nullptr;
        return std::make_shared<AudioEngine::OfflineMixdown>(engine->audioMixer(), format);
    };
    auto handler =
        std::make_shared<ExportHandler>(engine.sharedCompositionBuilder(), std::move(records),
                                        engine.sharedExportProgress(), std::move(options), std::move(mixdown));
    handler->shareBuildCache(engine.compositionBuildCache());
    return handler;
}

CommandGroup projectCommands() { return projectRows; }

}  // namespace OrvantaAPI
