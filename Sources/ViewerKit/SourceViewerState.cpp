/*
 * Replaces or removes the source field by field: the file is written and announced before the id
 * changes, so in between a new file can stand beside the old id.
 */
#include "ViewerKit/SourceViewerState.h"

namespace ViewerKit {

SourceViewerState::SourceViewerState() = default;

void SourceViewerState::loadSource(const std::filesystem::path& url, const Platform::Core::Uuid& assetID) {
    write<std::filesystem::path>(sourceAssetURL_, url, Property::sourceAssetURL);
    write<Platform::Core::Uuid>(sourceAssetID_, assetID, Property::sourceAssetID);
    // Runs even when file and id are unchanged, so reloading the same source also drops its marks.
    inOutPoints_.clearBoth();
}

void SourceViewerState::unloadSource() {
    write<std::filesystem::path>(sourceAssetURL_, std::nullopt, Property::sourceAssetURL);
    write<Platform::Core::Uuid>(sourceAssetID_, std::nullopt, Property::sourceAssetID);
    inOutPoints_.clearBoth();
}

}  // namespace ViewerKit
