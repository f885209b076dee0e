#pragma once
// Handlers of the save, load and import commands. None returns an inverse. Each does its file work on a
// worker of its own and hands the result to a callback into the engine on the main executor; errors of
// the project file manager and the importer are passed on unchanged, and a failure changes nothing.
//
// - Save: the provider builds the project on the main executor when the save runs (the user's work of
//   that moment, see ProjectSnapshot); the file manager writes it as "project.json" in the folder
//   (creating the folder, replacing the file atomically); `onSaved` then receives what was written.
// - Load: reads "project.json" of the folder, finds and probes the media of its bin (see ProjectRestore),
//   then `onLoad` makes it the engine's work. Media that cannot be found is reported, not fatal.
// - New: `onNew` makes a new, empty project of that name (any text) the engine's work, with the default
//   settings, as loading an empty project does.
// - Import: refuses an empty list ("No URLs provided"); imports the files in order (the first failure
//   ends it and nothing of the batch is recorded), then `onImport` receives all the records.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "CommandBus/CommandHandler.h"
#include "MediaManager/AssetImporter.h"
#include "OrvantaAPI/Commands/ProjectCommands.h"
#include "OrvantaAPI/Persistence/ProjectRestore.h"
#include "Platform/Core/ThreadPool.h"
#include "ProjectModel/ProjectFileManager.h"

namespace OrvantaAPI {

class SaveProjectHandler final : public CommandBus::CommandHandler<SaveProjectCommand> {
public:
    /// The work to write, with the revision of the work it was taken from (see DocumentState).
    struct Snapshot {
        ProjectModel::Project project;
        std::uint64_t revision = 0;
    };
    using ProjectProvider = std::function<Snapshot()>;
    /// Given the snapshot written, to keep (it is not needed afterwards).
    using SavedAction = std::function<void(Snapshot)>;

    SaveProjectHandler(const ProjectModel::ProjectFileManager& projectFileManager, ProjectProvider projectProvider,
                       SavedAction onSaved = {});
    ~SaveProjectHandler() override;

    void validate(const SaveProjectCommand&) override {}
    Platform::Core::Task<CommandBus::AnyCommand> execute(const SaveProjectCommand& command) override;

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
                       const MediaManager::AssetImporter& importer, LoadAction onLoad);
    ~LoadProjectHandler() override;

    void validate(const LoadProjectCommand&) override {}
    Platform::Core::Task<CommandBus::AnyCommand> execute(const LoadProjectCommand& command) override;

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
    Platform::Core::Task<CommandBus::AnyCommand> execute(const NewProjectCommand& command) override;

private:
    NewAction onNew_;
};

class ImportMediaHandler final : public CommandBus::CommandHandler<ImportMediaCommand> {
public:
    using ImportAction = std::function<void(const std::vector<MediaManager::ImportedAsset>&)>;

    ImportMediaHandler(const MediaManager::AssetImporter& importer, ImportAction onImport);
    ~ImportMediaHandler() override;

    void validate(const ImportMediaCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const ImportMediaCommand& command) override;

private:
    const MediaManager::AssetImporter& importer_;
    ImportAction onImport_;
    std::unique_ptr<Platform::Core::ThreadPool> worker_;
};

}  // namespace OrvantaAPI
