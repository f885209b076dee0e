#pragma once
// ProjectDocument: one `Project` as a single document file of the content type "com.orvanta.project", for the
// desktop's document machinery. The file holds the same JSON text as a project folder's "project.json".
//
// Reading a node that is not a regular file fails with `Platform::Core::FileError` carrying `corruptFileError()`;
// the file format's `Json::EncodeError` and `Json::DecodeError` pass through unchanged.

#include "ProjectModel/DocumentFile.h"
#include "ProjectModel/Project.h"

#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace ProjectModel {

class ProjectDocument {
public:
    /// Our own exported content type; it declares no parent type.
    static constexpr std::string_view contentTypeIdentifier = "com.orvanta.project";

    /// The content types the document opens: `contentTypeIdentifier` alone.
    static const std::vector<std::string>& readableContentTypes();
    /// The content types the document saves as: the same list.
    static const std::vector<std::string>& writableContentTypes();

    /// The error code of a document read from something that is not a regular file. The system has no code for
    /// "corrupt file"; EBADMSG ("not a message of the expected form") is the nearest.
    static std::error_code corruptFileError();

    explicit ProjectDocument(Project project) : project(std::move(project)) {}
    /// The document stored in `file`.
    explicit ProjectDocument(const DocumentFile& file);

    /// The file to store: a regular file holding the project's text.
    DocumentFile fileWrapper() const;

    Project project;
};

}  // namespace ProjectModel
