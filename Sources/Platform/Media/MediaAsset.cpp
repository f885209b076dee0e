#include "Platform/Media/MediaAsset.h"

#include "Platform/Media/AssetProbe.h"

namespace Platform::Media {

std::shared_ptr<const AssetInfo> MediaAsset::info() const {
    std::lock_guard lock(mutex_);
    if (!info_) info_ = std::make_shared<const AssetInfo>(probeAsset(path_));
    return info_;
}

bool MediaAsset::isProbed() const {
    std::lock_guard lock(mutex_);
    return info_ != nullptr;
}

}  // namespace Platform::Media
