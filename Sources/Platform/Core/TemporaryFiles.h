#pragma once
// The names of the temporary files our writers create next to their targets, and the removal of those a
// killed process left behind.
//
// A temporary is named ".orvanta-<pid>-<random>.tmp": short whatever the target's name (a target name
// as long as the file system allows still gets a temporary), and recognisably ours, with the process that
// writes it. One whose process no longer runs is stale; the editor removes the stale temporaries of the
// folders it knows it writes when it starts and when it opens a project, and the first write into any
// other folder in a process removes those there.

#include <filesystem>

namespace Platform::Core {

/// A fresh temporary name in `folder` for this process. The first call makes a write beyond the process's file size
/// limit fail (EFBIG) instead of killing the process.
std::filesystem::path temporaryPathIn(const std::filesystem::path& folder);

/// Removes the temporaries in `folder` whose writing process has ended, once per folder and process.
/// Best effort: a folder that cannot be listed is left alone.
void removeStaleTemporariesOnce(const std::filesystem::path& folder);

/// Removes them now, whether or not the folder was swept before; the number removed.
int removeStaleTemporaries(const std::filesystem::path& folder);

/// `removeStaleTemporariesOnce` for `root` and each folder directly inside it (a location that holds one
/// project per folder). Best effort, like it.
void removeStaleTemporariesWithin(const std::filesystem::path& root);

/// True when the path holds a NUL character, which the system would cut the path at.
inline bool containsNul(const std::filesystem::path& path) {
    return path.native().find('\0') != std::filesystem::path::string_type::npos;
}

}  // namespace Platform::Core
