/*
 * Looks for an asset's missing file on a one-thread worker and swaps the asset's record for one
 * probed from the file found. A relink starts with a table lookup, moves to the worker for the
 * search, and returns to the main executor before it records, so the folder scan does not hold up
 * that executor.
 */
#include "OrvantaAPI/Facades/MediaRelinkAPI.h"

#include <system_error>

#include "MediaManager/MediaRelinker.h"
#include "Platform/Core/MainExecutor.h"

namespace OrvantaAPI {

namespace fs = std::filesystem;
using MediaManager::ImportedAsset;

MediaRelinkAPI::MediaRelinkAPI(const ImportedAssetTables& assets, MediaManager::AssetImporter& importer, Record record)
    : assets_(assets),
      importer_(importer),
      record_(std::move(record)),
      worker_(std::make_unique<Platform::Core::ThreadPool>(1)) {}

MediaRelinkAPI::~MediaRelinkAPI() { worker_->shutdown(); }

bool MediaRelinkAPI::isOffline(const ImportedAsset& asset) {
    std::error_code error;
    // The error_code overload does not throw: a path that cannot be examined gives false and so
    // counts as offline.
    return !fs::is_regular_file(asset.url, error);
}

std::vector<ImportedAsset> MediaRelinkAPI::offlineAssets() const {
    std::vector<ImportedAsset> offline;
    for (const ImportedAsset& asset : assets_.allImportedAssets())
        if (isOffline(asset)) offline.push_back(asset);
    return offline;
}

Platform::Core::Task<std::optional<fs::path>> MediaRelinkAPI::relinkAsset(Platform::Core::Uuid id,
                                                                          std::vector<fs::path> folders) {
    const std::optional<ImportedAsset> asset = assets_.importedAsset(id);
    if (!asset) co_return std::nullopt;
    MediaManager::MediaFingerprint expected;
    // A still image, or an asset without a valid duration, leaves the fingerprint's duration at
    // its default.
    if (asset->duration.isValid() && !asset->isStillImage) expected.duration = asset->duration;

    // What the rest needs is copied: the facade may be gone by the time the task is back on the main executor.
    Record record = record_;
    co_await Platform::Core::resumeOn(*worker_);
    const std::optional<fs::path> found = MediaManager::MediaRelinker::findMovedFile(asset->url, folders, expected);
    std::vector<ImportedAsset> probed;
    if (found) {
        std::vector<fs::path> files(1, *found);
        // A named task: g++ 12 mishandles a temporary awaited inside a conditional.
        auto probing = importer_.importAssets(std::move(files));
        probed = co_await std::move(probing);
    }
    // The switch comes before the empty check, so a search that found nothing also finishes on the
    // main executor.
    co_await Platform::Core::resumeOn(Platform::Core::mainExecutor());
    if (probed.empty()) co_return std::nullopt;

    // The first probed record takes the old id before it is recorded; clips refer to the asset by
    // that id.
    ImportedAsset relinked = probed.front();
    relinked.id = asset->id;
    record({relinked});
    co_return found;
}

}  // namespace OrvantaAPI
