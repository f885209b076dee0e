#pragma once
// Probing a media file: opens it (local regular files only), reads its tracks and exact durations, and
// closes it again.

#include <filesystem>

#include "Platform/Media/AssetInfo.h"

namespace Platform::Media {

/// Throws MediaError (fileNotFound, refusedSource, unreadableMedia).
AssetInfo probeAsset(const std::filesystem::path& path);

}  // namespace Platform::Media
