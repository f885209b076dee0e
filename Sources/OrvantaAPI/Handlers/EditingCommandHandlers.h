#pragma once
// Handlers of the editing commands. Each holds the engine's timeline model and calls one of its request
// operations, which records its own undo step; only move clip, add track, speed change and add marker
// also return an inverse for the dispatcher's undo stack.
//
// Validation refuses, with CommandError::validationFailed and before anything changes: a clip id that
// names no clip ("Clip not found: <ID>" for the clip and track edits, "Clip not found" for the trims,
// slip, slide and speed), a track id that names no video or audio track ("Track not found: <ID>"), and
// a time the media layer cannot represent ("Invalid <field>") and, for the edits placing source material,
// a source asset id the engine does not know ("Asset not found: <ID>", see requireKnownAsset). A refusal of the
// timeline model is CommandError::executionFailed with the handler's "… failed" sentence.
//
// Handlers run on the main executor (validate, then execute, without suspending in between).
#include "CommandBus/CommandHandler.h"
#include "OrvantaAPI/Handlers/TimelineCommandHandler.h"
#include "OrvantaAPI/Commands/EditingCommands.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPI {

/// Checks the track and times; adds the clip ("Failed to add clip").
class AddClipHandler final : public TimelineCommandHandler<AddClipCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const AddClipCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const AddClipCommand& command) override;
};

/// Checks the clip, the track and the position; returns the move back to the clip's previous track
/// and start ("Move failed").
class MoveClipHandler final : public TimelineCommandHandler<MoveClipCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const MoveClipCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const MoveClipCommand& command) override;
};

/// Checks the clip and the time; moves the edge ("Trim failed").
class TrimClipHandler final : public TimelineCommandHandler<TrimClipCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const TrimClipCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const TrimClipCommand& command) override;
};

/// Checks the clip and the time; cuts the clip strictly inside it ("Split failed").
class SplitClipHandler final : public TimelineCommandHandler<SplitClipCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const SplitClipCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const SplitClipCommand& command) override;
};

/// Checks the clip; leaves a gap ("Delete failed").
class DeleteClipHandler final : public TimelineCommandHandler<DeleteClipCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const DeleteClipCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const DeleteClipCommand& command) override;
};

/// Checks the index and a given id; returns the removal of the new track ("Add track failed").
class AddTrackHandler final : public TimelineCommandHandler<AddTrackCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const AddTrackCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const AddTrackCommand& command) override;
};

/// Checks the track; removes it with its clips ("Remove track failed").
class RemoveTrackHandler final : public TimelineCommandHandler<RemoveTrackCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const RemoveTrackCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const RemoveTrackCommand& command) override;
};

/// Checks the track and times; opens up the target track only ("Insert edit failed").
class InsertEditHandler final : public TimelineCommandHandler<InsertEditCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const InsertEditCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const InsertEditCommand& command) override;
};

/// Checks the track and times ("Overwrite edit failed").
class OverwriteEditHandler final : public TimelineCommandHandler<OverwriteEditCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const OverwriteEditCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const OverwriteEditCommand& command) override;
};

/// Checks the track and times ("Append at end failed").
class AppendAtEndHandler final : public TimelineCommandHandler<AppendAtEndCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const AppendAtEndCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const AppendAtEndCommand& command) override;
};

/// Checks the times; the model chooses the video track ("Place on top failed").
class PlaceOnTopHandler final : public TimelineCommandHandler<PlaceOnTopCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const PlaceOnTopCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const PlaceOnTopCommand& command) override;
};

/// Checks the time; cuts every video and audio track there ("Blade all failed").
class BladeAllHandler final : public TimelineCommandHandler<BladeAllCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const BladeAllCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const BladeAllCommand& command) override;
};

/// Checks the clip; closes the gap on its own track only ("Ripple delete failed").
class RippleDeleteHandler final : public TimelineCommandHandler<RippleDeleteCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const RippleDeleteCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const RippleDeleteCommand& command) override;
};

/// Checks the clip and the time; ripples its own track only ("Ripple trim failed").
class RippleTrimHandler final : public TimelineCommandHandler<RippleTrimCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const RippleTrimCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const RippleTrimCommand& command) override;
};

/// Checks the time only: unknown clips are the model's refusal ("Roll trim failed").
class RollTrimHandler final : public TimelineCommandHandler<RollTrimCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const RollTrimCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const RollTrimCommand& command) override;
};

/// Checks the clip and the offset; no bounds of its own ("Slip failed").
class SlipHandler final : public TimelineCommandHandler<SlipCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const SlipCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const SlipCommand& command) override;
};

/// Checks the clip and the offset ("Slide failed").
class SlideHandler final : public TimelineCommandHandler<SlideCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const SlideCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const SlideCommand& command) override;
};

/// Checks the clip, a speed above zero and a given source range; returns the change back to the
/// clip's previous speed and exact source range ("Speed change failed").
class SpeedChangeHandler final : public TimelineCommandHandler<SpeedChangeCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const SpeedChangeCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const SpeedChangeCommand& command) override;
};

/// Sets, or with no curve clears, the clip's speed ramp ("Speed Ramp" in the timeline's history). Refuses
/// a missing clip ("Clip not found") and a curve with a time or handle that is not finite ("Invalid speed
/// ramp"); the keyframes are stored sorted by output time.
class SetSpeedRampHandler final : public TimelineCommandHandler<SetSpeedRampCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const SetSpeedRampCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const SetSpeedRampCommand& command) override;
};

/// Checks the track and times; ripples the target track only ("Ripple overwrite failed").
class RippleOverwriteHandler final : public TimelineCommandHandler<RippleOverwriteCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const RippleOverwriteCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const RippleOverwriteCommand& command) override;
};

/// Checks the track and times ("Fit to fill failed").
class FitToFillHandler final : public TimelineCommandHandler<FitToFillCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const FitToFillCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const FitToFillCommand& command) override;
};

/// Checks the track and times ("Replace edit failed").
class ReplaceEditHandler final : public TimelineCommandHandler<ReplaceEditCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const ReplaceEditCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const ReplaceEditCommand& command) override;
};

/// Checks the time and a given id; returns the removal of the new marker.
class AddMarkerHandler final : public TimelineCommandHandler<AddMarkerCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const AddMarkerCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const AddMarkerCommand& command) override;
};

/// Removes the marker ("Remove marker failed").
class RemoveMarkerHandler final : public TimelineCommandHandler<RemoveMarkerCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const RemoveMarkerCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const RemoveMarkerCommand& command) override;
};

}  // namespace OrvantaAPI
