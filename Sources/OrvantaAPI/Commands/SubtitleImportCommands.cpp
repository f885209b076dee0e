// The handler of the subtitle import and its wiring row.
#include "OrvantaAPI/Commands/SubtitleImportCommands.h"

#include "CommandBus/CommandError.h"
#include "OrvantaAPI/Handlers/TimelineCommandHandler.h"
#include "OrvantaAPI/Wiring/CommandWiring.h"
#include "TimelineKit/SubtitleCueRecord.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPI {

namespace {

using CommandBus::AnyCommand;
using CommandBus::CommandError;
using Platform::Core::Task;

bool hasSubtitleTrack(const TimelineKit::TimelineModel& timeline, const Platform::Core::Uuid& trackID) {
    for (const auto& track : timeline.subtitleTracks())
        if (track->id() == trackID) return true;
    return false;
}

// validate only inspects the timeline and throws on a bad request; the changes are all made in
// execute.
class ImportSubtitlesHandler final : public TimelineCommandHandler<ImportSubtitlesCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;

    // The presence of newTrackName decides what trackID means. Without a name it must be an
    // existing subtitle track; with one it is the id the new track will get, so no track may hold
    // it yet.
    void validate(const ImportSubtitlesCommand& command) override {
        const auto& f = command.fields();
        const bool exists = hasSubtitleTrack(timeline_, f.trackID);
        if (!f.newTrackName && !exists)
            throw CommandError::validationFailed("Subtitle track not found: " + f.trackID.string());
        // Track ids are unique over video, audio and subtitle tracks.
        if (f.newTrackName && (exists || hasMediaTrack(timeline_, f.trackID)))
            throw CommandError::validationFailed("Track already exists: " + f.trackID.string());
        // Every cue is checked before anything is added, so an unusable time in the last cue is
        // found while the timeline is still untouched.
        for (const auto& cue : f.cues) {
            requireRepresentableTime(cue.startTime, "cue start");
            requireRepresentableTime(cue.endTime, "cue end");
        }
    }

    Task<AnyCommand> execute(const ImportSubtitlesCommand& command) override {
        const auto& f = command.fields();
        // The track and its cues are requested inside one named step. The first refused request
        // returns false, skips the remaining cues and surfaces as the executionFailed error below.
        const bool imported = timeline_.requestAsOneStep("Import Subtitles", [&] {
            // The track has to come first because the cues are added by its id. With an empty cue
            // list, a named import just adds the track.
            if (f.newTrackName && !timeline_.requestAddSubtitleTrack(*f.newTrackName, f.trackID)) return false;
            for (const auto& record : f.cues) {
                const auto cue = TimelineKit::liveSubtitleCue(record);
                if (!timeline_.requestAddSubtitleCue(f.trackID, cue.text, cue.startTime, cue.endTime, cue.style))
                    return false;
            }
            return true;
        });
        if (!imported) throw CommandError::executionFailed("Failed to import subtitles");
        co_return nullptr;
    }
};

constexpr CommandWiringRow subtitleImportRows[] = {
    wire<ImportSubtitlesHandler, timelineOf>(),
};

}  // namespace

CommandGroup subtitleImportCommands() { return subtitleImportRows; }

}  // namespace OrvantaAPI
