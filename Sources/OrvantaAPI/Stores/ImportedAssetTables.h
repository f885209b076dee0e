#pragma once
// ImportedAssetTables: the media of the open project — one ImportedAsset record per asset id, one opened
// media asset per id, and the plain list the media browser shows. In memory only; entries are removed only
// when another project is opened or made (`replaceAll`). These tables are the only link between a clip's source
// asset id and its media file.
//
// Registering replaces the record and the opened asset under an id; the file is not probed again and an
// unreadable file still gets an asset (its failure shows when it is used). `allImportedAssets` lists the
// records in the order their ids were first registered (the order of the import, or of a loaded project's bin), so
// the media browser keeps its order from one session to the next; it is rebuilt after every registration, also when
// unchanged.
//
// Main executor only. Observation: `changed` announces each table written.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "MediaManager/ImportedAsset.h"
#include "Platform/Core/Signal.h"
#include "Platform/Core/Uuid.h"
#include "Platform/Media/MediaAsset.h"

namespace OrvantaAPI {

class ImportedAssetTables {
public:
    enum class Table { importedAssets, assetCache, allImportedAssets };

    ImportedAssetTables() = default;
    ImportedAssetTables(const ImportedAssetTables&) = delete;
    ImportedAssetTables& operator=(const ImportedAssetTables&) = delete;

    void registerImportedAssets(const std::vector<MediaManager::ImportedAsset>& assets);
    /// Forgets every asset and registers `assets` (another project's media replaces this one's).
    void replaceAll(const std::vector<MediaManager::ImportedAsset>& assets);
    /// The record stored under `id`, or nothing.
    std::optional<MediaManager::ImportedAsset> importedAsset(const Platform::Core::Uuid& id) const;
    /// The media asset opened for `id`, or null.
    std::shared_ptr<const Platform::Media::MediaAsset> asset(const Platform::Core::Uuid& id) const;
    const std::vector<MediaManager::ImportedAsset>& allImportedAssets() const { return allImportedAssets_; }
    std::size_t assetCacheSize() const { return assetCache_.size(); }
    /// Counts the writes so far: readers that keep what they looked up know when to look again.
    std::uint64_t revision() const { return revision_; }

    Platform::Core::Signal<Table>& changed() { return changed_; }

private:
    std::map<Platform::Core::Uuid, MediaManager::ImportedAsset> importedAssets_;
    std::map<Platform::Core::Uuid, std::shared_ptr<const Platform::Media::MediaAsset>> assetCache_;
    std::vector<Platform::Core::Uuid> registered_;  // each id once, in the order it was first registered
    std::vector<MediaManager::ImportedAsset> allImportedAssets_;
    std::uint64_t revision_ = 0;
    Platform::Core::Signal<Table> changed_;
};

}  // namespace OrvantaAPI
