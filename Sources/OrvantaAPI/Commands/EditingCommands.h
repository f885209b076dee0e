#pragma once
// The editing commands: clip and track edits, insert/overwrite/append placements, trims, slip, slide,
// speed and markers. All are mutating. JSON keys are the field names; every field is required except
// the `std::optional` ones, which are left out when empty and read as empty when missing or null.
// Times are exact seconds written [numerator, denominator]; `edge` is "leading" or "trailing";
// `trackType` is "video", "audio" or "subtitle"; a speed is a JSON number.
//
// Add records that create something with an id (track, marker) carry that id as an optional field, so
// that an add run again after an undo re-creates the same object and later commands naming it still
// apply. The inverse of a speed change carries the clip's exact previous source range.
#include <cstdint>
#include <optional>
#include <string>

#include "CoreMediaPlus/Enumerations.h"
#include "CoreMediaPlus/Rational.h"
#include "CoreMediaPlus/TimeRemapCurve.h"
#include "OrvantaAPI/Commands/RecordFields.h"
#include "Platform/Core/Uuid.h"

namespace OrvantaAPI {

struct AddClipFields {
    Platform::Core::Uuid sourceAssetID;
    Platform::Core::Uuid trackID;
    CoreMediaPlus::Rational position;
    CoreMediaPlus::Rational sourceIn;
    CoreMediaPlus::Rational sourceOut;
    static constexpr auto describe() {
        return std::tuple{field("sourceAssetID", &AddClipFields::sourceAssetID),
                          field("trackID", &AddClipFields::trackID), field("position", &AddClipFields::position),
                          field("sourceIn", &AddClipFields::sourceIn), field("sourceOut", &AddClipFields::sourceOut)};
    }
};

class AddClipCommand final : public FieldRecord<AddClipCommand, AddClipFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "editing.addClip";
    static constexpr std::string_view staticUndoDescription = "Add Clip";
    static constexpr bool staticIsMutating = true;
    using FieldRecord::FieldRecord;
};

struct MoveClipFields {
    Platform::Core::Uuid clipID;
    Platform::Core::Uuid toTrackID;
    CoreMediaPlus::Rational position;
    static constexpr auto describe() {
        return std::tuple{field("clipID", &MoveClipFields::clipID), field("toTrackID", &MoveClipFields::toTrackID),
                          field("position", &MoveClipFields::position)};
    }
};

class MoveClipCommand final : public FieldRecord<MoveClipCommand, MoveClipFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "editing.moveClip";
    static constexpr std::string_view staticUndoDescription = "Move Clip";
    static constexpr bool staticIsMutating = true;
    using FieldRecord::FieldRecord;
};

struct TrimClipFields {
    Platform::Core::Uuid clipID;
    CoreMediaPlus::TrimEdge edge;
    CoreMediaPlus::Rational toTime;
    static constexpr auto describe() {
        return std::tuple{field("clipID", &TrimClipFields::clipID), field("edge", &TrimClipFields::edge),
                          field("toTime", &TrimClipFields::toTime)};
    }
};

class TrimClipCommand final : public FieldRecord<TrimClipCommand, TrimClipFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "editing.trimClip";
    static constexpr std::string_view staticUndoDescription = "Trim Clip";
    static constexpr bool staticIsMutating = true;
    using FieldRecord::FieldRecord;
};

struct SplitClipFields {
    Platform::Core::Uuid clipID;
    CoreMediaPlus::Rational atTime;
    static constexpr auto describe() {
        return std::tuple{field("clipID", &SplitClipFields::clipID), field("atTime", &SplitClipFields::atTime)};
    }
};

class SplitClipCommand final : public FieldRecord<SplitClipCommand, SplitClipFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "editing.splitClip";
    static constexpr std::string_view staticUndoDescription = "Split Clip";
    static constexpr bool staticIsMutating = true;
    using FieldRecord::FieldRecord;
};

struct DeleteClipFields {
    Platform::Core::Uuid clipID;
    static constexpr auto describe() { return std::tuple{field("clipID", &DeleteClipFields::clipID)}; }
};

class DeleteClipCommand final : public FieldRecord<DeleteClipCommand, DeleteClipFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "editing.deleteClip";
    static constexpr std::string_view staticUndoDescription = "Delete Clip";
    static constexpr bool staticIsMutating = true;
    using FieldRecord::FieldRecord;
};

struct AddTrackFields {
    CoreMediaPlus::TrackType trackType;
    std::int64_t atIndex;
    /// The id the new track gets; a fresh one when absent (a redo passes the first run's id).
    std::optional<Platform::Core::Uuid> trackID = std::nullopt;
    static constexpr auto describe() {
        return std::tuple{field("trackType", &AddTrackFields::trackType), field("atIndex", &AddTrackFields::atIndex),
                          field("trackID", &AddTrackFields::trackID)};
    }
};

class AddTrackCommand final : public FieldRecord<AddTrackCommand, AddTrackFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "editing.addTrack";
    static constexpr std::string_view staticUndoDescription = "Add Track";
    static constexpr bool staticIsMutating = true;
    using FieldRecord::FieldRecord;
};

struct RemoveTrackFields {
    Platform::Core::Uuid trackID;
    static constexpr auto describe() { return std::tuple{field("trackID", &RemoveTrackFields::trackID)}; }
};

class RemoveTrackCommand final : public FieldRecord<RemoveTrackCommand, RemoveTrackFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "editing.removeTrack";
    static constexpr std::string_view staticUndoDescription = "Remove Track";
    static constexpr bool staticIsMutating = true;
    using FieldRecord::FieldRecord;
};

struct InsertEditFields {
    Platform::Core::Uuid sourceAssetID;
    Platform::Core::Uuid trackID;
    CoreMediaPlus::Rational atTime;
    CoreMediaPlus::Rational sourceIn;
    CoreMediaPlus::Rational sourceOut;
    static constexpr auto describe() {
        return std::tuple{field("sourceAssetID", &InsertEditFields::sourceAssetID),
                          field("trackID", &InsertEditFields::trackID), field("atTime", &InsertEditFields::atTime),
                          field("sourceIn", &InsertEditFields::sourceIn),
                          field("sourceOut", &InsertEditFields::sourceOut)};
    }
};

class InsertEditCommand final : public FieldRecord<InsertEditCommand, InsertEditFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "editing.insertEdit";
    static constexpr std::string_view staticUndoDescription = "Insert Edit";
    static constexpr bool staticIsMutating = true;
    using FieldRecord::FieldRecord;
};

struct OverwriteEditFields {
    Platform::Core::Uuid sourceAssetID;
    Platform::Core::Uuid trackID;
    CoreMediaPlus::Rational atTime;
    CoreMediaPlus::Rational sourceIn;
    CoreMediaPlus::Rational sourceOut;
    static constexpr auto describe() {
        return std::tuple{
            field("sourceAssetID", &OverwriteEditFields::sourceAssetID),
            field("trackID", &OverwriteEditFields::trackID), field("atTime", &OverwriteEditFields::atTime),
            field("sourceIn", &OverwriteEditFields::sourceIn), field("sourceOut", &OverwriteEditFields::sourceOut)};
    }
};

class OverwriteEditCommand final : public FieldRecord<OverwriteEditCommand, OverwriteEditFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "editing.overwriteEdit";
    static constexpr std::string_view staticUndoDescription = "Overwrite Edit";
    static constexpr bool staticIsMutating = true;
    using FieldRecord::FieldRecord;
};

struct RippleDeleteFields {
    Platform::Core::Uuid clipID;
    static constexpr auto describe() { return std::tuple{field("clipID", &RippleDeleteFields::clipID)}; }
};

class RippleDeleteCommand final : public FieldRecord<RippleDeleteCommand, RippleDeleteFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "editing.rippleDelete";
    static constexpr std::string_view staticUndoDescription = "Ripple Delete";
    static constexpr bool staticIsMutating = true;
    using FieldRecord::FieldRecord;
};

struct RippleTrimFields {
    Platform::Core::Uuid clipID;
    CoreMediaPlus::TrimEdge edge;
    CoreMediaPlus::Rational toTime;
    static constexpr auto describe() {
        return std::tuple{field("clipID", &RippleTrimFields::clipID), field("edge", &RippleTrimFields::edge),
                          field("toTime", &RippleTrimFields::toTime)};
    }
};

class RippleTrimCommand final : public FieldRecord<RippleTrimCommand, RippleTrimFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "editing.rippleTrim";
    static constexpr std::string_view staticUndoDescription = "Ripple Trim";
    static constexpr bool staticIsMutating = true;
    using FieldRecord::FieldRecord;
};

struct RollTrimFields {
    Platform::Core::Uuid leftClipID;
    Platform::Core::Uuid rightClipID;
    CoreMediaPlus::Rational toTime;
    static constexpr auto describe() {
        return std::tuple{field("leftClipID", &RollTrimFields::leftClipID),
                          field("rightClipID", &RollTrimFields::rightClipID), field("toTime", &RollTrimFields::toTime)};
    }
};

class RollTrimCommand final : public FieldRecord<RollTrimCommand, RollTrimFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "editing.rollTrim";
    static constexpr std::string_view staticUndoDescription = "Roll Trim";
    static constexpr bool staticIsMutating = true;
    using FieldRecord::FieldRecord;
};

struct SlipFields {
    Platform::Core::Uuid clipID;
    CoreMediaPlus::Rational offset;
    static constexpr auto describe() {
        return std::tuple{field("clipID", &SlipFields::clipID), field("offset", &SlipFields::offset)};
    }
};

class SlipCommand final : public FieldRecord<SlipCommand, SlipFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "editing.slip";
    static constexpr std::string_view staticUndoDescription = "Slip";
    static constexpr bool staticIsMutating = true;
    using FieldRecord::FieldRecord;
};

struct SlideFields {
    Platform::Core::Uuid clipID;
    CoreMediaPlus::Rational offset;
    /// The clip before it, whose end follows the move; none when absent.
    std::optional<Platform::Core::Uuid> leftNeighborID = std::nullopt;
    /// The clip after it, whose start follows the move; none when absent.
    std::optional<Platform::Core::Uuid> rightNeighborID = std::nullopt;
    static constexpr auto describe() {
        return std::tuple{field("clipID", &SlideFields::clipID), field("offset", &SlideFields::offset),
                          field("leftNeighborID", &SlideFields::leftNeighborID),
                          field("rightNeighborID", &SlideFields::rightNeighborID)};
    }
};

class SlideCommand final : public FieldRecord<SlideCommand, SlideFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "editing.slide";
    static constexpr std::string_view staticUndoDescription = "Slide";
    static constexpr bool staticIsMutating = true;
    using FieldRecord::FieldRecord;
};

struct BladeAllFields {
    CoreMediaPlus::Rational atTime;
    static constexpr auto describe() { return std::tuple{field("atTime", &BladeAllFields::atTime)}; }
};

class BladeAllCommand final : public FieldRecord<BladeAllCommand, BladeAllFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "editing.bladeAll";
    static constexpr std::string_view staticUndoDescription = "Blade All";
    static constexpr bool staticIsMutating = true;
    using FieldRecord::FieldRecord;
};

struct SpeedChangeFields {
    Platform::Core::Uuid clipID;
    double newSpeed;
    /// With `sourceOut`: the exact source range to restore (set on the inverse of a speed change).
    std::optional<CoreMediaPlus::Rational> sourceIn = std::nullopt;
    std::optional<CoreMediaPlus::Rational> sourceOut = std::nullopt;
    static constexpr auto describe() {
        return std::tuple{field("clipID", &SpeedChangeFields::clipID), field("newSpeed", &SpeedChangeFields::newSpeed),
                          field("sourceIn", &SpeedChangeFields::sourceIn),
                          field("sourceOut", &SpeedChangeFields::sourceOut)};
    }
};

class SpeedChangeCommand final : public FieldRecord<SpeedChangeCommand, SpeedChangeFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "editing.speedChange";
    static constexpr std::string_view staticUndoDescription = "Speed Change";
    static constexpr bool staticIsMutating = true;
    using FieldRecord::FieldRecord;
};

struct SetSpeedRampFields {
    Platform::Core::Uuid clipID;
    /// The ramp to set; none clears the clip's ramp.
    std::optional<CoreMediaPlus::TimeRemapCurve> curve = std::nullopt;
    static constexpr auto describe() {
        return std::tuple{field("clipID", &SetSpeedRampFields::clipID), field("curve", &SetSpeedRampFields::curve)};
    }
};

class SetSpeedRampCommand final : public FieldRecord<SetSpeedRampCommand, SetSpeedRampFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "editing.setSpeedRamp";
    static constexpr std::string_view staticUndoDescription = "Speed Ramp";
    static constexpr bool staticIsMutating = true;
    using FieldRecord::FieldRecord;
};

struct AppendAtEndFields {
    Platform::Core::Uuid sourceAssetID;
    Platform::Core::Uuid trackID;
    CoreMediaPlus::Rational sourceIn;
    CoreMediaPlus::Rational sourceOut;
    static constexpr auto describe() {
        return std::tuple{
            field("sourceAssetID", &AppendAtEndFields::sourceAssetID), field("trackID", &AppendAtEndFields::trackID),
            field("sourceIn", &AppendAtEndFields::sourceIn), field("sourceOut", &AppendAtEndFields::sourceOut)};
    }
};

class AppendAtEndCommand final : public FieldRecord<AppendAtEndCommand, AppendAtEndFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "editing.appendAtEnd";
    static constexpr std::string_view staticUndoDescription = "Append at End";
    static constexpr bool staticIsMutating = true;
    using FieldRecord::FieldRecord;
};

struct PlaceOnTopFields {
    Platform::Core::Uuid sourceAssetID;
    CoreMediaPlus::Rational position;
    CoreMediaPlus::Rational sourceIn;
    CoreMediaPlus::Rational sourceOut;
    static constexpr auto describe() {
        return std::tuple{
            field("sourceAssetID", &PlaceOnTopFields::sourceAssetID), field("position", &PlaceOnTopFields::position),
            field("sourceIn", &PlaceOnTopFields::sourceIn), field("sourceOut", &PlaceOnTopFields::sourceOut)};
    }
};

class PlaceOnTopCommand final : public FieldRecord<PlaceOnTopCommand, PlaceOnTopFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "editing.placeOnTop";
    static constexpr std::string_view staticUndoDescription = "Place on Top";
    static constexpr bool staticIsMutating = true;
    using FieldRecord::FieldRecord;
};

struct RippleOverwriteFields {
    Platform::Core::Uuid sourceAssetID;
    Platform::Core::Uuid trackID;
    CoreMediaPlus::Rational atTime;
    CoreMediaPlus::Rational sourceIn;
    CoreMediaPlus::Rational sourceOut;
    static constexpr auto describe() {
        return std::tuple{
            field("sourceAssetID", &RippleOverwriteFields::sourceAssetID),
            field("trackID", &RippleOverwriteFields::trackID), field("atTime", &RippleOverwriteFields::atTime),
            field("sourceIn", &RippleOverwriteFields::sourceIn), field("sourceOut", &RippleOverwriteFields::sourceOut)};
    }
};

class RippleOverwriteCommand final : public FieldRecord<RippleOverwriteCommand, RippleOverwriteFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "editing.rippleOverwrite";
    static constexpr std::string_view staticUndoDescription = "Ripple Overwrite";
    static constexpr bool staticIsMutating = true;
    using FieldRecord::FieldRecord;
};

struct FitToFillFields {
    Platform::Core::Uuid sourceAssetID;
    Platform::Core::Uuid trackID;
    CoreMediaPlus::Rational atTime;
    CoreMediaPlus::Rational sourceIn;
    CoreMediaPlus::Rational sourceOut;
    CoreMediaPlus::Rational fillDuration;
    static constexpr auto describe() {
        return std::tuple{field("sourceAssetID", &FitToFillFields::sourceAssetID),
                          field("trackID", &FitToFillFields::trackID),
                          field("atTime", &FitToFillFields::atTime),
                          field("sourceIn", &FitToFillFields::sourceIn),
                          field("sourceOut", &FitToFillFields::sourceOut),
                          field("fillDuration", &FitToFillFields::fillDuration)};
    }
};

class FitToFillCommand final : public FieldRecord<FitToFillCommand, FitToFillFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "editing.fitToFill";
    static constexpr std::string_view staticUndoDescription = "Fit to Fill";
    static constexpr bool staticIsMutating = true;
    using FieldRecord::FieldRecord;
};

struct ReplaceEditFields {
    Platform::Core::Uuid sourceAssetID;
    Platform::Core::Uuid trackID;
    CoreMediaPlus::Rational sourcePlayheadTime;
    CoreMediaPlus::Rational timelinePlayheadTime;
    static constexpr auto describe() {
        return std::tuple{field("sourceAssetID", &ReplaceEditFields::sourceAssetID),
                          field("trackID", &ReplaceEditFields::trackID),
                          field("sourcePlayheadTime", &ReplaceEditFields::sourcePlayheadTime),
                          field("timelinePlayheadTime", &ReplaceEditFields::timelinePlayheadTime)};
    }
};

class ReplaceEditCommand final : public FieldRecord<ReplaceEditCommand, ReplaceEditFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "editing.replaceEdit";
    static constexpr std::string_view staticUndoDescription = "Replace Edit";
    static constexpr bool staticIsMutating = true;
    using FieldRecord::FieldRecord;
};

struct AddMarkerFields {
    std::string name;
    CoreMediaPlus::Rational atTime;
    /// "red", "orange", "yellow", "green", "blue", "purple" or "pink"; any other text gives blue.
    std::string color;
    /// The id the new marker gets; a fresh one when absent (a redo passes the first run's id).
    std::optional<Platform::Core::Uuid> markerID = std::nullopt;
    static constexpr auto describe() {
        return std::tuple{field("name", &AddMarkerFields::name), field("atTime", &AddMarkerFields::atTime),
                          field("color", &AddMarkerFields::color), field("markerID", &AddMarkerFields::markerID)};
    }
};

class AddMarkerCommand final : public FieldRecord<AddMarkerCommand, AddMarkerFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "editing.addMarker";
    static constexpr std::string_view staticUndoDescription = "Add Marker";
    static constexpr bool staticIsMutating = true;
    using FieldRecord::FieldRecord;
};

struct RemoveMarkerFields {
    Platform::Core::Uuid markerID;
    static constexpr auto describe() { return std::tuple{field("markerID", &RemoveMarkerFields::markerID)}; }
};

class RemoveMarkerCommand final : public FieldRecord<RemoveMarkerCommand, RemoveMarkerFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "editing.removeMarker";
    static constexpr std::string_view staticUndoDescription = "Remove Marker";
    static constexpr bool staticIsMutating = true;
    using FieldRecord::FieldRecord;
};

}  // namespace OrvantaAPI
