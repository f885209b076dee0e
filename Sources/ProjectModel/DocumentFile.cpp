/*
 * Builds a document node from given contents or from a path, looking at the node's type before any
 * bytes are read.
 */
#include "ProjectModel/DocumentFile.h"

#include "Platform/Core/FileError.h"
#include "Platform/Core/RegularFile.h"

#include <system_error>
#include <utility>

namespace ProjectModel {

namespace fs = std::filesystem;

DocumentFile DocumentFile::regularFile(std::string contents) { return DocumentFile(std::move(contents)); }

DocumentFile DocumentFile::withoutContents() { return DocumentFile(std::nullopt); }

DocumentFile DocumentFile::read(const fs::path& path) {
    std::error_code code;
    const fs::file_status status = fs::symlink_status(path, code);
    // Must come before the type test: a failed lookup is not a regular file either, and would
    // otherwise pass for a node without contents.
    if (code)
        throw Platform::Core::FileError("Cannot read \"" + path.string() + "\" (" + code.message() + ").", path, code);
    if (!fs::is_regular_file(status)) return withoutContents();
    return regularFile(Platform::Core::readRegularFile(path));
}

}  // namespace ProjectModel
