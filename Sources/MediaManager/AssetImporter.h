#pragma once
// AssetImporter: turns media files into ImportedAsset records, probing each file for its exact duration
// and its video and audio parameters.
//
// Files are probed one after the other in the given order; the first file that cannot be opened or probed
// ends the call with its Platform::Media::MediaError, and no record of the call is returned. The importer
// keeps no state: any number of callers may share one. The probing runs in the calling task, so callers
// start it on a worker executor.

#include <filesystem>
#include <vector>

#include "MediaManager/ImportedAsset.h"
#include "Platform/Core/Task.h"

namespace Platform::Media {
class MediaAsset;
}

namespace MediaManager {

class AssetImporter {
public:
    AssetImporter() = default;

    /// One record per file, in the order given; an empty list gives an empty list without opening anything.
    Platform::Core::Task<std::vector<ImportedAsset>> importAssets(std::vector<std::filesystem::path> urls) const;

private:
    static ImportedAsset extractMetadata(const Platform::Media::MediaAsset& asset, const std::filesystem::path& url);
};

}  // namespace MediaManager
