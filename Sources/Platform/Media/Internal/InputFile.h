#pragma once
// Internal to Platform/Media: the one way the layer opens media for reading.
//
// Only a local regular file is opened. The path is never handed to FFmpeg's protocols: we open the file
// ourselves and let FFmpeg read it through our own I/O context, with the protocol whitelist "file" and a
// nested-open hook that refuses everything, so no demuxer can reach the network, a device or a second
// file. Formats that exist to pull in other files (concat lists, playlists, image sequences, session
// descriptions) are refused by name after probing, before their header is read.

#include <filesystem>

#include "Platform/Media/Internal/FFmpegHandles.h"

namespace Platform::Media::Internal {

/// The opened file with its streams' parameters read (`avformat_find_stream_info`).
/// Throws MediaError: fileNotFound, refusedSource, unreadableMedia.
InputContextHandle openLocalInput(const std::filesystem::path& path);

/// "\"<path>\"" for messages.
std::string quoted(const std::filesystem::path& path);

}  // namespace Platform::Media::Internal
