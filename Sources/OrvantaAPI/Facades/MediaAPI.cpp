/*
 * Forwards media requests to the dispatcher, the importer and the thumbnail generator, and keeps
 * no state of its own beyond references to them, which must outlive it. No method here is a
 * coroutine: each returns the task it was given, so results and errors reach the caller unchanged.
 */
#include "OrvantaAPI/Facades/MediaAPI.h"

#include "OrvantaAPI/Commands/ProjectCommands.h"

namespace OrvantaAPI {

using CommandBus::CommandResult;
using Platform::Core::Task;

MediaAPI::MediaAPI(CommandBus::CommandDispatcher& dispatcher, MediaManager::AssetImporter& importer,
                   MediaManager::ThumbnailGenerator& thumbnailGenerator)
    : dispatcher_(dispatcher), importer_(importer), thumbnailGenerator_(thumbnailGenerator) {}

Task<CommandResult> MediaAPI::importMedia(std::vector<std::filesystem::path> urls) {
    return dispatcher_.dispatch(CommandBus::makeCommand(ImportMediaCommand({.urls = std::move(urls)})));
}

// Goes around the command bus, so no command handler runs for these files.
Task<std::vector<MediaManager::ImportedAsset>> MediaAPI::importAssetsDirectly(std::vector<std::filesystem::path> urls) {
    return importer_.importAssets(std::move(urls));
}

Task<MediaManager::ThumbnailGenerator::ImagePtr> MediaAPI::generateThumbnail(std::filesystem::path url,
                                                                             CoreMediaPlus::Rational time,
                                                                             CoreMediaPlus::Size2D size) {
    return thumbnailGenerator_.generateThumbnail(std::move(url), time, size);
}

}  // namespace OrvantaAPI
