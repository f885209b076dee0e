/*
 * Saves a project into a folder and loads it back. Both kinds of save share one path that makes
 * sure the folder exists, encodes the project and hands the bytes to the atomic writer; they
 * differ only in the file name. Loading clears stale temporaries, reads the file up to a size
 * limit and decodes it.
 */
#include "ProjectModel/ProjectFileManager.h"

#include "Platform/Core/FileError.h"
#include "Platform/Core/RegularFile.h"
#include "Platform/Core/TemporaryFiles.h"
#include "ProjectModel/ProjectFileFormat.h"

#include <string>
#include <system_error>
#include <utility>

namespace ProjectModel {

namespace fs = std::filesystem;

namespace {

// Anything at the path counts, a regular file included: the write then fails rather than replacing it.
void createFolderUnlessPresent(const fs::path& folder) {
    std::error_code code;
    // symlink_status does not follow links, so even a link whose target is missing counts as
    // present and no folder is created in its place.
    const bool present = fs::exists(fs::symlink_status(folder, code));
    // A missing path may also be reported through the code, and that is the ordinary case for a
    // first save, so it must not count as a failure.
    if (code && code != std::errc::no_such_file_or_directory)
        throw Platform::Core::FileError(
            "Cannot inspect the folder \"" + folder.string() + "\" (" + code.message() + ").", folder, code);
    if (present) return;
    fs::create_directories(folder, code);
    if (code)
        throw Platform::Core::FileError(
            "Cannot create the folder \"" + folder.string() + "\" (" + code.message() + ").", folder, code);
}

}  // namespace

ProjectFileManager::ProjectFileManager(Platform::Core::AtomicFile::Options writeOptions)
    : writeOptions_(std::move(writeOptions)) {}

void ProjectFileManager::save(const Project& project, const fs::path& folder) const {
    write(project, folder, projectFileName);
}

void ProjectFileManager::autosave(const Project& project, const fs::path& folder) const {
    write(project, folder, autosaveFileName);
}

Project ProjectFileManager::load(const fs::path& folder) const {
    using Platform::Core::FileError;
    Platform::Core::removeStaleTemporariesOnce(folder);
    const fs::path file = folder / projectFileName;
    std::string bytes;
    try {
        // The limit is 256 << 20, which is 268,435,456 bytes.
        bytes = Platform::Core::readRegularFile(file, maxFileBytes);
    } catch (const FileError& error) {
        // Only the size refusal is reworded for the user, keeping its code so callers can still
        // test for it. Other errors, such as a missing file, are rethrown as they came.
        if (error.code() != std::errc::file_too_large) throw;
        throw FileError("Cannot open the project \"" + file.string() +
                            "\": the file is larger than 256 MB, the most a project file may hold.",
                        file, error.code());
    }
    return ProjectFileFormat::decode(bytes);
}

void ProjectFileManager::write(const Project& project, const fs::path& folder, std::string_view fileName) const {
    createFolderUnlessPresent(folder);
    // Encoded in full before the file is touched: an encoding error leaves the folder as it was.
    const std::string bytes = ProjectFileFormat::encode(project);
    Platform::Core::AtomicFile::write(folder / fileName, bytes, writeOptions_);
}

}  // namespace ProjectModel
