#pragma once
// MediaRelinker: finds a media file that has moved, by its name, under folders the user names. Each folder
// is searched in the order given, and within a folder the whole file name (case-sensitive) before the name
// without its last extension, so a file re-wrapped into another container (clip.mov as clip.mp4) is still
// found; the first folder with a match wins. Only the missing file's name counts, not its old folder.
//
// Only regular files are returned, never a folder however it is named. Hidden files and folders are passed
// over, as are entries that cannot be read. Symbolic links to folders are not entered, and a symbolic link
// to a file counts only when the file it leads to lies inside the searched folder: the search never leaves
// the folders it is given. A folder that is missing or not a folder is skipped.
//
// When several files of one folder match in the same way, the one agreeing with what is known of the
// missing file (its size in bytes, else its duration within a tenth of a second) wins; among equals, the
// first in path order, so the answer never depends on the order the file system lists entries in.
//
// Stateless: any number of threads may use one relinker. The search runs in the calling task and walks the
// folders synchronously: callers start it on a worker executor.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/Task.h"

namespace MediaManager {

/// What is known of a missing file besides its name; either part may be unknown.
struct MediaFingerprint {
    std::optional<std::uintmax_t> byteSize;
    std::optional<CoreMediaPlus::Rational> duration;
};

class MediaRelinker {
public:
    /// The file found for `missingURL`, or nothing.
    Platform::Core::Task<std::optional<std::filesystem::path>> relink(
        std::filesystem::path missingURL, std::vector<std::filesystem::path> searchDirectories,
        MediaFingerprint expected = {}) const;
    /// Each missing file searched for under one folder, in order; only those found have an entry.
    Platform::Core::Task<std::map<std::filesystem::path, std::filesystem::path>> relinkAll(
        std::vector<std::filesystem::path> missingURLs, std::filesystem::path searchDirectory) const;

    /// The search itself, synchronously.
    static std::optional<std::filesystem::path> findMovedFile(
        const std::filesystem::path& missingURL, const std::vector<std::filesystem::path>& searchDirectories,
        const MediaFingerprint& expected = {});
};

}  // namespace MediaManager
