#pragma once
// DocumentFile: a file as the desktop's document machinery hands it to a document type, or takes it back from
// one: either the contents of a regular file, or a file-system node without such contents (a folder, a link).

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace ProjectModel {

class DocumentFile {
public:
    /// A regular file holding `contents`.
    static DocumentFile regularFile(std::string contents);
    /// A node that has no regular-file contents.
    static DocumentFile withoutContents();
    /// What is at `path`, not following a link there: a regular file's bytes, or a node without contents.
    /// Throws `Platform::Core::FileError` when nothing is there or a regular file cannot be read.
    static DocumentFile read(const std::filesystem::path& path);

    const std::optional<std::string>& regularFileContents() const { return contents_; }

private:
    explicit DocumentFile(std::optional<std::string> contents) : contents_(std::move(contents)) {}

    std::optional<std::string> contents_;
};

}  // namespace ProjectModel
