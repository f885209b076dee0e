#include <array>
#include <chrono>
#include <string>

#include "OrvantaAPI/Wiring/CommandWiring.h"
#include "OrvantaAPI/Handlers/ExportCommandHandler.h"
#include "OrvantaAPI/Handlers/ProjectCommandHandlers.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaAPI/Persistence/ProjectSnapshot.h"
#include "Platform/Core/Log.h"

namespace OrvantaAPI {

namespace {

constexpr std::string_view logPrefix = "[OrvantaEngine] ";

// The callbacks reach the engine weakly: once it is gone they fall back or do nothing.

void registerSaveProjectHandler(CommandBus::CommandDispatcher& dispatcher, OrvantaEngine& engine) {
    std::weak_ptr<OrvantaEngine> weak = engine.weak_from_this();
    auto provider = [weak] {
        const auto now = std::chrono::system_clock::now();
        const auto engine = weak.lock();
        if (!engine) return ProjectModel::Project::makeNew("Empty", now);
        return makeProjectSnapshot(engine->project(),
                                   {engine->timeline(), engine->effectStacks(), engine->transitionStore(),
                                    engine->audioEffects(), engine->audio(), engine->allImportedAssets()},
                                   now);
    };
    // What was written becomes the document, so later saves keep its sequence id.
    auto onSaved = [weak](const ProjectModel::Project& project) {
        if (const auto engine = weak.lock()) engine->projectBox().project = project;
    };
    dispatcher.registerHandler(
        std::make_shared<SaveProjectHandler>(engine.projectFileManager(), std::move(provider), std::move(onSaved)));
}

void registerLoadProjectHandler(CommandBus::CommandDispatcher& dispatcher, OrvantaEngine& engine) {
    std::weak_ptr<OrvantaEngine> weak = engine.weak_from_this();
    auto onLoad = [weak](const ProjectRestorePlan& plan) {
        for (const auto& missing : plan.missingMedia)
            Platform::Core::Log::line(logPrefix, "Media not found for \"" + missing.item.name + "\" (" +
                                                     missing.item.id.string() + "): " + missing.reason);
        if (const auto engine = weak.lock()) applyProjectRestore(*engine, plan);
    };
    dispatcher.registerHandler(
        std::make_shared<LoadProjectHandler>(engine.projectFileManager(), engine.assetImporter(), std::move(onLoad)));
}

void registerNewProjectHandler(CommandBus::CommandDispatcher& dispatcher, OrvantaEngine& engine) {
    std::weak_ptr<OrvantaEngine> weak = engine.weak_from_this();
    auto onNew = [weak](const std::string& name) {
        const auto engine = weak.lock();
        if (!engine) return;
        const auto now = std::chrono::system_clock::now();
        applyProjectRestore(*engine, ProjectRestorePlan{ProjectModel::Project::makeNew(name, now), {}, {}});
    };
    dispatcher.registerHandler(std::make_shared<NewProjectHandler>(std::move(onNew)));
}

void registerImportMediaHandler(CommandBus::CommandDispatcher& dispatcher, OrvantaEngine& engine) {
    std::weak_ptr<OrvantaEngine> weak = engine.weak_from_this();
    auto onImport = [weak](const std::vector<MediaManager::ImportedAsset>& assets) {
        if (const auto engine = weak.lock()) engine->registerImportedAssets(assets);
    };
    dispatcher.registerHandler(std::make_shared<ImportMediaHandler>(engine.assetImporter(), std::move(onImport)));
}

void registerExportHandler(CommandBus::CommandDispatcher& dispatcher, OrvantaEngine& engine) {
    dispatcher.registerHandler(makeExportHandler(engine));
}

constexpr std::array<HandlerRegistration, 5> rows = {
    &registerSaveProjectHandler, &registerLoadProjectHandler, &registerNewProjectHandler,
    &registerImportMediaHandler, &registerExportHandler,
};

void registerTypes(CommandBus::CommandRegistry& registry) {
    registry.registerType<SaveProjectCommand>();
    registry.registerType<LoadProjectCommand>();
    registry.registerType<NewProjectCommand>();
    registry.registerType<ExportCommand>();
}

}  // namespace

std::shared_ptr<ExportHandler> makeExportHandler(OrvantaEngine& engine, Platform::Media::ExportOptions options) {
    std::weak_ptr<OrvantaEngine> weak = engine.weak_from_this();
    auto records = [weak] {
        const auto engine = weak.lock();
        if (!engine) return PlaybackBuildRecords{};
        return makePlaybackBuildRecords(engine->timeline(), engine->importedAssetTables(), engine->effectStacks(),
                                        engine->transitionStore(), engine->project().settings,
                                        AudioTrackSettings::inMixer);
    };
    // The sound goes through the mixer as it plays, its track settings included.
    auto mixdown = [weak](Platform::Audio::AudioFormat format) -> std::shared_ptr<AudioEngine::OfflineMixdown> {
        const auto engine = weak.lock();
        if (!engine) return nullptr;
        return std::make_shared<AudioEngine::OfflineMixdown>(engine->audioMixer(), format);
    };
    return std::make_shared<ExportHandler>(engine.sharedCompositionBuilder(), std::move(records),
                                           engine.sharedExportProgress(), std::move(options), std::move(mixdown));
}

CommandGroupWiring projectCommandWiring() { return {rows, &registerTypes}; }

}  // namespace OrvantaAPI
