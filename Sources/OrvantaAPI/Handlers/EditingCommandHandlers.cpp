/*
 * Checks and carries out the timeline editing commands, one handler for each. validate throws
 * validationFailed for a record with an unusable time, track, clip or asset, and leaves the
 * timeline as it is; execute then asks the model for a single edit and turns a refusal into
 * executionFailed. Moving a clip, adding a track or marker and changing speed return the command
 * that reverses them, built from values the edit would overwrite or from the new id. The other
 * edits return null. The wiring rows at the end join each handler to its command, the timeline and
 * the imported assets.
 */
#include "OrvantaAPI/Handlers/EditingCommandHandlers.h"

#include <cmath>

#include "CoreMediaPlus/ExactSpeed.h"
#include "CoreMediaPlus/NamedEnum.h"
#include "OrvantaAPI/Handlers/HandlerChecks.h"
#include "OrvantaAPI/Wiring/CommandWiring.h"
#include "TimelineKit/EditsUnderGivenIDs.h"
#include "TimelineKit/SpeedChangeEdit.h"

namespace OrvantaAPI {

using CommandBus::AnyCommand;
using CommandBus::CommandError;
using CommandBus::makeCommand;
using CoreMediaPlus::Rational;
using Platform::Core::Task;
using Platform::Core::Uuid;

namespace {

/// The trims, slip, slide and speed refuse an unknown clip without naming it.
void requireClipUnnamed(const TimelineKit::TimelineModel& timeline, const Uuid& clipID) {
    if (!timeline.clip(clipID)) throw CommandError::validationFailed("Clip not found");
}

// Tests each end by itself and not their order: 5 s to 2 s passes here. SpeedChangeHandler adds
// its own comparison of the two.
void requireSourceRange(const Rational& sourceIn, const Rational& sourceOut) {
    requireRepresentableTime(sourceIn, "sourceIn");
    requireRepresentableTime(sourceOut, "sourceOut");
}

/// The common check of the records that place source material on a named track.
template <class Fields>
void requirePlacement(const TimelineKit::TimelineModel& timeline, const Fields& fields) {
    // Works for any record with sourceIn, sourceOut and trackID. The time of the placement is left
    // to each handler, because its field is called position in one record and atTime in others,
    // and an append has none.
    requireSourceRange(fields.sourceIn, fields.sourceOut);
    requireMediaTrack(timeline, fields.trackID);
}

/// Runs a request of the timeline model; a refusal fails with `message`, or with the timeline's length
/// when that was the reason.
template <class Request>
AnyCommand refuseUnless(const TimelineKit::TimelineModel& timeline, Request&& request, const char* message) {
    // The edit itself happens inside withinDurationLimit, which needs to see the model before and
    // after it. Calling the request outside would lose the separate error for a timeline that
    // grows too long.
    if (!withinDurationLimit(timeline, std::forward<Request>(request))) throw CommandError::executionFailed(message);
    // Null means there is no inverse command to hand back.
    return nullptr;
}

}  // namespace

// Clip and track edits

void AddClipHandler::validate(const AddClipCommand& command) {
    // The order of the checks decides which error is reported: a record with both a bad position
    // and an unknown asset fails on the position.
    requireRepresentableTime(command->position, "position");
    requirePlacement(timeline_, command.fields());
    requireKnownAsset(command->sourceAssetID);
}

Task<AnyCommand> AddClipHandler::execute(const AddClipCommand& command) {
    const auto& f = command.fields();
    // The lambda captures by reference, which holds because the request has run by the time
    // refuseUnless returns.
    co_return refuseUnless(
        timeline_,
        [&] {
            // The model answers with an optional; only whether it holds a value matters here, and
            // the value is dropped.
            return timeline_.requestAddClip(f.sourceAssetID, f.trackID, f.position, f.sourceIn, f.sourceOut)
                .has_value();
        },
        "Failed to add clip");
}

// Both the clip and the target track must exist. Whether the clip fits at the new position is not
// tested here, and a refusal by the model comes out of execute as "Move failed".
void MoveClipHandler::validate(const MoveClipCommand& command) {
    requireClip(timeline_, command->clipID);
    requireMediaTrack(timeline_, command->toTrackID);
    requireRepresentableTime(command->position, "position");
}

Task<AnyCommand> MoveClipHandler::execute(const MoveClipCommand& command) {
    const auto& f = command.fields();
    // Looked up again because the inverse needs the clip's present place. Track and start are
    // copied out before the request, since afterwards the timeline holds the new ones.
    const auto clip = timeline_.clip(f.clipID);
    if (!clip) throw CommandError::validationFailed("Clip not found: " + f.clipID.string());
    const Uuid previousTrack = clip->trackID();
    const Rational previousStart = clip->startTime();
    // Calls withinDurationLimit directly rather than refuseUnless, whose null result would leave
    // no room for the inverse.
    if (!withinDurationLimit(timeline_, [&] { return timeline_.requestClipMove(f.clipID, f.toTrackID, f.position); }))
        throw CommandError::executionFailed("Move failed");
    // A clip moved from track A at 2 s to track B at 5 s gives back a move of the same clip to
    // track A at 2 s.
    co_return makeCommand(MoveClipCommand({.clipID = f.clipID, .toTrackID = previousTrack, .position = previousStart}));
}

// Checks that toTime is a usable time, but not how it lies to the edge being trimmed; a refusal by
// the model becomes "Trim failed".
void TrimClipHandler::validate(const TrimClipCommand& command) {
    requireClip(timeline_, command->clipID);
    requireRepresentableTime(command->toTime, "toTime");
}

Task<AnyCommand> TrimClipHandler::execute(const TrimClipCommand& command) {
    co_return refuseUnless(
        timeline_, [&] { return timeline_.requestClipResize(command->clipID, command->edge, command->toTime); },
        "Trim failed");
}

// A time outside the clip is not caught here. If the model refuses it, the caller gets
// executionFailed "Split failed" and not a validation error.
void SplitClipHandler::validate(const SplitClipCommand& command) {
    requireClip(timeline_, command->clipID);
    requireRepresentableTime(command->atTime, "atTime");
}

Task<AnyCommand> SplitClipHandler::execute(const SplitClipCommand& command) {
    co_return refuseUnless(
        timeline_, [&] { return timeline_.requestClipSplit(command->clipID, command->atTime); }, "Split failed");
}

void DeleteClipHandler::validate(const DeleteClipCommand& command) { requireClip(timeline_, command->clipID); }

Task<AnyCommand> DeleteClipHandler::execute(const DeleteClipCommand& command) {
    co_return refuseUnless(
        timeline_, [&] { return timeline_.requestClipDelete(command->clipID); }, "Delete failed");
}

void AddTrackHandler::validate(const AddTrackCommand& command) {
    // The model clamps an index past the end to the end but defines nothing for a negative one.
    if (command->atIndex < 0) throw CommandError::validationFailed("Track index must not be negative");
    // The id is optional. One that is given must be unused, otherwise two tracks would answer to
    // it and the inverse, which removes by id, could not tell them apart.
    if (command->trackID && TimelineKit::hasTrack(timeline_, *command->trackID))
        throw CommandError::validationFailed("Track already exists: " + command->trackID->string());
}

Task<AnyCommand> AddTrackHandler::execute(const AddTrackCommand& command) {
    const auto& f = command.fields();
    // With a given id the track is inserted under it; without one the model supplies the id.
    // Either way the result is the new track's id, or empty when the insert was refused.
    const std::optional<Uuid> added =
        f.trackID ? TimelineKit::requestTrackInsert(timeline_, f.atIndex, f.trackType, *f.trackID)
                  : timeline_.requestTrackInsert(f.atIndex, f.trackType);
    if (!added) throw CommandError::executionFailed("Add track failed");
    // Built from the id returned by the insert, so the inverse names the right track even when the
    // command carried none.
    co_return makeCommand(RemoveTrackCommand({.trackID = *added}));
}

void RemoveTrackHandler::validate(const RemoveTrackCommand& command) { requireMediaTrack(timeline_, command->trackID); }

Task<AnyCommand> RemoveTrackHandler::execute(const RemoveTrackCommand& command) {
    // Returns null although adding a track has an inverse: an AddTrackCommand supplies an index, a
    // type and an id, which could not bring back the clips of the removed track.
    co_return refuseUnless(
        timeline_, [&] { return timeline_.requestTrackRemove(command->trackID); }, "Remove track failed");
}

void RippleOverwriteHandler::validate(const RippleOverwriteCommand& command) {
    requireRepresentableTime(command->atTime, "atTime");
    requirePlacement(timeline_, command.fields());
    requireKnownAsset(command->sourceAssetID);
}

Task<AnyCommand> RippleOverwriteHandler::execute(const RippleOverwriteCommand& command) {
    const auto& f = command.fields();
    // No sync-locked tracks: only the target track's later clips move.
    co_return refuseUnless(
        timeline_,
        [&] {
            // The final empty list stands for the sync-locked tracks. Passing tracks here would
            // widen the edit beyond the target track.
            return timeline_.requestRippleOverwrite(f.sourceAssetID, f.trackID, f.atTime, f.sourceIn, f.sourceOut, {})
                .has_value();
        },
        "Ripple overwrite failed");
}

void FitToFillHandler::validate(const FitToFillCommand& command) {
    requireRepresentableTime(command->atTime, "atTime");
    // Held to the same bounds as a point in time, so the check alone does not demand a length
    // above zero; that decision is left to the model.
    requireRepresentableTime(command->fillDuration, "fillDuration");
    requirePlacement(timeline_, command.fields());
    requireKnownAsset(command->sourceAssetID);
}

Task<AnyCommand> FitToFillHandler::execute(const FitToFillCommand& command) {
    const auto& f = command.fields();
    co_return refuseUnless(
        timeline_,
        [&] {
            // No speed is worked out here: the source range and the length to fill go to the model
            // as they are.
            return timeline_
                .requestFitToFill(f.sourceAssetID, f.trackID, f.atTime, f.sourceIn, f.sourceOut, f.fillDuration)
                .has_value();
        },
        "Fit to fill failed");
}

// The record has no source range, only a playhead in the source and one on the timeline, so
// requirePlacement does not fit and the track is checked directly.
void ReplaceEditHandler::validate(const ReplaceEditCommand& command) {
    requireRepresentableTime(command->sourcePlayheadTime, "sourcePlayheadTime");
    requireRepresentableTime(command->timelinePlayheadTime, "timelinePlayheadTime");
    requireMediaTrack(timeline_, command->trackID);
    requireKnownAsset(command->sourceAssetID);
}

Task<AnyCommand> ReplaceEditHandler::execute(const ReplaceEditCommand& command) {
    const auto& f = command.fields();
    co_return refuseUnless(
        timeline_,
        [&] {
            // The source playhead goes before the timeline playhead. Both are Rational, so
            // swapping them would still compile.
            return timeline_
                .requestReplaceEdit(f.sourceAssetID, f.trackID, f.sourcePlayheadTime, f.timelinePlayheadTime)
                .has_value();
        },
        "Replace edit failed");
}

// Insert, overwrite and append

void InsertEditHandler::validate(const InsertEditCommand& command) {
    // The same three checks as for an overwrite; the two commands differ only in the request that
    // execute makes.
    requireRepresentableTime(command->atTime, "atTime");
    requirePlacement(timeline_, command.fields());
    requireKnownAsset(command->sourceAssetID);
}

Task<AnyCommand> InsertEditHandler::execute(const InsertEditCommand& command) {
    const auto& f = command.fields();
    // No sync-locked tracks: only the target track opens up.
    co_return refuseUnless(
        timeline_,
        [&] {
            return timeline_.requestInsertEdit(f.sourceAssetID, f.trackID, f.atTime, f.sourceIn, f.sourceOut, {})
                .has_value();
        },
        "Insert edit failed");
}

void OverwriteEditHandler::validate(const OverwriteEditCommand& command) {
    requireRepresentableTime(command->atTime, "atTime");
    requirePlacement(timeline_, command.fields());
    requireKnownAsset(command->sourceAssetID);
}

Task<AnyCommand> OverwriteEditHandler::execute(const OverwriteEditCommand& command) {
    const auto& f = command.fields();
    co_return refuseUnless(
        timeline_,
        [&] {
            // Takes no list of sync-locked tracks, unlike the insert and ripple requests.
            return timeline_.requestOverwriteEdit(f.sourceAssetID, f.trackID, f.atTime, f.sourceIn, f.sourceOut)
                .has_value();
        },
        "Overwrite edit failed");
}

// There is no time to check, because the record does not say where the clip goes: the model finds
// the end of the track.
void AppendAtEndHandler::validate(const AppendAtEndCommand& command) {
    requirePlacement(timeline_, command.fields());
    requireKnownAsset(command->sourceAssetID);
}

Task<AnyCommand> AppendAtEndHandler::execute(const AppendAtEndCommand& command) {
    const auto& f = command.fields();
    co_return refuseUnless(
        timeline_,
        [&] { return timeline_.requestAppendAtEnd(f.sourceAssetID, f.trackID, f.sourceIn, f.sourceOut).has_value(); },
        "Append at end failed");
}

// The record names no track, so only the times and the asset can be checked; the choice of track
// is the model's.
void PlaceOnTopHandler::validate(const PlaceOnTopCommand& command) {
    requireRepresentableTime(command->position, "position");
    requireSourceRange(command->sourceIn, command->sourceOut);
    requireKnownAsset(command->sourceAssetID);
}

Task<AnyCommand> PlaceOnTopHandler::execute(const PlaceOnTopCommand& command) {
    const auto& f = command.fields();
    co_return refuseUnless(
        timeline_,
        [&] { return timeline_.requestPlaceOnTop(f.sourceAssetID, f.position, f.sourceIn, f.sourceOut).has_value(); },
        "Place on top failed");
}

// Acts on the timeline as a whole, so there is no clip or track to look up first.
void BladeAllHandler::validate(const BladeAllCommand& command) { requireRepresentableTime(command->atTime, "atTime"); }

Task<AnyCommand> BladeAllHandler::execute(const BladeAllCommand& command) {
    co_return refuseUnless(
        timeline_, [&] { return timeline_.requestBladeAll(command->atTime); }, "Blade all failed");
}

// Trim, slip, slide and speed

void RippleDeleteHandler::validate(const RippleDeleteCommand& command) {
    // Uses the text without an id, where DeleteClipHandler goes through requireClip. Callers that
    // match on the message would notice a swap.
    requireClipUnnamed(timeline_, command->clipID);
}

Task<AnyCommand> RippleDeleteHandler::execute(const RippleDeleteCommand& command) {
    // No sync-locked tracks: only the clip's own track closes up.
    co_return refuseUnless(
        timeline_, [&] { return timeline_.requestRippleDelete(command->clipID, {}); }, "Ripple delete failed");
}

void RippleTrimHandler::validate(const RippleTrimCommand& command) {
    requireClipUnnamed(timeline_, command->clipID);
    requireRepresentableTime(command->toTime, "toTime");
}

Task<AnyCommand> RippleTrimHandler::execute(const RippleTrimCommand& command) {
    // The empty list has the same meaning as in the ripple delete: no other track is shifted along
    // with this one.
    co_return refuseUnless(
        timeline_, [&] { return timeline_.requestRippleTrim(command->clipID, command->edge, command->toTime, {}); },
        "Ripple trim failed");
}

// Neither clip is looked up here. If the model refuses the pair, the failure is executionFailed
// "Roll trim failed" and not "Clip not found".
void RollTrimHandler::validate(const RollTrimCommand& command) { requireRepresentableTime(command->toTime, "toTime"); }

Task<AnyCommand> RollTrimHandler::execute(const RollTrimCommand& command) {
    co_return refuseUnless(
        timeline_,
        [&] { return timeline_.requestRollTrim(command->leftClipID, command->rightClipID, command->toTime); },
        "Roll trim failed");
}

void SlipHandler::validate(const SlipCommand& command) {
    requireClipUnnamed(timeline_, command->clipID);
    // An offset is a distance, so a negative one is valid: −2 s passes, and the limit is 100 hours
    // either way.
    requireRepresentableTime(command->offset, "offset");
}

Task<AnyCommand> SlipHandler::execute(const SlipCommand& command) {
    co_return refuseUnless(
        timeline_, [&] { return timeline_.requestSlip(command->clipID, command->offset); }, "Slip failed");
}

void SlideHandler::validate(const SlideCommand& command) {
    // Only the clip being slid gets the unnamed error; a missing neighbour is reported through
    // requireClip, which tells the caller which of the ids was wrong.
    requireClipUnnamed(timeline_, command->clipID);
    requireRepresentableTime(command->offset, "offset");
    // The model skips a neighbour it cannot find: the clip would then slide over it instead.
    for (const auto& neighbour : {command->leftNeighborID, command->rightNeighborID})
        if (neighbour) requireClip(timeline_, *neighbour);
}

Task<AnyCommand> SlideHandler::execute(const SlideCommand& command) {
    const auto& f = command.fields();
    // A neighbour left out of the command is passed on as an empty optional, so a clip with a free
    // side can be slid as well.
    co_return refuseUnless(
        timeline_, [&] { return timeline_.requestSlide(f.clipID, f.offset, f.leftNeighborID, f.rightNeighborID); },
        "Slide failed");
}

void SpeedChangeHandler::validate(const SpeedChangeCommand& command) {
    requireClipUnnamed(timeline_, command->clipID);
    // An ordinary comparison, so that NaN fails as well.
    if (!(command->newSpeed > 0.0)) throw CommandError::validationFailed("Speed must be positive");
    // Positive alone is not enough: 0.0000005 passes the test above and is refused here.
    if (command->newSpeed < CoreMediaPlus::minimumSpeed)
        throw CommandError::validationFailed("Speed must be at least 0.000001: a slower clip would play nothing");
    const auto& f = command.fields();
    // The pair selects the branch in execute: both present restores a known source length, both
    // absent rescales the clip. A single one would fit neither.
    if (f.sourceIn.has_value() != f.sourceOut.has_value())
        throw CommandError::validationFailed("Speed change needs both sourceIn and sourceOut");
    if (f.sourceIn) {
        requireSourceRange(*f.sourceIn, *f.sourceOut);
        // Strictly greater, so a range from 2 s to 2 s is refused; restoring it would leave the
        // clip without length.
        if (!(*f.sourceOut > *f.sourceIn)) throw CommandError::validationFailed("Invalid source range");
    }
}

Task<AnyCommand> SpeedChangeHandler::execute(const SpeedChangeCommand& command) {
    const auto& f = command.fields();
    const auto clip = timeline_.clip(f.clipID);
    if (!clip) throw CommandError::validationFailed("Clip not found");
    // Speed and source range are taken before the edit, as the inverse must carry the values it
    // replaces.
    const double previousSpeed = clip->speed();
    const Rational previousIn = clip->sourceIn();
    const Rational previousOut = clip->sourceOut();

    bool changed = false;
    // Read before either branch runs. Only a difference from this value shows afterwards that the
    // refusal was about the timeline's length.
    const auto refusedBefore = durationLimitRefusals(timeline_);
    if (f.sourceIn) {
        // A restore: give the clip back its exact source length at its current sourceIn (the same
        // sourceOut as before unless something else has moved sourceIn since), instead of a rescale that
        // rounds to the model's 1/600-second grid.
        const Rational restoredOut = previousIn + (*f.sourceOut - *f.sourceIn);
        // With the clip at sourceIn 10 s and a given range of 10 s to 14 s, restoredOut is 14 s;
        // had sourceIn moved to 12 s, it would be 16 s, still 4 s long. The tests before the
        // commit keep out an infinite speed, which passes validate, and a sum that is not a valid
        // rational; in both cases nothing is committed.
        changed = std::isfinite(f.newSpeed) && restoredOut.isValid() &&
                  TimelineKit::commitSpeedChange(timeline_, f.clipID, f.newSpeed, restoredOut);
    } else {
        // Without a source range the model works out the new length itself.
        changed = timeline_.requestSpeedChange(f.clipID, f.newSpeed);
    }
    // Must come before the general failure below, which would otherwise hide the reason from the
    // user.
    if (durationLimitRefusals(timeline_) != refusedBefore) throwTimelineTooLong();
    if (!changed) throw CommandError::executionFailed("Speed change failed");
    // Carries the source range even when the command had none, so running the inverse takes the
    // exact branch above and does not round.
    co_return makeCommand(SpeedChangeCommand(
        {.clipID = f.clipID, .newSpeed = previousSpeed, .sourceIn = previousIn, .sourceOut = previousOut}));
}

// A record without a curve is valid once the clip is found. For a curve, each number of each
// keyframe must be finite; the order of the keyframes is not examined here.
void SetSpeedRampHandler::validate(const SetSpeedRampCommand& command) {
    requireClipUnnamed(timeline_, command->clipID);
    if (!command->curve) return;
    for (const auto& keyframe : command->curve->keyframes) {
        const double values[] = {keyframe.outputTime,   keyframe.sourceTime,  keyframe.outTangent.x,
                                 keyframe.outTangent.y, keyframe.inTangent.x, keyframe.inTangent.y};
        for (const double value : values)
            if (!std::isfinite(value)) throw CommandError::validationFailed("Invalid speed ramp");
    }
}

Task<AnyCommand> SetSpeedRampHandler::execute(const SetSpeedRampCommand& command) {
    std::optional<CoreMediaPlus::TimeRemapCurve> curve;
    if (command->curve) curve = CoreMediaPlus::TimeRemapCurve(command->curve->keyframes);
    // Does not pass through withinDurationLimit, so a refusal for whatever reason reads "Speed
    // ramp failed".
    if (!timeline_.requestSetSpeedRamp(command->clipID, std::move(curve)))
        throw CommandError::executionFailed("Speed ramp failed");
    co_return nullptr;  // the timeline records the undo step itself
}

// Markers

void AddMarkerHandler::validate(const AddMarkerCommand& command) {
    requireRepresentableTime(command->atTime, "atTime");
    // A given id must be new, because markers are removed by id alone and the inverse would
    // otherwise be ambiguous.
    if (command->markerID && timeline_.markerManager().indexOfMarker(*command->markerID))
        throw CommandError::validationFailed("Marker already exists: " + command->markerID->string());
}

Task<AnyCommand> AddMarkerHandler::execute(const AddMarkerCommand& command) {
    const auto& f = command.fields();
    // Exactly one of the seven lower-case names; anything else is blue.
    const auto color = CoreMediaPlus::fromRawValue<TimelineKit::TimelineMarker::Color>(f.color).value_or(
        TimelineKit::TimelineMarker::Color::blue);
    Uuid markerID;
    if (f.markerID) {
        // Adding under a given id can be refused and is tested; the request further down returns
        // the new marker's id directly and has no failure to test.
        if (!TimelineKit::requestAddMarker(timeline_, *f.markerID, f.name, f.atTime, TimelineKit::MarkerType::standard,
                                           color, ""))
            throw CommandError::executionFailed("Add marker failed");
        markerID = *f.markerID;
    } else {
        markerID = timeline_.requestAddMarker(f.name, f.atTime, TimelineKit::MarkerType::standard, color, "");
    }
    // Holds the given id or the one the model made, so the inverse removes exactly the marker
    // added here.
    co_return makeCommand(RemoveMarkerCommand({.markerID = markerID}));
}

// Nothing is checked in advance: a marker the model cannot remove is reported by execute as
// "Remove marker failed".
void RemoveMarkerHandler::validate(const RemoveMarkerCommand&) {}

Task<AnyCommand> RemoveMarkerHandler::execute(const RemoveMarkerCommand& command) {
    co_return refuseUnless(
        timeline_, [&] { return timeline_.requestRemoveMarker(command->markerID); }, "Remove marker failed");
}

// One wiring row per command.
constexpr CommandWiringRow editingRows[] = {
    wire<AddClipHandler, timelineOf, importedAssetsOf>(),
    wire<MoveClipHandler, timelineOf, importedAssetsOf>(),
    wire<TrimClipHandler, timelineOf, importedAssetsOf>(),
    wire<SplitClipHandler, timelineOf, importedAssetsOf>(),
    wire<DeleteClipHandler, timelineOf, importedAssetsOf>(),
    wire<AddTrackHandler, timelineOf, importedAssetsOf>(),
    wire<RemoveTrackHandler, timelineOf, importedAssetsOf>(),
    wire<InsertEditHandler, timelineOf, importedAssetsOf>(),
    wire<OverwriteEditHandler, timelineOf, importedAssetsOf>(),
    wire<RippleDeleteHandler, timelineOf, importedAssetsOf>(),
    wire<RippleTrimHandler, timelineOf, importedAssetsOf>(),
    wire<RollTrimHandler, timelineOf, importedAssetsOf>(),
    wire<SlipHandler, timelineOf, importedAssetsOf>(),
    wire<SlideHandler, timelineOf, importedAssetsOf>(),
    wire<BladeAllHandler, timelineOf, importedAssetsOf>(),
    wire<SpeedChangeHandler, timelineOf, importedAssetsOf>(),
    wire<AppendAtEndHandler, timelineOf, importedAssetsOf>(),
    wire<PlaceOnTopHandler, timelineOf, importedAssetsOf>(),
    wire<RippleOverwriteHandler, timelineOf, importedAssetsOf>(),
    wire<FitToFillHandler, timelineOf, importedAssetsOf>(),
    wire<ReplaceEditHandler, timelineOf, importedAssetsOf>(),
    wire<AddMarkerHandler, timelineOf, importedAssetsOf>(),
    wire<RemoveMarkerHandler, timelineOf, importedAssetsOf>(),
    wire<SetSpeedRampHandler, timelineOf, importedAssetsOf>(),
};

// The rows are a constant at namespace scope and outlive whoever holds the group. A new handler
// needs its own row above; without one it compiles but is not part of this group.
CommandGroup editingCommands() { return editingRows; }

}  // namespace OrvantaAPI
