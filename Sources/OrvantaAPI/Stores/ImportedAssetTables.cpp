/*
 * Keeps the records, the opened assets and the ordered list in step, announcing each table right
 * after it is written.
 */
#include "OrvantaAPI/Stores/ImportedAssetTables.h"

namespace OrvantaAPI {

void ImportedAssetTables::registerImportedAssets(const std::vector<MediaManager::ImportedAsset>& assets) {
    // Raised before any signal, so a listener already sees the new revision.
    ++revision_;
    for (const auto& record : assets) {
        // `second` is true just for a new id: registering A, B and then A again keeps the order A,
        // B.
        if (importedAssets_.insert_or_assign(record.id, record).second) registered_.push_back(record.id);
        changed_.emit(Table::importedAssets);
        assetCache_.insert_or_assign(record.id, std::make_shared<const Platform::Media::MediaAsset>(record.url));
        changed_.emit(Table::assetCache);
    }
    allImportedAssets_.clear();
    allImportedAssets_.reserve(importedAssets_.size());
    // Every registered id has a record, so `at` finds each one.
    for (const auto& id : registered_) allImportedAssets_.push_back(importedAssets_.at(id));
    changed_.emit(Table::allImportedAssets);
}

void ImportedAssetTables::replaceAll(const std::vector<MediaManager::ImportedAsset>& assets) {
    ++revision_;
    importedAssets_.clear();
    registered_.clear();
    changed_.emit(Table::importedAssets);
    assetCache_.clear();
    changed_.emit(Table::assetCache);
    // Raises the revision a second time, and rebuilds the list even when `assets` is empty.
    registerImportedAssets(assets);
}

std::optional<MediaManager::ImportedAsset> ImportedAssetTables::importedAsset(const Platform::Core::Uuid& id) const {
    const auto found = importedAssets_.find(id);
    if (found == importedAssets_.end()) return std::nullopt;
    return found->second;
}

std::shared_ptr<const Platform::Media::MediaAsset> ImportedAssetTables::asset(const Platform::Core::Uuid& id) const {
    const auto found = assetCache_.find(id);
    return found == assetCache_.end() ? nullptr : found->second;
}

}  // namespace OrvantaAPI
