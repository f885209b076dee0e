// The handlers of the document-level commands and their wiring rows. No handler returns an inverse. Save,
// load and import do their file work on a worker of their own and hand the result to a callback into the
// engine on the main executor; errors of the project file manager and the importer are passed on unchanged,
// and a failure changes nothing. The callbacks reach the engine weakly: once it is gone they fall back or do
// nothing.
//
// - Save: the provider builds the project on the main executor when the save runs (the user's work of
//   that moment, see ProjectSnapshot); the file manager writes it as "project.json" in the folder
//   (creating the folder, replacing the file atomically); what was written then becomes the document.
// - Load: reads "project.json" of the folder, holds it to the limits the commands keep (ProjectLoadChecks:
//   refused, or items left out and reported), finds and probes the media of its bin (see ProjectRestore), then
//   makes it the engine's work. Media that cannot be found is reported, not fatal. The report is logged and
//   kept as the document's load report.
// - New: makes a new, empty project of that name (any text) the engine's work, with the default settings, as
//   loading an empty project does.
// - Import: refuses an empty list ("No URLs provided"); imports the files in order (the first failure ends it
//   and nothing of the batch is recorded), then registers all the records with the engine.
// - Export: see ExportCommandHandler.h. Cancel export: see CancelExportHandler below.
#include "OrvantaAPI/Commands/ProjectCommands.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AudioEngine/AudioMixer.h"
#include "CommandBus/CommandError.h"
#include "CommandBus/CommandHandler.h"
#include "MediaManager/AssetImporter.h"
#include "OrvantaAPI/Handlers/ExportCommandHandler.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaAPI/Persistence/ProjectLoadChecks.h"
#include "OrvantaAPI/Persistence/ProjectRestore.h"
#include "OrvantaAPI/Persistence/ProjectSnapshot.h"
#include "OrvantaAPI/Stores/DocumentState.h"
#include "OrvantaAPI/Stores/ExportProgress.h"
#include "OrvantaAPI/Stores/ProjectBox.h"
#include "OrvantaAPI/Wiring/CommandWiring.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/ThreadPool.h"
#include "ProjectModel/Project.h"
#include "ProjectModel/ProjectFileManager.h"
#include "ViewerKit/TransportController.h"

namespace OrvantaAPI {

namespace {

using CommandBus::AnyCommand;
using Platform::Core::Task;

constexpr std::string_view logPrefix = "[OrvantaEngine] ";

class SaveProjectHandler final : public CommandBus::CommandHandler<SaveProjectCommand> {
public:
    /// The work to write, with the revision of the work it was taken from (see DocumentState).
    struct Snapshot {
        ProjectSnapshot work;
        std::uint64_t revision = 0;
        /// The count of the document's changes it was taken at (ProjectBox::changes).
        std::uint64_t documentChanges = 0;
    };
    using ProjectProvider = std::function<Snapshot()>;
    /// Given the snapshot written, to keep (it is not needed afterwards).
    using SavedAction = std::function<void(Snapshot)>;

    SaveProjectHandler(const ProjectModel::ProjectFileManager& projectFileManager, ProjectProvider projectProvider,
                       SavedAction onSaved)
        : projectFileManager_(projectFileManager),
          projectProvider_(std::move(projectProvider)),
          onSaved_(std::move(onSaved)),
          worker_(std::make_unique<Platform::Core::ThreadPool>(1)) {}
    ~SaveProjectHandler() override { worker_->shutdown(); }

    void validate(const SaveProjectCommand&) override {}

    Task<AnyCommand> execute(const SaveProjectCommand& command) override {
        // The work of this moment, gathered on the main executor; written on the worker.
        Snapshot snapshot = projectProvider_();
        const std::filesystem::path folder = command->url;
        std::exception_ptr failure;
        co_await Platform::Core::resumeOn(*worker_);
        try {
            projectFileManager_.save(snapshot.work.project, folder);
        } catch (...) {
            failure = std::current_exception();
        }
        co_await Platform::Core::resumeOn(Platform::Core::mainExecutor());
        if (failure) std::rethrow_exception(failure);
        if (onSaved_) onSaved_(std::move(snapshot));
        co_return nullptr;
    }

private:
    const ProjectModel::ProjectFileManager& projectFileManager_;
    ProjectProvider projectProvider_;
    SavedAction onSaved_;
    std::unique_ptr<Platform::Core::ThreadPool> worker_;
};

class LoadProjectHandler final : public CommandBus::CommandHandler<LoadProjectCommand> {
public:
    using LoadAction = std::function<void(ProjectRestorePlan)>;

    LoadProjectHandler(const ProjectModel::ProjectFileManager& projectFileManager,
                       const MediaManager::AssetImporter& importer, LoadAction onLoad)
        : projectFileManager_(projectFileManager),
          importer_(importer),
          onLoad_(std::move(onLoad)),
          worker_(std::make_unique<Platform::Core::ThreadPool>(1)) {}
    ~LoadProjectHandler() override { worker_->shutdown(); }

    void validate(const LoadProjectCommand&) override {}

    Task<AnyCommand> execute(const LoadProjectCommand& command) override {
        const std::filesystem::path folder = command->url;
        std::optional<ProjectRestorePlan> plan;
        std::exception_ptr failure;
        co_await Platform::Core::resumeOn(*worker_);
        try {
            ProjectModel::Project project = projectFileManager_.load(folder);
            // What a command would refuse is refused here too, or left out and reported.
            ProjectLoadReport report = holdToEditLimits(project);
            plan.emplace(co_await prepareProjectRestore(std::move(project), folder, importer_));
            plan->loadReport = std::move(report);
            // Here rather than on the main executor, which keeps the digest only.
            plan->firstSequenceDigest = digestOfFirstSequence(plan->project);
        } catch (...) {
            failure = std::current_exception();
        }
        co_await Platform::Core::resumeOn(Platform::Core::mainExecutor());
        if (failure) std::rethrow_exception(failure);
        onLoad_(std::move(*plan));
        co_return nullptr;
    }

private:
    const ProjectModel::ProjectFileManager& projectFileManager_;
    const MediaManager::AssetImporter& importer_;
    LoadAction onLoad_;
    std::unique_ptr<Platform::Core::ThreadPool> worker_;
};

class NewProjectHandler final : public CommandBus::CommandHandler<NewProjectCommand> {
public:
    using NewAction = std::function<void(const std::string& name)>;

    explicit NewProjectHandler(NewAction onNew) : onNew_(std::move(onNew)) {}

    void validate(const NewProjectCommand&) override {}

    Task<AnyCommand> execute(const NewProjectCommand& command) override {
        onNew_(command->name);
        co_return nullptr;
    }

private:
    NewAction onNew_;
};

/// Cancels the running export, whoever started it (the deliver page, a script, the command bus): it ends
/// as cancelled and leaves no file. Refused with "No export is running" when there is none.
class CancelExportHandler final : public CommandBus::CommandHandler<CancelExportCommand> {
public:
    explicit CancelExportHandler(std::shared_ptr<ExportProgress> progress) : progress_(std::move(progress)) {}

    void validate(const CancelExportCommand&) override {
        if (!progress_->isExporting()) throw CommandBus::CommandError::validationFailed("No export is running");
    }

    Task<AnyCommand> execute(const CancelExportCommand&) override {
        if (!progress_->cancel()) throw CommandBus::CommandError::validationFailed("No export is running");
        co_return nullptr;
    }

private:
    std::shared_ptr<ExportProgress> progress_;
};

class ImportMediaHandler final : public CommandBus::CommandHandler<ImportMediaCommand> {
public:
    using ImportAction = std::function<void(const std::vector<MediaManager::ImportedAsset>&)>;

    ImportMediaHandler(const MediaManager::AssetImporter& importer, ImportAction onImport)
        : importer_(importer),
          onImport_(std::move(onImport)),
          worker_(std::make_unique<Platform::Core::ThreadPool>(1)) {}
    ~ImportMediaHandler() override { worker_->shutdown(); }

    void validate(const ImportMediaCommand& command) override {
        if (command->urls.empty()) throw CommandBus::CommandError::validationFailed("No URLs provided");
    }

    Task<AnyCommand> execute(const ImportMediaCommand& command) override {
        std::vector<std::filesystem::path> urls = command->urls;
        std::vector<MediaManager::ImportedAsset> assets;
        std::exception_ptr failure;
        co_await Platform::Core::resumeOn(*worker_);
        try {
            assets = co_await importer_.importAssets(std::move(urls));
        } catch (...) {
            failure = std::current_exception();
        }
        co_await Platform::Core::resumeOn(Platform::Core::mainExecutor());
        if (failure) std::rethrow_exception(failure);
        onImport_(assets);
        co_return nullptr;
    }

private:
    const MediaManager::AssetImporter& importer_;
    ImportAction onImport_;
    std::unique_ptr<Platform::Core::ThreadPool> worker_;
};

// The handlers over the engine: their callbacks reach it weakly.

std::shared_ptr<SaveProjectHandler> makeSaveProjectHandler(OrvantaEngine& engine) {
    std::weak_ptr<OrvantaEngine> weak = engine.weak_from_this();
    auto provider = [weak]() -> SaveProjectHandler::Snapshot {
        const auto engine = weak.lock();
        if (!engine) return {{ProjectModel::Project::makeNew("Empty", std::chrono::system_clock::now())}, 0};
        return {makeEngineProjectSnapshot(*engine), engine->documentState().revision(), engine->projectBox().changes()};
    };
    // What was written becomes the document, so later saves keep its sequence id; the work of that moment is
    // in the file now. A document changed while the file was being written (renamed, another project loaded)
    // is kept: written back over, that change would be lost; and another project now open is not the one saved.
    auto onSaved = [weak](SaveProjectHandler::Snapshot snapshot) {
        const auto engine = weak.lock();
        if (!engine) return;
        auto& box = engine->projectBox();
        if (box.changes() == snapshot.documentChanges)
            box.replace(std::move(snapshot.work.project), snapshot.work.firstSequenceDigest);
        else if (!box.recordWrittenFirstSequence(snapshot.work.project, snapshot.work.firstSequenceDigest)) return;
        engine->documentState().markSaved(snapshot.revision);
    };
    return std::make_shared<SaveProjectHandler>(engine.projectFileManager(), std::move(provider), std::move(onSaved));
}

std::shared_ptr<LoadProjectHandler> makeLoadProjectHandler(OrvantaEngine& engine) {
    std::weak_ptr<OrvantaEngine> weak = engine.weak_from_this();
    auto onLoad = [weak](ProjectRestorePlan plan) {
        for (const auto& line : plan.loadReport) Platform::Core::Log::line(logPrefix, "Project file: " + line);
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
    handler->protectMediaFiles([weak] {
        std::vector<std::filesystem::path> files;
        if (const auto engine = weak.lock())
            for (const auto& asset : engine->allImportedAssets()) files.push_back(asset.url);
        return files;
    });
    return handler;
}

CommandGroup projectCommands() { return projectRows; }

}  // namespace OrvantaAPI
