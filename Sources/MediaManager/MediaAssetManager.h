#pragma once
// MediaAssetManager: a self-contained library of imported media: each asset with an optional proxy file and
// its own choice of playing the proxy, plus a global proxy mode that overrides every asset's choice. It
// answers which file to play for an asset. Imports go through its own AssetImporter; a failed import
// records nothing.
//
// In memory only. Any thread may call it; each operation takes one lock, and an import records its assets
// only once the whole import has succeeded.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "MediaManager/AssetImporter.h"
#include "MediaManager/ImportedAsset.h"
#include "Platform/Core/Task.h"
#include "Platform/Core/Uuid.h"

namespace MediaManager {

class MediaAssetManager {
public:
    /// Imports the files (in the calling task) and records each with no proxy and proxy use off; returns
    /// the importer's records. Throws the importer's error and then records nothing.
    Platform::Core::Task<std::vector<ImportedAsset>> importAssets(std::vector<std::filesystem::path> urls);

    /// Unknown ids are ignored by the three setters.
    void setProxyURL(const std::filesystem::path& proxy, const Platform::Core::Uuid& id);
    void useProxy(const Platform::Core::Uuid& id);
    void useOriginal(const Platform::Core::Uuid& id);

    /// The proxy when the asset has one and either the global mode or its own choice asks for it; else the
    /// imported file; nothing for an unknown id.
    std::optional<std::filesystem::path> activeURL(const Platform::Core::Uuid& id) const;
    bool globalProxyMode() const;
    void setGlobalProxyMode(bool on);
    /// In id order.
    std::vector<Platform::Core::Uuid> allAssetIDs() const;
    std::optional<ImportedAsset> importedAsset(const Platform::Core::Uuid& id) const;
    bool hasProxy(const Platform::Core::Uuid& id) const;
    void removeAsset(const Platform::Core::Uuid& id);

private:
    struct ManagedAsset {
        ImportedAsset imported;
        std::optional<std::filesystem::path> proxyURL;
        bool useProxy = false;
    };

    AssetImporter importer_;
    mutable std::mutex mutex_;
    std::map<Platform::Core::Uuid, ManagedAsset> assets_;
    bool globalProxyMode_ = false;
};

}  // namespace MediaManager
