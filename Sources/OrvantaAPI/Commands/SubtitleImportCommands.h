#pragma once
// The import of a SubRip file's cues, which the subtitle facade dispatches once it has read and decoded the file:
// the cues travel in the command, so the journal holds what was imported and the file is read off the main
// executor. Never read from bytes (see ReadableCommands.h); its handler and wiring row are in
// SubtitleImportCommands.cpp.
#include <optional>
#include <string>
#include <vector>

#include "OrvantaAPI/Commands/RecordFields.h"
#include "Platform/Core/Uuid.h"
#include "ProjectModel/SubtitleCueData.h"

namespace OrvantaAPI {

struct ImportSubtitlesFields {
    /// The subtitle track the cues go on.
    Platform::Core::Uuid trackID;
    /// Present: the track is made under this name (its id must be new); absent: it must exist.
    std::optional<std::string> newTrackName;
    std::vector<ProjectModel::SubtitleCueData> cues;
    static constexpr auto describe() {
        return std::tuple{field("trackID", &ImportSubtitlesFields::trackID),
                          field("newTrackName", &ImportSubtitlesFields::newTrackName),
                          field("cues", &ImportSubtitlesFields::cues)};
    }
};

/// The new track and every cue are one step of the history; a cue the track refuses takes the whole import back.
using ImportSubtitlesCommand = Record<ImportSubtitlesFields, "subtitle.importCues", "Import Subtitles", Mutating::yes>;

}  // namespace OrvantaAPI
