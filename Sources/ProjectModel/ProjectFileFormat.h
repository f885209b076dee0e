#pragma once
// The project file's text: one `Project` as pretty-printed UTF-8 JSON with every object's keys sorted, dates in
// UTC to whole seconds. The file manager and the document type both read and write through here, so a document
// file and a "project.json" hold the same text for the same project.

#include "ProjectModel/Project.h"

#include <string>
#include <string_view>

namespace ProjectModel::ProjectFileFormat {

/// The text of `project`. Throws `Platform::Core::Json::EncodeError` when a number is NaN or infinite (the
/// message names its key path) or a text is not valid UTF-8; nothing is produced then.
std::string encode(const Project& project);

/// The project in `bytes`. Throws `Platform::Core::Json::DecodeError` for text that is not JSON (kind
/// dataCorrupted, numbers beyond the double range included) and `KeyPathError` for JSON that is not a project;
/// nothing is produced then.
Project decode(std::string_view bytes);

}  // namespace ProjectModel::ProjectFileFormat
