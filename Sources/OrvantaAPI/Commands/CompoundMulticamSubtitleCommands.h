#pragma once
// The compound-clip, multicam and subtitle commands. All of them change the timeline.
//
// Compound and multicam edits are undone through the timeline's own history. The two subtitle add
// commands return the removal of what they added as their inverse; each carries an optional id
// (`trackID` of the new track, `cueID` of the new cue) under which the addition is made, so that a
// redo brings the track or cue back under the id it had, and the inverse still names it.
//
// A cue's look travels as flat fields. `position` and `alignment` (and the update's `positionValue` and
// `alignmentValue`) are plain strings: a text that names no placement or alignment is not a decoding
// error; the handlers fall back as they document. Their handlers and wiring rows are in
// CompoundMulticamSubtitleCommands.cpp.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CoreMediaPlus/Rational.h"
#include "OrvantaAPI/Commands/RecordFields.h"
#include "ProjectModel/SubtitleCueData.h"
#include "OrvantaAPI/Commands/RecordList.h"
#include "Platform/Core/Uuid.h"

namespace OrvantaAPI {

// Compound clips

struct CreateCompoundClipFields {
    /// The clips to nest; in JSON an array in no particular order, a repeated id counting once.
    std::set<Platform::Core::Uuid> clipIDs;
    static constexpr auto describe() { return std::tuple{field("clipIDs", &CreateCompoundClipFields::clipIDs)}; }
};

using CreateCompoundClipCommand =
    Record<CreateCompoundClipFields, "timeline.createCompoundClip", "Create Compound Clip", Mutating::yes>;

struct FlattenCompoundClipFields {
    /// The compound's own id (its key in the timeline's compound table), not the id of the clip that
    /// stands for it.
    Platform::Core::Uuid compoundClipID;
    static constexpr auto describe() {
        return std::tuple{field("compoundClipID", &FlattenCompoundClipFields::compoundClipID)};
    }
};

using FlattenCompoundClipCommand =
    Record<FlattenCompoundClipFields, "timeline.flattenCompoundClip", "Flatten Compound Clip", Mutating::yes>;

// Multicam clips

/// Entry i of each of the five angle arrays describes angle i; the number of angles is that of `angleIDs`.
struct CreateMulticamClipFields {
    std::vector<Platform::Core::Uuid> angleIDs;
    std::vector<std::string> angleNames;
    std::vector<Platform::Core::Uuid> angleSourceAssetIDs;
    std::vector<CoreMediaPlus::Rational> angleSourceIns;
    std::vector<CoreMediaPlus::Rational> angleSourceOuts;
    /// The track that receives the multicam clip.
    Platform::Core::Uuid trackID;
    /// Where the multicam clip starts on the timeline, in seconds.
    CoreMediaPlus::Rational position;
    /// Its length on the timeline, in seconds.
    CoreMediaPlus::Rational duration;
    static constexpr auto describe() {
        using F = CreateMulticamClipFields;
        return std::tuple{field("angleIDs", &F::angleIDs),
                          field("angleNames", &F::angleNames),
                          field("angleSourceAssetIDs", &F::angleSourceAssetIDs),
                          field("angleSourceIns", &F::angleSourceIns),
                          field("angleSourceOuts", &F::angleSourceOuts),
                          field("trackID", &F::trackID),
                          field("position", &F::position),
                          field("duration", &F::duration)};
    }
};

using CreateMulticamClipCommand =
    Record<CreateMulticamClipFields, "timeline.createMulticamClip", "Create Multicam Clip", Mutating::yes>;

struct SwitchAngleFields {
    /// The clip that stands for the multicam clip on the timeline.
    Platform::Core::Uuid clipID;
    /// The angle to show, counted from 0.
    std::int64_t angleIndex;
    /// From when on the angle is shown; absent: the angle shown before the first switch changes.
    std::optional<CoreMediaPlus::Rational> atTime;
    static constexpr auto describe() {
        return std::tuple{field("clipID", &SwitchAngleFields::clipID),
                          field("angleIndex", &SwitchAngleFields::angleIndex),
                          field("atTime", &SwitchAngleFields::atTime)};
    }
};

using SwitchAngleCommand = Record<SwitchAngleFields, "timeline.switchAngle", "Switch Angle", Mutating::yes>;

// Subtitle tracks

struct AddSubtitleTrackFields {
    std::string name;
    /// The id the new track gets; absent: a new one.
    std::optional<Platform::Core::Uuid> trackID;
    static constexpr auto describe() {
        return std::tuple{field("name", &AddSubtitleTrackFields::name),
                          field("trackID", &AddSubtitleTrackFields::trackID)};
    }
};

using AddSubtitleTrackCommand =
    Record<AddSubtitleTrackFields, "subtitle.addTrack", "Add Subtitle Track", Mutating::yes>;

struct RemoveSubtitleTrackFields {
    Platform::Core::Uuid trackID;
    static constexpr auto describe() { return std::tuple{field("trackID", &RemoveSubtitleTrackFields::trackID)}; }
};

using RemoveSubtitleTrackCommand =
    Record<RemoveSubtitleTrackFields, "subtitle.removeTrack", "Remove Subtitle Track", Mutating::yes>;

// Subtitle cues

struct AddSubtitleCueFields {
    Platform::Core::Uuid trackID;
    /// Lines separated by "\n".
    std::string text;
    CoreMediaPlus::Rational startTime;
    CoreMediaPlus::Rational endTime;
    std::string fontName;
    double fontSize;
    double textColorR;
    double textColorG;
    double textColorB;
    double textColorA;
    /// The cue gets a background only when all four components are present.
    std::optional<double> bgColorR;
    std::optional<double> bgColorG;
    std::optional<double> bgColorB;
    std::optional<double> bgColorA;
    /// "top", "center" or "bottom"; any other text places the cue at the bottom.
    std::string position;
    /// "left", "center" or "right"; any other text centres the cue.
    std::string alignment;
    bool isBold;
    bool isItalic;
    /// The id the new cue gets; absent: a new one.
    std::optional<Platform::Core::Uuid> cueID;
    static constexpr auto describe() {
        using F = AddSubtitleCueFields;
        return std::tuple{field("trackID", &F::trackID),
                          field("text", &F::text),
                          field("startTime", &F::startTime),
                          field("endTime", &F::endTime),
                          field("fontName", &F::fontName),
                          field("fontSize", &F::fontSize),
                          field("textColorR", &F::textColorR),
                          field("textColorG", &F::textColorG),
                          field("textColorB", &F::textColorB),
                          field("textColorA", &F::textColorA),
                          field("bgColorR", &F::bgColorR),
                          field("bgColorG", &F::bgColorG),
                          field("bgColorB", &F::bgColorB),
                          field("bgColorA", &F::bgColorA),
                          field("position", &F::position),
                          field("alignment", &F::alignment),
                          field("isBold", &F::isBold),
                          field("isItalic", &F::isItalic),
                          field("cueID", &F::cueID)};
    }
};

using AddSubtitleCueCommand = Record<AddSubtitleCueFields, "subtitle.addCue", "Add Subtitle", Mutating::yes>;

struct RemoveSubtitleCueFields {
    Platform::Core::Uuid trackID;
    Platform::Core::Uuid cueID;
    static constexpr auto describe() {
        return std::tuple{field("trackID", &RemoveSubtitleCueFields::trackID),
                          field("cueID", &RemoveSubtitleCueFields::cueID)};
    }
};

using RemoveSubtitleCueCommand =
    Record<RemoveSubtitleCueFields, "subtitle.removeCue", "Remove Subtitle", Mutating::yes>;

/// Every field but the two ids is optional: an absent one leaves that part of the cue as it is.
struct UpdateSubtitleCueFields {
    Platform::Core::Uuid trackID;
    Platform::Core::Uuid cueID;
    std::optional<std::string> text;
    std::optional<CoreMediaPlus::Rational> startTime;
    std::optional<CoreMediaPlus::Rational> endTime;
    std::optional<std::string> fontName;
    std::optional<double> fontSize;
    /// Each text colour component replaces its own component.
    std::optional<double> textColorR;
    std::optional<double> textColorG;
    std::optional<double> textColorB;
    std::optional<double> textColorA;
    /// A new background, used only when all four components are present.
    std::optional<double> bgColorR;
    std::optional<double> bgColorG;
    std::optional<double> bgColorB;
    std::optional<double> bgColorA;
    /// A placement or alignment text that names none leaves the cue's as it is.
    std::optional<std::string> positionValue;
    std::optional<std::string> alignmentValue;
    std::optional<bool> isBold;
    std::optional<bool> isItalic;
    static constexpr auto describe() {
        using F = UpdateSubtitleCueFields;
        return std::tuple{field("trackID", &F::trackID),
                          field("cueID", &F::cueID),
                          field("text", &F::text),
                          field("startTime", &F::startTime),
                          field("endTime", &F::endTime),
                          field("fontName", &F::fontName),
                          field("fontSize", &F::fontSize),
                          field("textColorR", &F::textColorR),
                          field("textColorG", &F::textColorG),
                          field("textColorB", &F::textColorB),
                          field("textColorA", &F::textColorA),
                          field("bgColorR", &F::bgColorR),
                          field("bgColorG", &F::bgColorG),
                          field("bgColorB", &F::bgColorB),
                          field("bgColorA", &F::bgColorA),
                          field("positionValue", &F::positionValue),
                          field("alignmentValue", &F::alignmentValue),
                          field("isBold", &F::isBold),
                          field("isItalic", &F::isItalic)};
    }
};

using UpdateSubtitleCueCommand =
    Record<UpdateSubtitleCueFields, "subtitle.updateCue", "Update Subtitle", Mutating::yes>;

/// The cues of a SubRip file, which the subtitle facade dispatches once it has read and decoded the file: the cues
/// travel in the command, so the command carries what was imported and the file is read off the main executor.
struct ImportSubtitlesFields {
    /// The subtitle track the cues go on.
    Platform::Core::Uuid trackID;
    /// Present: the track is made under this name (its id must be new); absent: it must exist.
    std::optional<std::string> newTrackName;
    std::vector<ProjectModel::SubtitleCueData> cues;
    static constexpr auto describe() {
        return std::tuple{field("trackID", &ImportSubtitlesFields::trackID),
                          field("newTrackName", &ImportSubtitlesFields::newTrackName),
                          field("cues", &ImportSubtitlesFields::cues)};
    }
};

/// The new track and every cue are one step of the history; a cue the track refuses takes the whole import back.
/// Only the subtitle facade makes it: it is not in the readable list below.
using ImportSubtitlesCommand = Record<ImportSubtitlesFields, "subtitle.importCues", "Import Subtitles", Mutating::yes>;

/// The compound, multicam and subtitle records that outside input may name (see ReadableCommands.h).
using CompoundMulticamSubtitleReadable =
    RecordList<CreateCompoundClipCommand, FlattenCompoundClipCommand, CreateMulticamClipCommand, SwitchAngleCommand,
               AddSubtitleTrackCommand, RemoveSubtitleTrackCommand, AddSubtitleCueCommand, RemoveSubtitleCueCommand,
               UpdateSubtitleCueCommand>;

}  // namespace OrvantaAPI
