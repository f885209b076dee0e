// The handlers of the basic editing commands (clip and track edits, blade all, speed and markers) and their
// wiring rows. Each holds the engine's timeline model and calls one of its request operations, which records
// its own undo step; only move clip, add track, speed change and add marker also return an inverse for the
// dispatcher's undo stack.
//
// Validation refuses, with CommandError::validationFailed and before anything changes: a clip id that
// names no clip ("Clip not found: <ID>" for the clip and track edits, "Clip not found" for the speed edits),
// a track id that names no video or audio track ("Track not found: <ID>"), a time the media layer cannot
// represent ("Invalid <field>") and, for add clip, a source asset id the engine does not know ("Asset not
// found: <ID>", see requireKnownAsset). A refusal of the timeline model is CommandError::executionFailed with
// the handler's "… failed" sentence.
//
// Handlers run on the main executor (validate, then execute, without suspending in between).
#include "OrvantaAPI/Commands/EditingCommands.h"

#include <cmath>
#include <memory>
#include <optional>

#include "CommandBus/CommandHandler.h"
#include "CoreMediaPlus/ExactSpeed.h"
#include "CoreMediaPlus/NamedEnum.h"
#include "OrvantaAPI/Handlers/HandlerChecks.h"
#include "OrvantaAPI/Handlers/SplitClipHandler.h"
#include "OrvantaAPI/Handlers/TimelineCommandHandler.h"
#include "OrvantaAPI/Wiring/CommandWiring.h"
#include "TimelineKit/EditsUnderGivenIDs.h"
#include "TimelineKit/SpeedChangeEdit.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPI {

namespace {

using CommandBus::AnyCommand;
using CommandBus::CommandError;
using CommandBus::makeCommand;
using CoreMediaPlus::Rational;
using Platform::Core::Task;
using Platform::Core::Uuid;

// Clip and track edits

/// Checks the track and times; adds the clip ("Failed to add clip").
class AddClipHandler final : public TimelineCommandHandler<AddClipCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const AddClipCommand& command) override {
        requireRepresentableTime(command->position, "position");
        requirePlacement(timeline_, command.fields());
        requireKnownAsset(command->sourceAssetID);
    }
    Task<AnyCommand> execute(const AddClipCommand& command) override {
        const auto& f = command.fields();
        co_return refuseUnless(
            timeline_,
            [&] {
                return timeline_.requestAddClip(f.sourceAssetID, f.trackID, f.position, f.sourceIn, f.sourceOut)
                    .has_value();
            },
            "Failed to add clip");
    }
};

/// Checks the clip, the track and the position; returns the move back to the clip's previous track
/// and start ("Move failed").
class MoveClipHandler final : public TimelineCommandHandler<MoveClipCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const MoveClipCommand& command) override {
        requireClip(timeline_, command->clipID);
        requireMediaTrack(timeline_, command->toTrackID);
        requireRepresentableTime(command->position, "position");
    }
    Task<AnyCommand> execute(const MoveClipCommand& command) override {
        const auto& f = command.fields();
        const auto clip = timeline_.clip(f.clipID);
        if (!clip) throw CommandError::validationFailed("Clip not found: " + f.clipID.string());
        const Uuid previousTrack = clip->trackID();
        const Rational previousStart = clip->startTime();
        if (!withinDurationLimit(timeline_,
                                 [&] { return timeline_.requestClipMove(f.clipID, f.toTrackID, f.position); }))
            throw CommandError::executionFailed("Move failed");
        co_return makeCommand(
            MoveClipCommand({.clipID = f.clipID, .toTrackID = previousTrack, .position = previousStart}));
    }
};

/// Checks the clip and the time; moves the edge ("Trim failed").
class TrimClipHandler final : public TimelineCommandHandler<TrimClipCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const TrimClipCommand& command) override {
        requireClip(timeline_, command->clipID);
        requireRepresentableTime(command->toTime, "toTime");
    }
    Task<AnyCommand> execute(const TrimClipCommand& command) override {
        co_return refuseUnless(
            timeline_, [&] { return timeline_.requestClipResize(command->clipID, command->edge, command->toTime); },
            "Trim failed");
    }
};

/// Checks the clip and the time; cuts the clip strictly inside it ("Split failed").
class SplitClipHandler final : public TimelineCommandHandler<SplitClipCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const SplitClipCommand& command) override {
        requireClip(timeline_, command->clipID);
        requireRepresentableTime(command->atTime, "atTime");
    }
    Task<AnyCommand> execute(const SplitClipCommand& command) override {
        co_return refuseUnless(
            timeline_, [&] { return timeline_.requestClipSplit(command->clipID, command->atTime); }, "Split failed");
    }
};

/// Checks the clip; leaves a gap ("Delete failed").
class DeleteClipHandler final : public TimelineCommandHandler<DeleteClipCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const DeleteClipCommand& command) override { requireClip(timeline_, command->clipID); }
    Task<AnyCommand> execute(const DeleteClipCommand& command) override {
        co_return refuseUnless(
            timeline_, [&] { return timeline_.requestClipDelete(command->clipID); }, "Delete failed");
    }
};

/// Checks the index and a given id; returns the removal of the new track ("Add track failed").
class AddTrackHandler final : public TimelineCommandHandler<AddTrackCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const AddTrackCommand& command) override {
        // The model clamps an index past the end to the end but defines nothing for a negative one.
        if (command->atIndex < 0) throw CommandError::validationFailed("Track index must not be negative");
        if (command->trackID && TimelineKit::hasTrack(timeline_, *command->trackID))
            throw CommandError::validationFailed("Track already exists: " + command->trackID->string());
    }
    Task<AnyCommand> execute(const AddTrackCommand& command) override {
        const auto& f = command.fields();
        const std::optional<Uuid> added =
            f.trackID ? TimelineKit::requestTrackInsert(timeline_, f.atIndex, f.trackType, *f.trackID)
                      : timeline_.requestTrackInsert(f.atIndex, f.trackType);
        if (!added) throw CommandError::executionFailed("Add track failed");
        co_return makeCommand(RemoveTrackCommand({.trackID = *added}));
    }
};

/// Checks the track; removes it with its clips ("Remove track failed").
class RemoveTrackHandler final : public TimelineCommandHandler<RemoveTrackCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const RemoveTrackCommand& command) override { requireMediaTrack(timeline_, command->trackID); }
    Task<AnyCommand> execute(const RemoveTrackCommand& command) override {
        co_return refuseUnless(
            timeline_, [&] { return timeline_.requestTrackRemove(command->trackID); }, "Remove track failed");
    }
};

/// Checks the time; cuts every video and audio track there ("Blade all failed").
class BladeAllHandler final : public TimelineCommandHandler<BladeAllCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const BladeAllCommand& command) override { requireRepresentableTime(command->atTime, "atTime"); }
    Task<AnyCommand> execute(const BladeAllCommand& command) override {
        co_return refuseUnless(
            timeline_, [&] { return timeline_.requestBladeAll(command->atTime); }, "Blade all failed");
    }
};

// Speed

/// Checks the clip, a speed above zero and a given source range; returns the change back to the
/// clip's previous speed and exact source range ("Speed change failed").
class SpeedChangeHandler final : public TimelineCommandHandler<SpeedChangeCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const SpeedChangeCommand& command) override {
        requireClipUnnamed(timeline_, command->clipID);
        // An ordinary comparison, so that NaN fails as well.
        if (!(command->newSpeed > 0.0)) throw CommandError::validationFailed("Speed must be positive");
        if (command->newSpeed < CoreMediaPlus::minimumSpeed)
            throw CommandError::validationFailed("Speed must be at least 0.000001: a slower clip would play nothing");
        const auto& f = command.fields();
        if (f.sourceIn.has_value() != f.sourceOut.has_value())
            throw CommandError::validationFailed("Speed change needs both sourceIn and sourceOut");
        if (f.sourceIn) {
            requireSourceRange(*f.sourceIn, *f.sourceOut);
            if (!(*f.sourceOut > *f.sourceIn)) throw CommandError::validationFailed("Invalid source range");
        }
    }
    Task<AnyCommand> execute(const SpeedChangeCommand& command) override {
        const auto& f = command.fields();
        const auto clip = timeline_.clip(f.clipID);
        if (!clip) throw CommandError::validationFailed("Clip not found");
        const double previousSpeed = clip->speed();
        const Rational previousIn = clip->sourceIn();
        const Rational previousOut = clip->sourceOut();

        bool changed = false;
        const auto refusedBefore = durationLimitRefusals(timeline_);
        if (f.sourceIn) {
            // A restore: give the clip back its exact source length at its current sourceIn (the same
            // sourceOut as before unless something else has moved sourceIn since), instead of a rescale that
            // rounds to the model's 1/600-second grid.
            const Rational restoredOut = previousIn + (*f.sourceOut - *f.sourceIn);
            changed = std::isfinite(f.newSpeed) && restoredOut.isValid() &&
                      TimelineKit::commitSpeedChange(timeline_, f.clipID, f.newSpeed, restoredOut);
        } else {
            changed = timeline_.requestSpeedChange(f.clipID, f.newSpeed);
        }
        if (durationLimitRefusals(timeline_) != refusedBefore) throwTimelineTooLong();
        if (!changed) throw CommandError::executionFailed("Speed change failed");
        co_return makeCommand(SpeedChangeCommand(
            {.clipID = f.clipID, .newSpeed = previousSpeed, .sourceIn = previousIn, .sourceOut = previousOut}));
    }
};

/// Sets, or with no curve clears, the clip's speed ramp ("Speed Ramp" in the timeline's history). Refuses
/// a missing clip ("Clip not found") and a curve with a time or handle that is not finite ("Invalid speed
/// ramp"); the keyframes are stored sorted by output time.
class SetSpeedRampHandler final : public TimelineCommandHandler<SetSpeedRampCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const SetSpeedRampCommand& command) override {
        requireClipUnnamed(timeline_, command->clipID);
        if (!command->curve) return;
        for (const auto& keyframe : command->curve->keyframes) {
            const double values[] = {keyframe.outputTime,   keyframe.sourceTime,  keyframe.outTangent.x,
                                     keyframe.outTangent.y, keyframe.inTangent.x, keyframe.inTangent.y};
            for (const double value : values)
                if (!std::isfinite(value)) throw CommandError::validationFailed("Invalid speed ramp");
        }
    }
    Task<AnyCommand> execute(const SetSpeedRampCommand& command) override {
        std::optional<CoreMediaPlus::TimeRemapCurve> curve;
        if (command->curve) curve = CoreMediaPlus::TimeRemapCurve(command->curve->keyframes);
        if (!timeline_.requestSetSpeedRamp(command->clipID, std::move(curve)))
            throw CommandError::executionFailed("Speed ramp failed");
        co_return nullptr;  // the timeline records the undo step itself
    }
};

// Markers

/// Checks the time and a given id; returns the removal of the new marker.
class AddMarkerHandler final : public TimelineCommandHandler<AddMarkerCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const AddMarkerCommand& command) override {
        requireRepresentableTime(command->atTime, "atTime");
        if (command->markerID && timeline_.markerManager().indexOfMarker(*command->markerID))
            throw CommandError::validationFailed("Marker already exists: " + command->markerID->string());
    }
    Task<AnyCommand> execute(const AddMarkerCommand& command) override {
        const auto& f = command.fields();
        // Exactly one of the seven lower-case names; anything else is blue.
        const auto color = CoreMediaPlus::fromRawValue<TimelineKit::TimelineMarker::Color>(f.color).value_or(
            TimelineKit::TimelineMarker::Color::blue);
        Uuid markerID;
        if (f.markerID) {
            if (!TimelineKit::requestAddMarker(timeline_, *f.markerID, f.name, f.atTime,
                                               TimelineKit::MarkerType::standard, color, ""))
                throw CommandError::executionFailed("Add marker failed");
            markerID = *f.markerID;
        } else {
            markerID = timeline_.requestAddMarker(f.name, f.atTime, TimelineKit::MarkerType::standard, color, "");
        }
        co_return makeCommand(RemoveMarkerCommand({.markerID = markerID}));
    }
};

/// Removes the marker ("Remove marker failed").
class RemoveMarkerHandler final : public TimelineCommandHandler<RemoveMarkerCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const RemoveMarkerCommand&) override {}
    Task<AnyCommand> execute(const RemoveMarkerCommand& command) override {
        co_return refuseUnless(
            timeline_, [&] { return timeline_.requestRemoveMarker(command->markerID); }, "Remove marker failed");
    }
};

// One wiring row per command.
constexpr CommandWiringRow editingRows[] = {
    // Clip and track edits
    wire<AddClipHandler, timelineOf, importedAssetsOf>(),
    wire<MoveClipHandler, timelineOf, importedAssetsOf>(),
    wire<TrimClipHandler, timelineOf, importedAssetsOf>(),
    wire<SplitClipHandler, timelineOf, importedAssetsOf>(),
    wire<DeleteClipHandler, timelineOf, importedAssetsOf>(),
    wire<AddTrackHandler, timelineOf, importedAssetsOf>(),
    wire<RemoveTrackHandler, timelineOf, importedAssetsOf>(),
    wire<BladeAllHandler, timelineOf, importedAssetsOf>(),
    // Speed
    wire<SpeedChangeHandler, timelineOf, importedAssetsOf>(),
    wire<SetSpeedRampHandler, timelineOf, importedAssetsOf>(),
    // Markers
    wire<AddMarkerHandler, timelineOf, importedAssetsOf>(),
    wire<RemoveMarkerHandler, timelineOf, importedAssetsOf>(),
};

}  // namespace

CommandGroup editingCommands() { return editingRows; }

std::shared_ptr<CommandBus::CommandHandler<SplitClipCommand>> makeSplitClipHandler(
    TimelineKit::TimelineModel& timeline) {
    return std::make_shared<SplitClipHandler>(timeline);
}

}  // namespace OrvantaAPI
