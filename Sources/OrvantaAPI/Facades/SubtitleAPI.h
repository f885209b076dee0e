#pragma once
// SubtitleAPI: the timeline's subtitle tracks and cues. Adding and removing tracks, and adding, removing
// and updating cues, are subtitle commands dispatched through the engine's dispatcher (the adds undoable,
// their result returned, a refusal as a failure result); reads go to the timeline model. SubRip files are
// imported as one add-track command (unless a track is named) and one add-cue command per cue, and a
// track is written out as a SubRip file.
//
// Adds made here carry a new id chosen by the facade, so a redo re-creates the same track or cue and an
// import knows the track it made. An import reads and decodes the whole file first: a file that cannot be
// read, or is not UTF-8 (or UTF-16 or UTF-32 with a byte-order mark) text, fails before anything is added.
//
// Main executor only.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CommandBus/CommandDispatcher.h"
#include "CommandBus/CommandResult.h"
#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/Task.h"
#include "Platform/Core/Uuid.h"
#include "TimelineKit/SRTManager.h"
#include "TimelineKit/SubtitleCue.h"
#include "TimelineKit/SubtitleStyle.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPI {

class SubtitleAPI {
public:
    SubtitleAPI(CommandBus::CommandDispatcher& dispatcher, TimelineKit::TimelineModel& timeline);
    SubtitleAPI(const SubtitleAPI&) = delete;
    SubtitleAPI& operator=(const SubtitleAPI&) = delete;

    /// `newTrackID`, when given, receives the id the track is made with.
    Platform::Core::Task<CommandBus::CommandResult> addSubtitleTrack(std::string name,
                                                                     Platform::Core::Uuid* newTrackID = nullptr);
    Platform::Core::Task<CommandBus::CommandResult> removeSubtitleTrack(Platform::Core::Uuid trackID);
    /// `newCueID`, when given, receives the id the cue is made with.
    Platform::Core::Task<CommandBus::CommandResult> addSubtitleCue(Platform::Core::Uuid trackID, std::string text,
                                                                   CoreMediaPlus::Rational startTime,
                                                                   CoreMediaPlus::Rational endTime,
                                                                   TimelineKit::SubtitleStyle style,
                                                                   Platform::Core::Uuid* newCueID = nullptr);
    Platform::Core::Task<CommandBus::CommandResult> removeSubtitleCue(Platform::Core::Uuid trackID,
                                                                      Platform::Core::Uuid cueID);
    /// Absent parts keep the cue's present value.
    Platform::Core::Task<CommandBus::CommandResult> updateSubtitleCue(Platform::Core::Uuid trackID,
                                                                      Platform::Core::Uuid cueID,
                                                                      std::optional<std::string> text,
                                                                      std::optional<CoreMediaPlus::Rational> startTime,
                                                                      std::optional<CoreMediaPlus::Rational> endTime,
                                                                      std::optional<TimelineKit::SubtitleStyle> style);

    /// Adds the file's cues, in file order, to `trackID`, or without one to a new track named after the
    /// file (its name without the extension). The whole import is one undo step, "Import Subtitles". Answers
    /// like a dispatch: `successWithValue` holding the track's id (a Platform::Core::Uuid), or the failure of
    /// the refused step, which takes back what the import added. A file that cannot be read or decoded throws
    /// (Platform::Core::FileError, as the reader does) before anything is added. Finishes on the main executor.
    Platform::Core::Task<CommandBus::CommandResult> importSRT(
        std::filesystem::path from, std::optional<Platform::Core::Uuid> trackID = std::nullopt);
    /// Writes the track's cues, by start time, as a SubRip file, replacing `to` atomically; nothing is
    /// written when no subtitle track has the id. Throws Platform::Core::FileError.
    void exportSRT(const Platform::Core::Uuid& trackID, const std::filesystem::path& to) const;
    /// The text `exportSRT` would write; empty when no subtitle track has the id.
    std::string formatSRT(const Platform::Core::Uuid& trackID) const;

    /// The subtitle tracks, read-only: their cues change through this facade's steps.
    TimelineKit::ReadOnlyTracks<TimelineKit::SubtitleTrackModel> subtitleTracks() const {
        return std::as_const(timeline_).subtitleTracks();
    }
    /// The track's first cue (in stored order) with start ≤ time < end.
    std::optional<TimelineKit::SubtitleCue> cue(const CoreMediaPlus::Rational& at,
                                                const Platform::Core::Uuid& trackID) const;

private:
    std::shared_ptr<TimelineKit::SubtitleTrackModel> track(const Platform::Core::Uuid& trackID) const;

    CommandBus::CommandDispatcher& dispatcher_;
    TimelineKit::TimelineModel& timeline_;
    TimelineKit::SRTManager srt_;
};

}  // namespace OrvantaAPI
