#pragma once
// MediaAsset: a handle on one media file that opens nothing until asked. The first call of `info()`
// probes the file and keeps the result; the file is closed again right away, so a bin of thousands of
// assets holds no open files. Readers, decoders and image generators open their own view of the file.
//
// Thread-safe: any number of threads may call `info()`; concurrent first calls probe once.

#include <filesystem>
#include <memory>
#include <mutex>

#include "Platform/Media/AssetInfo.h"

namespace Platform::Media {

class MediaAsset {
public:
    explicit MediaAsset(std::filesystem::path path) : path_(std::move(path)) {}

    const std::filesystem::path& path() const { return path_; }
    /// The probed description; probes on first use. Throws MediaError, and probes again on the next call
    /// after a failure (the file may have appeared since).
    std::shared_ptr<const AssetInfo> info() const;
    /// True once `info()` has succeeded.
    bool isProbed() const;

private:
    std::filesystem::path path_;
    mutable std::mutex mutex_;
    mutable std::shared_ptr<const AssetInfo> info_;
};

}  // namespace Platform::Media
