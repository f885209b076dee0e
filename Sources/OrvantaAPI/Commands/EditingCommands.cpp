// The handlers of the basic editing commands (clip and track edits, blade all, speed and markers) and their
// wiring rows. Each holds the engine's timeline model and calls one of its request operations, which records
// its own undo step; only move clip, add track, speed change and add marker also return an inverse for the
// dispatcher's undo stack.
//
// Validation refuses, with CommandError::validationFailed and before anything changes, what is wrong with the
// record itself, by the rules every road shares (EditLimits): a time the media layer cannot represent ("Invalid
// <field>"), a clip placed before zero ("Invalid position: before zero") and, for add clip, a source range that
// does not end after it starts ("Invalid source range") and a source asset id the engine does not know ("Asset not
// found: <ID>", see requireKnownAsset). Everything else is the timeline
// model's to decide: its refusal fails the command with the model's reason (see throwRefusal), so an id that
// names no clip or track is validationFailed "Clip not found: <ID>" or "Track not found: <ID>", and an edit
// the model cannot make is executionFailed with why ("The cut at 00:00:09:00 is not inside the clip, …").
//
// Handlers run on the main executor (validate, then execute, without suspending in between).
#include "OrvantaAPI/Commands/EditingCommands.h"

#include <cmath>
#include <memory>
#include <optional>

#include "CommandBus/CommandHandler.h"
#include "CoreMediaPlus/NamedEnum.h"
#include "OrvantaAPI/Handlers/HandlerChecks.h"
#include "OrvantaAPI/Handlers/SplitClipHandler.h"
#include "OrvantaAPI/Handlers/TimelineCommandHandler.h"
#include "OrvantaAPI/Wiring/CommandWiring.h"
#include "TimelineKit/EditsUnderGivenIDs.h"
#include "TimelineKit/RefusalReasons.h"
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

/// Checks the times (a start not before zero, a source range that ends after it starts) and the asset; the model
/// checks the track and adds the clip.
class AddClipHandler final : public TimelineCommandHandler<AddClipCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const AddClipCommand& command) override {
        requireRule(clipStartRefusal(command->position, "position"));
        // The model lays the clip as given: a backward range would make a clip of negative length.
        requireRule(sourceRangeRefusal(command->sourceIn, command->sourceOut));
        requireKnownAsset(command->sourceAssetID);
    }
    Task<AnyCommand> execute(const AddClipCommand& command) override {
        const auto& f = command.fields();
        placeSource(f.sourceAssetID, [&] {
            return timeline_.requestAddClip(f.sourceAssetID, f.trackID, f.position, f.sourceIn, f.sourceOut);
        });
        co_return nullptr;
    }
};

/// Checks the position (not before zero); returns the move back to the clip's previous track and start.
class MoveClipHandler final : public TimelineCommandHandler<MoveClipCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const MoveClipCommand& command) override {
        requireRule(clipStartRefusal(command->position, "position"));
    }
    Task<AnyCommand> execute(const MoveClipCommand& command) override {
        const auto& f = command.fields();
        const auto clip = timeline_.clip(f.clipID);
        // What the inverse needs is read before the move; an unknown clip is the model's refusal.
        const Uuid previousTrack = clip ? clip->trackID() : Uuid();
        const Rational previousStart = clip ? clip->startTime() : Rational::zero();
        requireDone(timeline_.requestClipMove(f.clipID, f.toTrackID, f.position));
        co_return makeCommand(
            MoveClipCommand({.clipID = f.clipID, .toTrackID = previousTrack, .position = previousStart}));
    }
};

/// Checks the time (a leading edge, where the clip then starts, not before zero); moves the edge.
class TrimClipHandler final : public TimelineCommandHandler<TrimClipCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const TrimClipCommand& command) override {
        if (command->edge == CoreMediaPlus::TrimEdge::leading) requireRule(clipStartRefusal(command->toTime, "toTime"));
        else requireRepresentableTime(command->toTime, "toTime");
    }
    Task<AnyCommand> execute(const TrimClipCommand& command) override {
        requireDone(timeline_.requestClipResize(command->clipID, command->edge, command->toTime));
        co_return nullptr;
    }
};

/// Checks the time; the model cuts the clip strictly inside it.
class SplitClipHandler final : public TimelineCommandHandler<SplitClipCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const SplitClipCommand& command) override { requireRepresentableTime(command->atTime, "atTime"); }
    Task<AnyCommand> execute(const SplitClipCommand& command) override {
        requireDone(timeline_.requestClipSplit(command->clipID, command->atTime));
        co_return nullptr;
    }
};

/// Leaves a gap where the clip was.
class DeleteClipHandler final : public TimelineCommandHandler<DeleteClipCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const DeleteClipCommand&) override {}
    Task<AnyCommand> execute(const DeleteClipCommand& command) override {
        requireDone(timeline_.requestClipDelete(command->clipID));
        co_return nullptr;
    }
};

/// Checks the index and a given id; returns the removal of the new track.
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
        const Uuid added =
            requireDone(f.trackID ? TimelineKit::requestTrackInsert(timeline_, f.atIndex, f.trackType, *f.trackID)
                                  : timeline_.requestTrackInsert(f.atIndex, f.trackType));
        co_return makeCommand(RemoveTrackCommand({.trackID = added}));
    }
};

/// Removes the track with its clips.
class RemoveTrackHandler final : public TimelineCommandHandler<RemoveTrackCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const RemoveTrackCommand&) override {}
    Task<AnyCommand> execute(const RemoveTrackCommand& command) override {
        requireDone(timeline_.requestTrackRemove(command->trackID));
        co_return nullptr;
    }
};

/// Checks the time; cuts every video and audio track there.
class BladeAllHandler final : public TimelineCommandHandler<BladeAllCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const BladeAllCommand& command) override { requireRepresentableTime(command->atTime, "atTime"); }
    Task<AnyCommand> execute(const BladeAllCommand& command) override {
        requireDone(timeline_.requestBladeAll(command->atTime));
        co_return nullptr;
    }
};

// Speed

/// Checks a speed above zero and a given source range; returns the change back to the clip's previous speed
/// and exact source range.
class SpeedChangeHandler final : public TimelineCommandHandler<SpeedChangeCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const SpeedChangeCommand& command) override {
        requireRule(speedRefusal(command->newSpeed));
        const auto& f = command.fields();
        if (f.sourceIn.has_value() != f.sourceOut.has_value())
            throw CommandError::validationFailed("Speed change needs both sourceIn and sourceOut");
        if (f.sourceIn) requireRule(sourceRangeRefusal(*f.sourceIn, *f.sourceOut));
    }
    Task<AnyCommand> execute(const SpeedChangeCommand& command) override {
        const auto& f = command.fields();
        const auto clip = timeline_.clip(f.clipID);
        if (!clip) throwRefusal(TimelineKit::RefusalReasons::clipNotFound(f.clipID));
        const double previousSpeed = clip->speed();
        const Rational previousIn = clip->sourceIn();
        const Rational previousOut = clip->sourceOut();

        if (f.sourceIn) {
            // A restore: give the clip back its exact source length at its current sourceIn (the same
            // sourceOut as before unless something else has moved sourceIn since), instead of a rescale that
            // rounds to the model's 1/600-second grid.
            const Rational restoredOut = previousIn + (*f.sourceOut - *f.sourceIn);
            if (!std::isfinite(f.newSpeed)) throwRefusal(TimelineKit::RefusalReasons::unplayableSpeed(f.newSpeed));
            if (!restoredOut.isValid()) throwRefusal(TimelineKit::RefusalReasons::timeOutOfRange());
            requireDone(TimelineKit::commitSpeedChange(timeline_, f.clipID, f.newSpeed, restoredOut));
        } else {
            requireDone(timeline_.requestSpeedChange(f.clipID, f.newSpeed));
        }
        co_return makeCommand(SpeedChangeCommand(
            {.clipID = f.clipID, .newSpeed = previousSpeed, .sourceIn = previousIn, .sourceOut = previousOut}));
    }
};

/// Sets, or with no curve clears, the clip's speed ramp ("Speed Ramp" in the timeline's history). Refuses
/// a curve with a time or handle that is not finite ("Invalid speed ramp"); the keyframes are stored sorted
/// by output time.
class SetSpeedRampHandler final : public TimelineCommandHandler<SetSpeedRampCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const SetSpeedRampCommand& command) override {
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
        requireDone(timeline_.requestSetSpeedRamp(command->clipID, std::move(curve)));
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
            markerID = requireDone(TimelineKit::requestAddMarker(timeline_, *f.markerID, f.name, f.atTime,
                                                                 TimelineKit::MarkerType::standard, color, ""));
        } else {
            markerID = timeline_.requestAddMarker(f.name, f.atTime, TimelineKit::MarkerType::standard, color, "");
        }
        co_return makeCommand(RemoveMarkerCommand({.markerID = markerID}));
    }
};

/// Removes the marker.
class RemoveMarkerHandler final : public TimelineCommandHandler<RemoveMarkerCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const RemoveMarkerCommand&) override {}
    Task<AnyCommand> execute(const RemoveMarkerCommand& command) override {
        requireDone(timeline_.requestRemoveMarker(command->markerID));
        co_return nullptr;
    }
};

// One wiring row per command.
constexpr CommandWiringRow editingRows[] = {
    // Clip and track edits
    wire<AddClipHandler, timelineOf, importedAssetsOf, firstClipPlacedOf>(),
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
