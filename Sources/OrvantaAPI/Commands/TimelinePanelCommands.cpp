// The handlers of the timeline panel's gesture commands and their wiring rows.
#include "OrvantaAPI/Commands/TimelinePanelCommands.h"

#include "CommandBus/CommandError.h"
#include "OrvantaAPI/Handlers/TimelineCommandHandler.h"
#include "OrvantaAPI/Wiring/CommandWiring.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPI {

namespace {

using CommandBus::AnyCommand;
using CommandBus::CommandError;
using CoreMediaPlus::TrackType;
using Platform::Core::Task;

/// The model records the step under the command's name; undo flips the flag back.
template <class Command, bool enable>
class SetClipEnabledHandler final : public TimelineCommandHandler<Command> {
public:
    using TimelineCommandHandler<Command>::TimelineCommandHandler;
    // Nothing is checked up front: an unknown clip, or one whose flag already has the wanted
    // value, is refused only when execute asks the model.
    void validate(const Command&) override {}
    Task<AnyCommand> execute(const Command& command) override {
        requireDone(this->timeline_.requestSetClipEnabled(command->clipID, enable));
        // No inverse command goes back, because the undo step is already in the model's own
        // history.
        co_return nullptr;
    }
};

// Gives nullopt when the timeline has no track of the type, and also for a type that is neither
// video nor audio.
std::optional<Platform::Core::Uuid> firstTrack(const TimelineKit::TimelineModel& timeline, TrackType type) {
    if (type == TrackType::video && !timeline.videoTracks().empty()) return timeline.videoTracks().front()->id();
    if (type == TrackType::audio && !timeline.audioTracks().empty()) return timeline.audioTracks().front()->id();
    return std::nullopt;
}

// Any type other than video counts the audio tracks, so pass only the two kinds the insert handler
// loops over.
std::int64_t trackCount(const TimelineKit::TimelineModel& timeline, TrackType type) {
    return static_cast<std::int64_t>(type == TrackType::video ? timeline.videoTracks().size()
                                                              : timeline.audioTracks().size());
}

// Builds the missing first tracks and makes the insert edit inside one requestAsOneStep call, so a
// single undo takes back both.
class InsertOnFirstTracksHandler final : public TimelineCommandHandler<InsertOnFirstTracksCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;

    // Checks only the three times and the asset; whether the edit itself is possible is left to
    // the model's outcome in execute.
    void validate(const InsertOnFirstTracksCommand& command) override {
        requireRepresentableTime(command->atTime, "atTime");
        requireRepresentableTime(command->sourceIn, "sourceIn");
        requireRepresentableTime(command->sourceOut, "sourceOut");
        requireKnownAsset(command->sourceAssetID);
    }

    Task<AnyCommand> execute(const InsertOnFirstTracksCommand& command) override {
        const auto& f = command.fields();
        // Chooses only the track that receives the clip. The loop below makes both kinds whatever
        // this says, so a sound-only drop on an empty timeline also creates a video track.
        const TrackType kind = f.soundOnly ? TrackType::audio : TrackType::video;
        placeSource(f.sourceAssetID, [&] {
            return timeline_.requestAsOneStep("Insert Edit", [&]() -> TimelineKit::EditOutcome {
                for (const TrackType type : {TrackType::video, TrackType::audio}) {
                    if (firstTrack(timeline_, type)) continue;
                    // The count is 0 here, since firstTrack found none, so the new track goes in
                    // at index 0. With two video tracks and no audio track, video is skipped and
                    // one audio track is made. A refused insert ends the step with its own outcome
                    // before the edit is tried.
                    if (auto added = timeline_.requestTrackInsert(trackCount(timeline_, type), type); !added)
                        return added.outcome();
                }
                // Both kinds have a first track now.
                return timeline_
                    .requestInsertEdit(f.sourceAssetID, *firstTrack(timeline_, kind), f.atTime, f.sourceIn, f.sourceOut,
                                       {})
                    .outcome();
            });
        });
        co_return nullptr;
    }
};

// One handler template serves both clip commands; the bool argument alone sets the direction, so
// it must match the command beside it.
constexpr CommandWiringRow timelinePanelRows[] = {
    wire<SetClipEnabledHandler<EnableClipCommand, true>, timelineOf>(),
    wire<SetClipEnabledHandler<DisableClipCommand, false>, timelineOf>(),
    wire<InsertOnFirstTracksHandler, timelineOf, importedAssetsOf, firstClipPlacedOf>(),
};

}  // namespace

CommandGroup timelinePanelCommands() { return timelinePanelRows; }

}  // namespace OrvantaAPI
