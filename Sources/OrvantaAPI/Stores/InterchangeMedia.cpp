/*
 * Collects by asset id what imports reported about their media, and merges the offline items with
 * the imported assets into one bin for export.
 */
#include "OrvantaAPI/Stores/InterchangeMedia.h"

#include <chrono>
#include <optional>

namespace OrvantaAPI {

void InterchangeMedia::rememberOffline(const std::vector<ProjectModel::BinItemData>& items) {
    // A later import naming the same id replaces the earlier item.
    for (const auto& item : items) offline_.insert_or_assign(item.id, item);
}

void InterchangeMedia::rememberReels(const std::vector<std::pair<Platform::Core::Uuid, std::string>>& reels) {
    for (const auto& [id, reel] : reels) reels_.insert_or_assign(id, reel);
}

void InterchangeMedia::rememberStartTimecodes(
    const std::vector<std::pair<Platform::Core::Uuid, std::string>>& timecodes) {
    for (const auto& [id, timecode] : timecodes) startTimecodes_.insert_or_assign(id, timecode);
}

ProjectModel::MediaBinModel InterchangeMedia::exportBin(const ImportedAssetTables& imported) const {
    std::vector<ProjectModel::BinItemData> items;
    // Taken once, so all imported assets in the bin carry the same time.
    const auto now = std::chrono::system_clock::now();
    for (const auto& asset : imported.allImportedAssets()) {
        std::optional<CoreMediaPlus::Rational> duration;
        // An invalid duration is passed on as absent.
        if (asset.duration.isValid()) duration = asset.duration;
        items.emplace_back(asset.id, asset.name, "", asset.url.string(), std::nullopt, duration, asset.videoParams,
                           asset.audioParams, now);
    }
    // Looked up at each export, so an item whose id has since been imported is not listed twice.
    for (const auto& [id, item] : offline_)
        if (!imported.importedAsset(id)) items.push_back(item);
    return ProjectModel::MediaBinModel("Media", std::move(items), {});
}

}  // namespace OrvantaAPI
