#pragma once
// The timecode a media file tags its first frame with: a camera file's time of day, a tape capture's hour.
// Edit lists count a source by it, while the editor plays a file from 0.

#include <filesystem>
#include <string>

namespace Platform::Media {

/// The "timecode" tag of the file's first track or timecode track that carries one, else the container's
/// ("01:00:00:00"; ";" before the frames for drop-frame), as written; empty when the file tags none.
/// Opens local regular files only; throws MediaError (fileNotFound, refusedSource, unreadableMedia).
std::string startTimecode(const std::filesystem::path& path);

}  // namespace Platform::Media
