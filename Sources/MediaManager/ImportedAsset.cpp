#include "MediaManager/ImportedAsset.h"

namespace MediaManager {

std::string displayName(const std::filesystem::path& url) {
    std::filesystem::path component = url.filename();
    if (component.empty()) component = url.parent_path().filename();  // a path ending in a separator
    return component.stem().string();
}

}  // namespace MediaManager
