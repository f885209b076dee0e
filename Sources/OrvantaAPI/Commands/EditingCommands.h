#pragma once
// The basic editing commands: clip and track edits, blade all, speed and markers. All are mutating. The
// placements of source material and the trims are in PlacementAndTrimCommands.h. JSON keys are the field
// names; every field is required except the `std::optional` ones, which are left out when empty and read as
// empty when missing or null. Times are exact seconds written [numerator, denominator]; `edge` is "leading" or
// "trailing"; `trackType` is "video", "audio" or "subtitle"; a speed is a JSON number. Their handlers and
// wiring rows are in EditingCommands.cpp.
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
#include "OrvantaAPI/Commands/RecordList.h"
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

using AddClipCommand = Record<AddClipFields, "editing.addClip", "Add Clip", Mutating::yes>;

struct MoveClipFields {
    Platform::Core::Uuid clipID;
    Platform::Core::Uuid toTrackID;
    CoreMediaPlus::Rational position;
    static constexpr auto describe() {
        return std::tuple{field("clipID", &MoveClipFields::clipID), field("toTrackID", &MoveClipFields::toTrackID),
                          field("position", &MoveClipFields::position)};
    }
};

using MoveClipCommand = Record<MoveClipFields, "editing.moveClip", "Move Clip", Mutating::yes>;

struct TrimClipFields {
    Platform::Core::Uuid clipID;
    CoreMediaPlus::TrimEdge edge;
    CoreMediaPlus::Rational toTime;
    static constexpr auto describe() {
        return std::tuple{field("clipID", &TrimClipFields::clipID), field("edge", &TrimClipFields::edge),
                          field("toTime", &TrimClipFields::toTime)};
    }
};

using TrimClipCommand = Record<TrimClipFields, "editing.trimClip", "Trim Clip", Mutating::yes>;

struct SplitClipFields {
    Platform::Core::Uuid clipID;
    CoreMediaPlus::Rational atTime;
    static constexpr auto describe() {
        return std::tuple{field("clipID", &SplitClipFields::clipID), field("atTime", &SplitClipFields::atTime)};
    }
};

using SplitClipCommand = Record<SplitClipFields, "editing.splitClip", "Split Clip", Mutating::yes>;

struct DeleteClipFields {
    Platform::Core::Uuid clipID;
    static constexpr auto describe() { return std::tuple{field("clipID", &DeleteClipFields::clipID)}; }
};

using DeleteClipCommand = Record<DeleteClipFields, "editing.deleteClip", "Delete Clip", Mutating::yes>;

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

using AddTrackCommand = Record<AddTrackFields, "editing.addTrack", "Add Track", Mutating::yes>;

struct RemoveTrackFields {
    Platform::Core::Uuid trackID;
    static constexpr auto describe() { return std::tuple{field("trackID", &RemoveTrackFields::trackID)}; }
};

using RemoveTrackCommand = Record<RemoveTrackFields, "editing.removeTrack", "Remove Track", Mutating::yes>;

struct BladeAllFields {
    CoreMediaPlus::Rational atTime;
    static constexpr auto describe() { return std::tuple{field("atTime", &BladeAllFields::atTime)}; }
};

using BladeAllCommand = Record<BladeAllFields, "editing.bladeAll", "Blade All", Mutating::yes>;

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

using SpeedChangeCommand = Record<SpeedChangeFields, "editing.speedChange", "Speed Change", Mutating::yes>;

struct SetSpeedRampFields {
    Platform::Core::Uuid clipID;
    /// The ramp to set; none clears the clip's ramp.
    std::optional<CoreMediaPlus::TimeRemapCurve> curve = std::nullopt;
    static constexpr auto describe() {
        return std::tuple{field("clipID", &SetSpeedRampFields::clipID), field("curve", &SetSpeedRampFields::curve)};
    }
};

using SetSpeedRampCommand = Record<SetSpeedRampFields, "editing.setSpeedRamp", "Speed Ramp", Mutating::yes>;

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

using AddMarkerCommand = Record<AddMarkerFields, "editing.addMarker", "Add Marker", Mutating::yes>;

struct RemoveMarkerFields {
    Platform::Core::Uuid markerID;
    static constexpr auto describe() { return std::tuple{field("markerID", &RemoveMarkerFields::markerID)}; }
};

using RemoveMarkerCommand = Record<RemoveMarkerFields, "editing.removeMarker", "Remove Marker", Mutating::yes>;

/// The basic editing records that outside input may name (see ReadableCommands.h).
using EditingReadable = RecordList<AddClipCommand, MoveClipCommand, TrimClipCommand, SplitClipCommand,
                                   DeleteClipCommand, AddTrackCommand, RemoveTrackCommand, BladeAllCommand,
                                   SpeedChangeCommand, SetSpeedRampCommand, AddMarkerCommand, RemoveMarkerCommand>;

}  // namespace OrvantaAPI
