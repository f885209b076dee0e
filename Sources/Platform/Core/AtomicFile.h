#pragma once
// Replacing a file's contents all at once: the bytes go to a new temporary file in the target's folder
// (unique name, created exclusively), which is flushed to disk and renamed over the target; then the
// folder is flushed so the rename itself is durable. Readers see the old file or the new one, never a
// mix. On any failure the temporary is removed, the previous file is left byte-identical and a
// `FileError` is thrown whose message names the file and the cause.
//
// The new file keeps the permission bits of the file it replaces (a new file gets 0666 less the
// umask). A symbolic link at the target is replaced by the file, not followed; a folder or a special
// file at the target is refused.

#include "Platform/Core/FileError.h"

#include <filesystem>
#include <functional>
#include <string_view>

namespace Platform::Core {

class AtomicFile {
public:
    /// The steps of a write, in order, as seen by `Options::beforeStep`.
    enum class Step { createTemporary, writeContents, flushContents, replaceTarget };

    struct Options {
        /// Called before each step; an exception it throws aborts the write there (the temporary is
        /// removed, the target untouched) and propagates unchanged. A seam for tests; leave it empty.
        std::function<void(Step)> beforeStep;
    };

    /// Writes `bytes` to `target` as described above. Throws FileError.
    static void write(const std::filesystem::path& target, std::string_view bytes, const Options& options = {});
};

}  // namespace Platform::Core
