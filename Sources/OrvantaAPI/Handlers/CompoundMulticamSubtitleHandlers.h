#pragma once
// Handlers of the compound-clip, multicam and subtitle commands, all over the engine's timeline model.
//
// Each checks its command against the live timeline, calls one operation of the model and turns a refusal
// into CommandError executionFailed. The compound and multicam edits and the subtitle removals are
// undone through the timeline's own history, so they return no inverse; the two subtitle additions
// return the removal of what they added. A cue update changes the cue in place and is recorded in no
// history.
//
// Beyond the documented checks, times the media layer cannot carry are refused in validation ("Invalid
// position", "Invalid start time", …), a multicam clip must go on a video or audio track ("Track not
// found: <ID>"), every angle needs an entry in each of the five angle arrays and a source asset the engine
// knows ("Asset not found: <ID>"); an addition under an id
// already in use is refused ("Track already exists: <ID>", also for
// the id of a video or audio track; "Subtitle cue already exists: <ID>").
#include "CommandBus/CommandHandler.h"
#include "OrvantaAPI/Handlers/TimelineCommandHandler.h"
#include "OrvantaAPI/Commands/CompoundMulticamSubtitleCommands.h"

namespace TimelineKit {
class TimelineModel;
}

namespace OrvantaAPI {

class CreateCompoundClipHandler final : public TimelineCommandHandler<CreateCompoundClipCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const CreateCompoundClipCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const CreateCompoundClipCommand& command) override;
};

class FlattenCompoundClipHandler final : public TimelineCommandHandler<FlattenCompoundClipCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const FlattenCompoundClipCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const FlattenCompoundClipCommand& command) override;
};

class CreateMulticamClipHandler final : public TimelineCommandHandler<CreateMulticamClipCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const CreateMulticamClipCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const CreateMulticamClipCommand& command) override;
};

class SwitchAngleHandler final : public TimelineCommandHandler<SwitchAngleCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const SwitchAngleCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const SwitchAngleCommand& command) override;
};

class AddSubtitleTrackHandler final : public TimelineCommandHandler<AddSubtitleTrackCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const AddSubtitleTrackCommand& command) override;
    /// Returns the RemoveSubtitleTrackCommand of the new track.
    Platform::Core::Task<CommandBus::AnyCommand> execute(const AddSubtitleTrackCommand& command) override;
};

class RemoveSubtitleTrackHandler final : public TimelineCommandHandler<RemoveSubtitleTrackCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const RemoveSubtitleTrackCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const RemoveSubtitleTrackCommand& command) override;
};

class AddSubtitleCueHandler final : public TimelineCommandHandler<AddSubtitleCueCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const AddSubtitleCueCommand& command) override;
    /// Returns the RemoveSubtitleCueCommand of the new cue on the same track.
    Platform::Core::Task<CommandBus::AnyCommand> execute(const AddSubtitleCueCommand& command) override;
};

class RemoveSubtitleCueHandler final : public TimelineCommandHandler<RemoveSubtitleCueCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const RemoveSubtitleCueCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const RemoveSubtitleCueCommand& command) override;
};

class UpdateSubtitleCueHandler final : public TimelineCommandHandler<UpdateSubtitleCueCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const UpdateSubtitleCueCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const UpdateSubtitleCueCommand& command) override;
};

}  // namespace OrvantaAPI
