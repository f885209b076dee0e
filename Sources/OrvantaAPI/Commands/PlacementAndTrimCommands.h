/*
 * Declares the data of twelve timeline edits as plain structs and makes a command type of each. A
 * struct's describe() pairs JSON keys with pointers to its members, and the Record alias below it
 * binds that struct to a type identifier, a title and the mutating flag. The commands therefore
 * need no reading or writing code of their own here: the tuple is the one place that ties a key to
 * a member. The list at the end gathers the same twelve aliases, so a new edit takes a struct, an
 * alias and an entry there.
 */
#pragma once
// The placement and trim commands: the edits that place source material on the timeline (insert, overwrite,
// append at end, place on top, ripple overwrite, fit to fill, replace) and those that move cuts (ripple delete,
// ripple trim, roll, slip, slide). All are mutating; their type identifiers are "editing.…" like those of
// EditingCommands.h. JSON keys are the field names; every field is required except the `std::optional` ones,
// which are left out when empty and read as empty when missing or null. Times are exact seconds written
// [numerator, denominator]; `edge` is "leading" or "trailing". Their handlers and wiring rows are in
// PlacementAndTrimCommands.cpp.
#include <optional>

#include "CoreMediaPlus/Enumerations.h"
#include "CoreMediaPlus/Rational.h"
#include "OrvantaAPI/Commands/RecordFields.h"
#include "OrvantaAPI/Commands/RecordList.h"
#include "Platform/Core/Uuid.h"

namespace OrvantaAPI {

// Placements of source material

struct InsertEditFields {
    // Two ids of the same type stand side by side, and the struct is filled by position when
    // braces are used, so swapping the asset and the track still compiles. Keep the member order
    // when editing, or change every positional initialiser with it.
    Platform::Core::Uuid sourceAssetID;
    Platform::Core::Uuid trackID;
    // Held as a fraction, so frame boundaries stay exact: one frame at 30000/1001 frames per
    // second is [1001, 30000], which no rounded decimal could match.
    CoreMediaPlus::Rational atTime;
    // The source range is stored as two end points, not as a start and a length: [1, 2] and [5, 2]
    // span two seconds. The struct itself does not enforce that the first lies before the second.
    CoreMediaPlus::Rational sourceIn;
    CoreMediaPlus::Rational sourceOut;
    // The key text and the member pointer are independent. Renaming a member leaves the JSON as it
    // was, while changing the text breaks input already written with the old key. A member left
    // out of the tuple still compiles but has no key, and a new one that is not optional makes
    // older input incomplete.
    static constexpr auto describe() {
        return std::tuple{field("sourceAssetID", &InsertEditFields::sourceAssetID),
                          field("trackID", &InsertEditFields::trackID), field("atTime", &InsertEditFields::atTime),
                          field("sourceIn", &InsertEditFields::sourceIn),
                          field("sourceOut", &InsertEditFields::sourceOut)};
    }
};

using InsertEditCommand = Record<InsertEditFields, "editing.insertEdit", "Insert Edit", Mutating::yes>;

// Has the same members as the insert edit but is a type of its own, so a field can be added to one
// edit without changing the JSON of the other.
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

using OverwriteEditCommand = Record<OverwriteEditFields, "editing.overwriteEdit", "Overwrite Edit", Mutating::yes>;

// Carries no timeline time, since the place follows from the track's end; a caller has only the
// track and the source range to give.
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

using AppendAtEndCommand = Record<AppendAtEndFields, "editing.appendAtEnd", "Append at End", Mutating::yes>;

// Carries no track id, unlike the other placements, so the caller cannot choose a track through
// this record.
struct PlaceOnTopFields {
    Platform::Core::Uuid sourceAssetID;
    // The timeline time has the key "position" here, not "atTime", so the JSON of an insert edit
    // does not fit this command even with its track removed.
    CoreMediaPlus::Rational position;
    CoreMediaPlus::Rational sourceIn;
    CoreMediaPlus::Rational sourceOut;
    static constexpr auto describe() {
        return std::tuple{
            field("sourceAssetID", &PlaceOnTopFields::sourceAssetID), field("position", &PlaceOnTopFields::position),
            field("sourceIn", &PlaceOnTopFields::sourceIn), field("sourceOut", &PlaceOnTopFields::sourceOut)};
    }
};

using PlaceOnTopCommand = Record<PlaceOnTopFields, "editing.placeOnTop", "Place on Top", Mutating::yes>;

struct RippleOverwriteFields {
    Platform::Core::Uuid sourceAssetID;
    Platform::Core::Uuid trackID;
    CoreMediaPlus::Rational atTime;
    CoreMediaPlus::Rational sourceIn;
    CoreMediaPlus::Rational sourceOut;
    static constexpr auto describe() {
        // Each pointer must name this struct's own members; when copying a describe() from a
        // similar edit, change both the keys and the qualifiers.
        return std::tuple{
            field("sourceAssetID", &RippleOverwriteFields::sourceAssetID),
            field("trackID", &RippleOverwriteFields::trackID), field("atTime", &RippleOverwriteFields::atTime),
            field("sourceIn", &RippleOverwriteFields::sourceIn), field("sourceOut", &RippleOverwriteFields::sourceOut)};
    }
};

using RippleOverwriteCommand =
    Record<RippleOverwriteFields, "editing.rippleOverwrite", "Ripple Overwrite", Mutating::yes>;

struct FitToFillFields {
    Platform::Core::Uuid sourceAssetID;
    Platform::Core::Uuid trackID;
    CoreMediaPlus::Rational atTime;
    CoreMediaPlus::Rational sourceIn;
    CoreMediaPlus::Rational sourceOut;
    // A length in seconds, not a point on the timeline. It is independent of the source range: a
    // range from [0, 1] to [4, 1] with a fill of [2, 1] is a well-formed record, although the two
    // lengths differ.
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

using FitToFillCommand = Record<FitToFillFields, "editing.fitToFill", "Fit to Fill", Mutating::yes>;

struct ReplaceEditFields {
    Platform::Core::Uuid sourceAssetID;
    Platform::Core::Uuid trackID;
    // One point in the source and one on the timeline take the place of a source range, so this
    // record states no length. Both are the same type and are easily swapped.
    CoreMediaPlus::Rational sourcePlayheadTime;
    CoreMediaPlus::Rational timelinePlayheadTime;
    static constexpr auto describe() {
        return std::tuple{field("sourceAssetID", &ReplaceEditFields::sourceAssetID),
                          field("trackID", &ReplaceEditFields::trackID),
                          field("sourcePlayheadTime", &ReplaceEditFields::sourcePlayheadTime),
                          field("timelinePlayheadTime", &ReplaceEditFields::timelinePlayheadTime)};
    }
};

using ReplaceEditCommand = Record<ReplaceEditFields, "editing.replaceEdit", "Replace Edit", Mutating::yes>;

// Ripple delete and trims

struct RippleDeleteFields {
    Platform::Core::Uuid clipID;
    static constexpr auto describe() { return std::tuple{field("clipID", &RippleDeleteFields::clipID)}; }
};

using RippleDeleteCommand = Record<RippleDeleteFields, "editing.rippleDelete", "Ripple Delete", Mutating::yes>;

struct RippleTrimFields {
    Platform::Core::Uuid clipID;
    // Has no default, so a record built in code must set it; in JSON a missing edge is an error,
    // not a silent choice of one side.
    CoreMediaPlus::TrimEdge edge;
    CoreMediaPlus::Rational toTime;
    static constexpr auto describe() {
        return std::tuple{field("clipID", &RippleTrimFields::clipID), field("edge", &RippleTrimFields::edge),
                          field("toTime", &RippleTrimFields::toTime)};
    }
};

using RippleTrimCommand = Record<RippleTrimFields, "editing.rippleTrim", "Ripple Trim", Mutating::yes>;

struct RollTrimFields {
    Platform::Core::Uuid leftClipID;
    Platform::Core::Uuid rightClipID;
    // A single time serves both clips, so the record cannot ask for two different cut positions.
    CoreMediaPlus::Rational toTime;
    static constexpr auto describe() {
        return std::tuple{field("leftClipID", &RollTrimFields::leftClipID),
                          field("rightClipID", &RollTrimFields::rightClipID), field("toTime", &RollTrimFields::toTime)};
    }
};

using RollTrimCommand = Record<RollTrimFields, "editing.rollTrim", "Roll Trim", Mutating::yes>;

struct SlipFields {
    Platform::Core::Uuid clipID;
    // An amount to move by, not a time to move to as in the trims. A Rational can be negative, so
    // [-1, 2] is half a second in the opposite direction to [1, 2].
    CoreMediaPlus::Rational offset;
    static constexpr auto describe() {
        return std::tuple{field("clipID", &SlipFields::clipID), field("offset", &SlipFields::offset)};
    }
};

using SlipCommand = Record<SlipFields, "editing.slip", "Slip", Mutating::yes>;

// The optional neighbours come last and default to none, so code can build the record from the
// clip and the offset alone.
struct SlideFields {
    Platform::Core::Uuid clipID;
    CoreMediaPlus::Rational offset;
    /// The clip before it, whose end follows the move; none when absent.
    std::optional<Platform::Core::Uuid> leftNeighborID = std::nullopt;
    /// The clip after it, whose start follows the move; none when absent.
    std::optional<Platform::Core::Uuid> rightNeighborID = std::nullopt;
    // With both neighbours empty, only "clipID" and "offset" are written; reading that back gives
    // two empty ids again, so the record survives the round trip.
    static constexpr auto describe() {
        return std::tuple{field("clipID", &SlideFields::clipID), field("offset", &SlideFields::offset),
                          field("leftNeighborID", &SlideFields::leftNeighborID),
                          field("rightNeighborID", &SlideFields::rightNeighborID)};
    }
};

using SlideCommand = Record<SlideFields, "editing.slide", "Slide", Mutating::yes>;

/// The placement and trim records that outside input may name (see ReadableCommands.h).
using PlacementAndTrimReadable =
    RecordList<InsertEditCommand, OverwriteEditCommand, AppendAtEndCommand, PlaceOnTopCommand, RippleOverwriteCommand,
               FitToFillCommand, ReplaceEditCommand, RippleDeleteCommand, RippleTrimCommand, RollTrimCommand,
               SlipCommand, SlideCommand>;

}  // namespace OrvantaAPI
