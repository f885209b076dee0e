/*
 * Keeps imported assets in a map by id and picks the file to play for each. importAssets fills the
 * map, the setters change an entry's proxy path or its choice, and activeURL combines both with
 * the global mode. One mutex guards the map and the mode, and queries return copies, so no caller
 * holds a reference into the map after the lock is released.
 */
#include "MediaManager/MediaAssetManager.h"

namespace MediaManager {

namespace fs = std::filesystem;
using Platform::Core::Uuid;

Platform::Core::Task<std::vector<ImportedAsset>> MediaAssetManager::importAssets(std::vector<fs::path> urls) {
    // Awaited before the lock is taken, so slow probing doesn't block other callers, and an
    // exception here leaves the map untouched.
    std::vector<ImportedAsset> imported = co_await importer_.importAssets(std::move(urls));
    std::lock_guard lock(mutex_);
    for (const ImportedAsset& asset : imported)
        assets_.insert_or_assign(asset.id, ManagedAsset{asset, std::nullopt, false});
    co_return imported;
}

void MediaAssetManager::setProxyURL(const fs::path& proxy, const Uuid& id) {
    std::lock_guard lock(mutex_);
    // Storing a path doesn't switch the proxy on. find is used because operator[] would create an
    // entry for an unknown id.
    if (const auto found = assets_.find(id); found != assets_.end()) found->second.proxyURL = proxy;
}

void MediaAssetManager::useProxy(const Uuid& id) {
    std::lock_guard lock(mutex_);
    if (const auto found = assets_.find(id); found != assets_.end()) found->second.useProxy = true;
}

void MediaAssetManager::useOriginal(const Uuid& id) {
    std::lock_guard lock(mutex_);
    // The proxy path is kept, so useProxy can switch back without setting it again.
    if (const auto found = assets_.find(id); found != assets_.end()) found->second.useProxy = false;
}

std::optional<fs::path> MediaAssetManager::activeURL(const Uuid& id) const {
    std::lock_guard lock(mutex_);
    const auto found = assets_.find(id);
    if (found == assets_.end()) return std::nullopt;
    const ManagedAsset& asset = found->second;
    // With the global mode on, an asset without a proxy still falls through to its imported file.
    if ((globalProxyMode_ || asset.useProxy) && asset.proxyURL) return asset.proxyURL;
    return asset.imported.url;
}

bool MediaAssetManager::globalProxyMode() const {
    std::lock_guard lock(mutex_);
    return globalProxyMode_;
}

void MediaAssetManager::setGlobalProxyMode(bool on) {
    std::lock_guard lock(mutex_);
    globalProxyMode_ = on;
}

// A snapshot: an id in it may be removed by another thread before the caller uses it, so later
// lookups can come back empty.
std::vector<Uuid> MediaAssetManager::allAssetIDs() const {
    std::lock_guard lock(mutex_);
    std::vector<Uuid> ids;
    ids.reserve(assets_.size());
    for (const auto& [id, asset] : assets_) ids.push_back(id);
    return ids;
}

std::optional<ImportedAsset> MediaAssetManager::importedAsset(const Uuid& id) const {
    std::lock_guard lock(mutex_);
    const auto found = assets_.find(id);
    if (found == assets_.end()) return std::nullopt;
    return found->second.imported;
}

bool MediaAssetManager::hasProxy(const Uuid& id) const {
    std::lock_guard lock(mutex_);
    const auto found = assets_.find(id);
    return found != assets_.end() && found->second.proxyURL.has_value();
}

void MediaAssetManager::removeAsset(const Uuid& id) {
    std::lock_guard lock(mutex_);
    // Drops the record together with its proxy path and choice; files on disk are not touched, and
    // an unknown id does nothing.
    assets_.erase(id);
}

}  // namespace MediaManager
