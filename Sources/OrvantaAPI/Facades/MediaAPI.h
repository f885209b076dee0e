#pragma once
// MediaAPI: bringing media into the editor and asking for thumbnails. `importMedia` dispatches one
// "media.import" command, whose handler probes the files and records them in the engine's imported-asset
// tables before the result arrives (not undoable). `importAssetsDirectly` only probes and returns the
// records, for callers that record them themselves. `generateThumbnail` asks the thumbnail generator.
//
// Media opens from local regular files only (the importer refuses anything else). Holds references to
// the engine's dispatcher, importer and thumbnail generator. Called on the main executor; the probing and
// decoding run on workers.
#include <filesystem>
#include <vector>

#include "CommandBus/CommandDispatcher.h"
#include "CommandBus/CommandResult.h"
#include "CoreMediaPlus/Rational.h"
#include "CoreMediaPlus/VideoParams.h"
#include "MediaManager/AssetImporter.h"
#include "MediaManager/ImportedAsset.h"
#include "MediaManager/ThumbnailGenerator.h"
#include "Platform/Core/Task.h"

namespace OrvantaAPI {

class MediaAPI {
public:
    MediaAPI(CommandBus::CommandDispatcher& dispatcher, MediaManager::AssetImporter& importer,
             MediaManager::ThumbnailGenerator& thumbnailGenerator);
    MediaAPI(const MediaAPI&) = delete;
    MediaAPI& operator=(const MediaAPI&) = delete;

    /// Imports and records the files, in order; an empty list fails with "No URLs provided", and a file
    /// that cannot be opened fails the whole batch (nothing recorded).
    Platform::Core::Task<CommandBus::CommandResult> importMedia(std::vector<std::filesystem::path> urls);
    /// Probes the files and returns their records; nothing is recorded.
    Platform::Core::Task<std::vector<MediaManager::ImportedAsset>> importAssetsDirectly(
        std::vector<std::filesystem::path> urls);
    /// The frame of `url` at exactly `time`, fitted into `size` (0: unbounded).
    Platform::Core::Task<MediaManager::ThumbnailGenerator::ImagePtr> generateThumbnail(std::filesystem::path url,
                                                                                       CoreMediaPlus::Rational time,
                                                                                       CoreMediaPlus::Size2D size);

private:
    CommandBus::CommandDispatcher& dispatcher_;
    MediaManager::AssetImporter& importer_;
    MediaManager::ThumbnailGenerator& thumbnailGenerator_;
};

}  // namespace OrvantaAPI
