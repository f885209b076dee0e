/*
 * Builds one command per edit and passes it to the dispatcher, whose task goes back to the caller
 * as it is. These functions neither look up clips or tracks nor test ranges, so whether an edit is
 * possible is settled after dispatch and shows up in the awaited result. Track and marker creation
 * also generate an id while the record is built. Marker updates take another path: they change the
 * timeline's marker manager in place and report nothing back.
 */
#include "OrvantaAPI/Facades/EditingAPI.h"

#include "CoreMediaPlus/NamedEnum.h"
#include "OrvantaAPI/Commands/EditingCommands.h"
#include "OrvantaAPI/Commands/PlacementAndTrimCommands.h"

namespace OrvantaAPI {

using CommandBus::makeCommand;

EditingAPI::Result EditingAPI::addClip(Uuid sourceAssetID, Uuid trackID, Rational at, Rational sourceIn,
                                       Rational sourceOut) {
    // The records are filled with designated initializers, which C++ requires in the order the
    // fields are declared; reordering a command's fields means reordering them here as well. A
    // field that is not named takes its default value.
    return dispatcher_.dispatch(makeCommand(AddClipCommand({.sourceAssetID = sourceAssetID,
                                                            .trackID = trackID,
                                                            .position = at,
                                                            .sourceIn = sourceIn,
                                                            .sourceOut = sourceOut})));
}

EditingAPI::Result EditingAPI::moveClip(Uuid clipID, Uuid toTrack, Rational at) {
    return dispatcher_.dispatch(makeCommand(MoveClipCommand({.clipID = clipID, .toTrackID = toTrack, .position = at})));
}

// The edge selects which end of the clip the trim concerns, and the target is a time (toTime), not
// a distance; slip and slide are the operations that take an offset.
EditingAPI::Result EditingAPI::trimClip(Uuid clipID, CoreMediaPlus::TrimEdge edge, Rational to) {
    return dispatcher_.dispatch(makeCommand(TrimClipCommand({.clipID = clipID, .edge = edge, .toTime = to})));
}

EditingAPI::Result EditingAPI::splitClip(Uuid clipID, Rational at) {
    return dispatcher_.dispatch(makeCommand(SplitClipCommand({.clipID = clipID, .atTime = at})));
}

EditingAPI::Result EditingAPI::deleteClip(Uuid clipID) {
    return dispatcher_.dispatch(makeCommand(DeleteClipCommand({.clipID = clipID})));
}

// Forwards to deleteClip instead of building a command of its own, so any change to deleteClip
// changes lift too.
EditingAPI::Result EditingAPI::lift(Uuid clipID) { return deleteClip(clipID); }

EditingAPI::Result EditingAPI::addTrack(CoreMediaPlus::TrackType type, std::int64_t at) {
    // The id is drawn once, while the record is built, so running the same record again creates
    // the track under the same id. The caller is not given the id by this function.
    return dispatcher_.dispatch(
        makeCommand(AddTrackCommand({.trackType = type, .atIndex = at, .trackID = Uuid::random()})));
}

EditingAPI::Result EditingAPI::removeTrack(Uuid trackID) {
    return dispatcher_.dispatch(makeCommand(RemoveTrackCommand({.trackID = trackID})));
}

EditingAPI::Result EditingAPI::insertEdit(Uuid sourceAssetID, Uuid trackID, Rational at, Rational sourceIn,
                                          Rational sourceOut) {
    return dispatcher_.dispatch(makeCommand(InsertEditCommand({.sourceAssetID = sourceAssetID,
                                                               .trackID = trackID,
                                                               .atTime = at,
                                                               .sourceIn = sourceIn,
                                                               .sourceOut = sourceOut})));
}

EditingAPI::Result EditingAPI::overwriteEdit(Uuid sourceAssetID, Uuid trackID, Rational at, Rational sourceIn,
                                             Rational sourceOut) {
    return dispatcher_.dispatch(makeCommand(OverwriteEditCommand({.sourceAssetID = sourceAssetID,
                                                                  .trackID = trackID,
                                                                  .atTime = at,
                                                                  .sourceIn = sourceIn,
                                                                  .sourceOut = sourceOut})));
}

// Takes the same single id as deleteClip but sends a different command, so the two are not
// interchangeable.
EditingAPI::Result EditingAPI::rippleDelete(Uuid clipID) {
    return dispatcher_.dispatch(makeCommand(RippleDeleteCommand({.clipID = clipID})));
}

EditingAPI::Result EditingAPI::rippleTrim(Uuid clipID, CoreMediaPlus::TrimEdge edge, Rational to) {
    return dispatcher_.dispatch(makeCommand(RippleTrimCommand({.clipID = clipID, .edge = edge, .toTime = to})));
}

// Both ids have the same type, so swapped arguments would compile; the clip on the left of the cut
// must come first.
EditingAPI::Result EditingAPI::rollTrim(Uuid leftClipID, Uuid rightClipID, Rational to) {
    return dispatcher_.dispatch(
        makeCommand(RollTrimCommand({.leftClipID = leftClipID, .rightClipID = rightClipID, .toTime = to})));
}

// The amount is relative: it is stored as an offset and is not combined with the clip's current
// times here.
EditingAPI::Result EditingAPI::slip(Uuid clipID, Rational by) {
    return dispatcher_.dispatch(makeCommand(SlipCommand({.clipID = clipID, .offset = by})));
}

// Either neighbour may be absent. An empty optional is passed on as empty; this function does not
// search the track for the adjacent clip.
EditingAPI::Result EditingAPI::slide(Uuid clipID, Rational by, std::optional<Uuid> leftNeighborID,
                                     std::optional<Uuid> rightNeighborID) {
    return dispatcher_.dispatch(makeCommand(SlideCommand(
        {.clipID = clipID, .offset = by, .leftNeighborID = leftNeighborID, .rightNeighborID = rightNeighborID})));
}

// The record holds a time alone, with no clip or track id, so the command is not limited to a clip
// or track chosen by the caller.
EditingAPI::Result EditingAPI::bladeAll(Rational at) {
    return dispatcher_.dispatch(makeCommand(BladeAllCommand({.atTime = at})));
}

EditingAPI::Result EditingAPI::setSpeed(Uuid clipID, double newSpeed) {
    return dispatcher_.dispatch(makeCommand(SpeedChangeCommand({.clipID = clipID, .newSpeed = newSpeed})));
}

// There is no position argument because the record has none: the place is worked out when the
// command runs, not when the caller asks.
EditingAPI::Result EditingAPI::appendAtEnd(Uuid sourceAssetID, Uuid trackID, Rational sourceIn, Rational sourceOut) {
    return dispatcher_.dispatch(makeCommand(AppendAtEndCommand(
        {.sourceAssetID = sourceAssetID, .trackID = trackID, .sourceIn = sourceIn, .sourceOut = sourceOut})));
}

// Takes a time but no track, the reverse of appendAtEnd, so the choice of track is left to the
// command.
EditingAPI::Result EditingAPI::placeOnTop(Uuid sourceAssetID, Rational at, Rational sourceIn, Rational sourceOut) {
    return dispatcher_.dispatch(makeCommand(PlaceOnTopCommand(
        {.sourceAssetID = sourceAssetID, .position = at, .sourceIn = sourceIn, .sourceOut = sourceOut})));
}

EditingAPI::Result EditingAPI::rippleOverwrite(Uuid sourceAssetID, Uuid trackID, Rational at, Rational sourceIn,
                                               Rational sourceOut) {
    return dispatcher_.dispatch(makeCommand(RippleOverwriteCommand({.sourceAssetID = sourceAssetID,
                                                                    .trackID = trackID,
                                                                    .atTime = at,
                                                                    .sourceIn = sourceIn,
                                                                    .sourceOut = sourceOut})));
}

// The source range and the length to fill are passed separately, and no speed is derived here.
// With sourceIn 2, sourceOut 6 and fillDuration 8, the record holds those three values, not the
// ratio between 4 units of source and 8 of fill.
EditingAPI::Result EditingAPI::fitToFill(Uuid sourceAssetID, Uuid trackID, Rational at, Rational sourceIn,
                                         Rational sourceOut, Rational fillDuration) {
    return dispatcher_.dispatch(makeCommand(FitToFillCommand({.sourceAssetID = sourceAssetID,
                                                              .trackID = trackID,
                                                              .atTime = at,
                                                              .sourceIn = sourceIn,
                                                              .sourceOut = sourceOut,
                                                              .fillDuration = fillDuration})));
}

// Takes two playhead times instead of a source range. Both are Rational, so the order matters:
// first the time in the source, then the time in the timeline.
EditingAPI::Result EditingAPI::replaceEdit(Uuid sourceAssetID, Uuid trackID, Rational sourcePlayheadTime,
                                           Rational timelinePlayheadTime) {
    return dispatcher_.dispatch(makeCommand(ReplaceEditCommand({.sourceAssetID = sourceAssetID,
                                                                .trackID = trackID,
                                                                .sourcePlayheadTime = sourcePlayheadTime,
                                                                .timelinePlayheadTime = timelinePlayheadTime})));
}

// The colour goes into the record as text, without the conversion that updateMarker performs. The
// marker id is generated with the record, for the same reason as the track id in addTrack.
EditingAPI::Result EditingAPI::addMarker(std::string name, Rational at, std::string color) {
    return dispatcher_.dispatch(makeCommand(AddMarkerCommand(
        {.name = std::move(name), .atTime = at, .color = std::move(color), .markerID = Uuid::random()})));
}

EditingAPI::Result EditingAPI::removeMarker(Uuid markerID) {
    return dispatcher_.dispatch(makeCommand(RemoveMarkerCommand({.markerID = markerID})));
}

// Returns void and bypasses the dispatcher, so a caller gets no result to test, and the command
// middlewares do not see the change.
void EditingAPI::updateMarker(const Uuid& id, std::optional<std::string> name, std::optional<std::string> color,
                              std::optional<std::string> notes) {
    // Stays empty in two cases: no colour was given, or the text matches no enumerator. "red"
    // yields a colour, while "teal" yields none, and the marker manager then receives the same
    // empty value as for an omitted colour.
    std::optional<TimelineKit::TimelineMarker::Color> markerColor;
    if (color) markerColor = CoreMediaPlus::fromRawValue<TimelineKit::TimelineMarker::Color>(*color);
    // Name and notes are moved on as optionals, so an omitted one arrives empty and is distinct
    // from an empty string, which is a value. The last argument is left empty because this
    // function has no parameter for it.
    timeline_.markerManager().updateMarker(id, std::move(name), markerColor, std::move(notes), std::nullopt);
}

}  // namespace OrvantaAPI
