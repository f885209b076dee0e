/*
 * Wraps a project as a single document file. Opening checks that the node is a regular file and
 * then decodes its text; storing encodes the current project into a new regular file, so changes
 * made to the public project member are included.
 */
#include "ProjectModel/ProjectDocument.h"

#include "Platform/Core/FileError.h"
#include "ProjectModel/ProjectFileFormat.h"

namespace ProjectModel {

namespace {

// Runs before decoding starts, so a wrong kind of node is reported as a file error, not as a JSON
// error.
const std::string& requireContents(const DocumentFile& file) {
    if (!file.regularFileContents())
        throw Platform::Core::FileError("The document could not be read because it is not a regular file.", {},
                                        ProjectDocument::corruptFileError());
    return *file.regularFileContents();
}

}  // namespace

const std::vector<std::string>& ProjectDocument::readableContentTypes() {
    static const std::vector<std::string> types{std::string(contentTypeIdentifier)};
    return types;
}

const std::vector<std::string>& ProjectDocument::writableContentTypes() { return readableContentTypes(); }

std::error_code ProjectDocument::corruptFileError() { return std::make_error_code(std::errc::bad_message); }

ProjectDocument::ProjectDocument(const DocumentFile& file)
    : project(ProjectFileFormat::decode(requireContents(file))) {}

DocumentFile ProjectDocument::fileWrapper() const {
    return DocumentFile::regularFile(ProjectFileFormat::encode(project));
}

}  // namespace ProjectModel
