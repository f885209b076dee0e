#pragma once
// The document-level commands: save the project into a folder, load one from a folder, start a new
// project, import media files and start an export. Every field is required in JSON; folders and files
// are written as "file:///…" URLs and only such URLs are read back. The export preset is its raw text
// ("h264_1080p" … "proresProxy"), matched exactly.
//
// "project.save", "project.load" and "export.start" are entered in the command registry; "media.import"
// has a handler but no registry entry, and "project.new" has neither.
#include <filesystem>
#include <string>
#include <vector>

#include "OrvantaAPI/Commands/RecordFields.h"
#include "Platform/Media/ExportPreset.h"

namespace OrvantaAPI {

using Platform::Media::ExportPreset;

struct ProjectFolderFields {
    /// The project folder; the project lives in "project.json" inside it.
    std::filesystem::path url;
    static constexpr auto describe() { return std::tuple{field("url", &ProjectFolderFields::url)}; }
};

class SaveProjectCommand final : public FieldRecord<SaveProjectCommand, ProjectFolderFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "project.save";
    static constexpr std::string_view staticUndoDescription = "Save Project";
    static constexpr bool staticIsMutating = false;
    using FieldRecord::FieldRecord;
};

class LoadProjectCommand final : public FieldRecord<LoadProjectCommand, ProjectFolderFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "project.load";
    static constexpr std::string_view staticUndoDescription = "Load Project";
    static constexpr bool staticIsMutating = true;
    using FieldRecord::FieldRecord;
};

struct NewProjectFields {
    std::string name;
    static constexpr auto describe() { return std::tuple{field("name", &NewProjectFields::name)}; }
};

class NewProjectCommand final : public FieldRecord<NewProjectCommand, NewProjectFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "project.new";
    static constexpr std::string_view staticUndoDescription = "New Project";
    static constexpr bool staticIsMutating = true;
    using FieldRecord::FieldRecord;
};

struct ImportMediaFields {
    /// The media files, imported in this order.
    std::vector<std::filesystem::path> urls;
    static constexpr auto describe() { return std::tuple{field("urls", &ImportMediaFields::urls)}; }
};

class ImportMediaCommand final : public FieldRecord<ImportMediaCommand, ImportMediaFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "media.import";
    static constexpr std::string_view staticUndoDescription = "Import Media";
    static constexpr bool staticIsMutating = true;
    using FieldRecord::FieldRecord;
};

struct ExportFields {
    /// The movie file to write.
    std::filesystem::path outputURL;
    ExportPreset preset;
    static constexpr auto describe() {
        return std::tuple{field("outputURL", &ExportFields::outputURL), field("preset", &ExportFields::preset)};
    }
};

class ExportCommand final : public FieldRecord<ExportCommand, ExportFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "export.start";
    static constexpr std::string_view staticUndoDescription = "Export";
    static constexpr bool staticIsMutating = false;
    using FieldRecord::FieldRecord;
};

}  // namespace OrvantaAPI
