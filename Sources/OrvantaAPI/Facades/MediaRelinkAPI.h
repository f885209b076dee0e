#pragma once
// MediaRelinkAPI: finds imported media whose file has gone (moved, renamed into another container, on a
// drive no longer there) and points the asset at the file found again. The asset keeps its id, so every
// clip cut from it plays the found file at once (the program player is rebuilt). Media opens from local
// regular files only, and the search never leaves the folders the user names (see MediaRelinker).
//
// Relinking changes only the in-memory imported-asset tables, like an import: it is not a step of the undo
// history. Called on the main executor; the search and the probing run on the facade's own worker, and
// the result is recorded back on the main executor before the task ends.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "MediaManager/AssetImporter.h"
#include "MediaManager/ImportedAsset.h"
#include "OrvantaAPI/Stores/ImportedAssetTables.h"
#include "Platform/Core/Task.h"
#include "Platform/Core/ThreadPool.h"
#include "Platform/Core/Uuid.h"

namespace OrvantaAPI {

class MediaRelinkAPI {
public:
    /// Records replacement records in the engine's tables (and rebuilds playback).
    using Record = std::function<void(const std::vector<MediaManager::ImportedAsset>&)>;

    MediaRelinkAPI(const ImportedAssetTables& assets, MediaManager::AssetImporter& importer, Record record);
    ~MediaRelinkAPI();
    MediaRelinkAPI(const MediaRelinkAPI&) = delete;
    MediaRelinkAPI& operator=(const MediaRelinkAPI&) = delete;

    /// True when the asset's file is no longer a regular file at its path.
    static bool isOffline(const MediaManager::ImportedAsset& asset);
    /// The imported assets that are offline, in the tables' order.
    std::vector<MediaManager::ImportedAsset> offlineAssets() const;

    /// Searches `folders` for the asset's file (by its name, several candidates decided by its duration),
    /// probes the file found and records it under the asset's id. Nothing when no file is found or the
    /// asset is unknown; throws the importer's error when the found file cannot be read (nothing changes).
    Platform::Core::Task<std::optional<std::filesystem::path>> relinkAsset(Platform::Core::Uuid id,
                                                                           std::vector<std::filesystem::path> folders);

private:
    const ImportedAssetTables& assets_;
    MediaManager::AssetImporter& importer_;
    Record record_;
    std::unique_ptr<Platform::Core::ThreadPool> worker_;
};

}  // namespace OrvantaAPI
