#pragma once
// ProjectFileManager: keeps a `Project` in a project folder as "project.json" (and, on request, an
// "autosave.json" beside it) and reads it back. Nothing else in the folder is read or written, except that
// loading removes the stale temporaries of a save that was killed (Platform::Core::TemporaryFiles).
//
// Saving creates the folder (with missing parents) when nothing exists at its path, then replaces the file
// atomically: a reader, or a save running at the same time, sees the previous file or the new one, never a
// part; a failed save leaves the previous file byte-identical. The project value is written as it is
// (`modifiedAt` included). Loading reads "project.json" only, with no version check and no migration.
//
// Every call is synchronous and self-contained, so calls may run on any thread, also at the same time. Errors
// are passed through unchanged: `Platform::Core::FileError` from the file system, `Json::EncodeError` and
// `Json::DecodeError` (`KeyPathError`) from the file format.

#include "Platform/Core/AtomicFile.h"
#include "ProjectModel/Project.h"

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace ProjectModel {

class ProjectFileManager {
public:
    static constexpr std::string_view projectFileName = "project.json";
    static constexpr std::string_view autosaveFileName = "autosave.json";
    /// The largest "project.json" a load reads, far above any real project (one of 100,000 clips takes 84 MB): a
    /// larger file is refused before it is read, as decoding it would take minutes and gigabytes.
    static constexpr std::size_t maxFileBytes = std::size_t{256} << 20;

    ProjectFileManager() = default;
    /// A manager whose file writes go through `writeOptions`: a seam for tests to make a write fail at a chosen
    /// step. The editor uses the default constructor.
    explicit ProjectFileManager(Platform::Core::AtomicFile::Options writeOptions);

    /// Writes `project` as "project.json" in `folder`. Returns once the file is in place.
    void save(const Project& project, const std::filesystem::path& folder) const;
    /// The same as `save`, to "autosave.json"; "project.json" is left alone.
    void autosave(const Project& project, const std::filesystem::path& folder) const;
    /// Reads "project.json" of `folder`, first removing the temporaries a killed save left there. A file larger
    /// than `maxFileBytes` is refused with a FileError saying so (code `file_too_large`).
    Project load(const std::filesystem::path& folder) const;

private:
    void write(const Project& project, const std::filesystem::path& folder, std::string_view fileName) const;

    Platform::Core::AtomicFile::Options writeOptions_;
};

}  // namespace ProjectModel
