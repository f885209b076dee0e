#pragma once
// The document-level commands: save the project into a folder, load one from a folder, start a new
// project, import media files, start an export and cancel it. Every field is required in JSON; folders and files
// are written as "file:///…" URLs and only such URLs are read back. The export preset is its raw text
// ("h264_1080p" … "proresProxy"), matched exactly; the export's picture size and frame rate are optional
// (the preset's size and the project's frame rate when left out).
//
// "media.import" has a handler but no registry entry: it is dispatched as an object and never read from
// bytes. The others have both. Their handlers (but the export's, in ExportCommandHandler.h, which tests and
// tools build on their own) and wiring rows are in ProjectCommands.cpp.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "CoreMediaPlus/Rational.h"
#include "OrvantaAPI/Commands/RecordFields.h"
#include "OrvantaAPI/Commands/RecordList.h"
#include "Platform/Media/ExportPreset.h"

namespace OrvantaAPI {

using Platform::Media::ExportPreset;

struct ProjectFolderFields {
    /// The project folder; the project lives in "project.json" inside it.
    std::filesystem::path url;
    static constexpr auto describe() { return std::tuple{field("url", &ProjectFolderFields::url)}; }
};

using SaveProjectCommand = Record<ProjectFolderFields, "project.save", "Save Project", Mutating::no>;
using LoadProjectCommand = Record<ProjectFolderFields, "project.load", "Load Project", Mutating::yes>;

struct NewProjectFields {
    std::string name;
    static constexpr auto describe() { return std::tuple{field("name", &NewProjectFields::name)}; }
};

using NewProjectCommand = Record<NewProjectFields, "project.new", "New Project", Mutating::yes>;

struct ImportMediaFields {
    /// The media files, imported in this order.
    std::vector<std::filesystem::path> urls;
    static constexpr auto describe() { return std::tuple{field("urls", &ImportMediaFields::urls)}; }
};

using ImportMediaCommand = Record<ImportMediaFields, "media.import", "Import Media", Mutating::yes>;

struct ExportFields {
    /// The movie file to write.
    std::filesystem::path outputURL;
    ExportPreset preset;
    /// The picture size in pixels, both or neither.
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;
    /// Frames per second, exactly (30000/1001 for 29.97).
    std::optional<CoreMediaPlus::Rational> frameRate;
    static constexpr auto describe() {
        return std::tuple{field("outputURL", &ExportFields::outputURL), field("preset", &ExportFields::preset),
                          field("width", &ExportFields::width), field("height", &ExportFields::height),
                          field("frameRate", &ExportFields::frameRate)};
    }
};

using ExportCommand = Record<ExportFields, "export.start", "Export", Mutating::no>;
/// Stops the running export, whoever started it; no fields.
using CancelExportCommand = Record<NoFields, "export.cancel", "Cancel Export", Mutating::no>;

/// The document-level records that outside input may name (see ReadableCommands.h): all but the import.
using ProjectReadable =
    RecordList<SaveProjectCommand, LoadProjectCommand, NewProjectCommand, ExportCommand, CancelExportCommand>;

}  // namespace OrvantaAPI
