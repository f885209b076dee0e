/*
 * Runs project and media file work as coroutines that hop between two executors. The save, load
 * and import handlers copy what they need from the command, move to their own worker for the slow
 * part, then return to the main executor before they throw or call back into the engine. Engine
 * state is therefore touched only through callbacks on the main executor, and only after the file
 * work succeeded. Creating a new project needs no file work and calls straight through.
 */
#include "OrvantaAPI/Handlers/ProjectCommandHandlers.h"

#include <exception>
#include <optional>

#include "CommandBus/CommandError.h"
#include "Platform/Core/MainExecutor.h"

namespace OrvantaAPI {

using CommandBus::AnyCommand;
using Platform::Core::Task;

SaveProjectHandler::SaveProjectHandler(const ProjectModel::ProjectFileManager& projectFileManager,
                                       ProjectProvider projectProvider, SavedAction onSaved)
    : projectFileManager_(projectFileManager),
      projectProvider_(std::move(projectProvider)),
      onSaved_(std::move(onSaved)),
      worker_(std::make_unique<Platform::Core::ThreadPool>(1)) {}

// Shuts the worker down while the callbacks and references its jobs use are still members of a
// living object.
SaveProjectHandler::~SaveProjectHandler() { worker_->shutdown(); }

Task<AnyCommand> SaveProjectHandler::execute(const SaveProjectCommand& command) {
    // The work of this moment, gathered on the main executor; written on the worker.
    Snapshot snapshot = projectProvider_();
    const std::filesystem::path folder = command->url;
    // C++ forbids co_await inside a catch block, so the exception is parked here and rethrown
    // after the hop back to the main executor.
    std::exception_ptr failure;
    co_await Platform::Core::resumeOn(*worker_);
    try {
        projectFileManager_.save(snapshot.project, folder);
    } catch (...) {
        failure = std::current_exception();
    }
    co_await Platform::Core::resumeOn(Platform::Core::mainExecutor());
    if (failure) std::rethrow_exception(failure);
    // The callback is optional and defaults to empty. The snapshot can be moved because nothing
    // reads it afterwards.
    if (onSaved_) onSaved_(std::move(snapshot));
    co_return nullptr;
}

LoadProjectHandler::LoadProjectHandler(const ProjectModel::ProjectFileManager& projectFileManager,
                                       const MediaManager::AssetImporter& importer, LoadAction onLoad)
    : projectFileManager_(projectFileManager),
      importer_(importer),
      onLoad_(std::move(onLoad)),
      worker_(std::make_unique<Platform::Core::ThreadPool>(1)) {}

LoadProjectHandler::~LoadProjectHandler() { worker_->shutdown(); }

Task<AnyCommand> LoadProjectHandler::execute(const LoadProjectCommand& command) {
    const std::filesystem::path folder = command->url;
    // Optional because the plan is only built inside the try block; past the rethrow below it
    // always holds a value.
    std::optional<ProjectRestorePlan> plan;
    std::exception_ptr failure;
    co_await Platform::Core::resumeOn(*worker_);
    try {
        ProjectModel::Project project = projectFileManager_.load(folder);
        plan.emplace(co_await prepareProjectRestore(std::move(project), folder, importer_));
    } catch (...) {
        failure = std::current_exception();
    }
    // Made on success and failure alike, so the caller sees the error on the main executor too.
    co_await Platform::Core::resumeOn(Platform::Core::mainExecutor());
    if (failure) std::rethrow_exception(failure);
    onLoad_(std::move(*plan));
    co_return nullptr;
}

Task<AnyCommand> NewProjectHandler::execute(const NewProjectCommand& command) {
    onNew_(command->name);
    co_return nullptr;
}

ImportMediaHandler::ImportMediaHandler(const MediaManager::AssetImporter& importer, ImportAction onImport)
    : importer_(importer), onImport_(std::move(onImport)), worker_(std::make_unique<Platform::Core::ThreadPool>(1)) {}

ImportMediaHandler::~ImportMediaHandler() { worker_->shutdown(); }

void ImportMediaHandler::validate(const ImportMediaCommand& command) {
    if (command->urls.empty()) throw CommandBus::CommandError::validationFailed("No URLs provided");
}

Task<AnyCommand> ImportMediaHandler::execute(const ImportMediaCommand& command) {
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
    // Receives a reference into this coroutine's frame, so the callback must copy the records it
    // wants to keep.
    onImport_(assets);
    co_return nullptr;
}

}  // namespace OrvantaAPI
