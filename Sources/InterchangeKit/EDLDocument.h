#pragma once
// The records an EDL is read into: the document with its title, frame-code mode and rate, the events
// in file order with the comments that follow them, and what the reader noticed without refusing the
// file (diagnostics, such as an event whose source and record lengths differ).
//
// `toSequence` makes a persisted sequence of the events: one track "V1" for the picture, one audio
// track per channel ("A1", "A2" …, by channel), each clip at its record in and exactly as long as its
// record range, playing its source as EventRetiming.h says (the speed of its motion line, else the ratio
// of source to record range), clips that overlap spread over further tracks, its asset id derived from
// the reel — and from the source file when a comment names one, and for the auxiliary reel "AX" from
// the clip name — so equal sources share one id and different sources never do. Black ("BL", the
// reel of black or silence) is no media: its events leave gaps. `binItems` lists one media item per
// asset.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/Uuid.h"
#include "ProjectModel/BinItemData.h"
#include "ProjectModel/Project.h"
#include "ProjectModel/Sequence.h"

namespace InterchangeKit {

/// What the channel field of an event selects.
struct EDLTrackType {
    enum class Kind { video, audio, videoAndAudio };
    Kind kind = Kind::video;
    std::int64_t channel = 0;  ///< audio only

    static EDLTrackType video() { return {}; }
    static EDLTrackType audio(std::int64_t channel) { return {Kind::audio, channel}; }
    static EDLTrackType videoAndAudio() { return {Kind::videoAndAudio, 0}; }
    friend bool operator==(const EDLTrackType&, const EDLTrackType&) = default;
};

/// What the edit field of an event selects.
struct EDLTransitionType {
    enum class Kind { cut, dissolve, wipe };
    Kind kind = Kind::cut;
    std::int64_t code = 0;  ///< wipe only

    static EDLTransitionType cut() { return {}; }
    static EDLTransitionType dissolve() { return {Kind::dissolve, 0}; }
    static EDLTransitionType wipe(std::int64_t code) { return {Kind::wipe, code}; }
    friend bool operator==(const EDLTransitionType&, const EDLTransitionType&) = default;
};

struct EDLEditEvent {
    std::int64_t eventNumber = 0;  ///< as written; any order, duplicates allowed
    std::string reelName;
    EDLTrackType trackType;
    EDLTransitionType transitionType;
    std::int64_t transitionDuration = 0;                               ///< frames; 0 for cuts
    CoreMediaPlus::Rational sourceIn, sourceOut, recordIn, recordOut;  ///< seconds
    std::optional<std::string> clipName;                               ///< from "FROM CLIP NAME:"
    std::vector<std::string> comments;      ///< every comment after the event, without "*", trimmed
    std::optional<std::string> sourceFile;  ///< from "SOURCE FILE:", "FROM FILE:" or Avid's "FROM CLIP:"
    std::optional<double> motionSpeed;      ///< frames per second of an "M2" line for this event
    int motionSpeedDecimals = 0;            ///< how many of its digits stand after the point, as written
    std::size_t lineNumber = 0;             ///< 1-based line of the event in the file
};

struct EDLDiagnostic {
    std::size_t line = 0;
    std::string message;
    friend bool operator==(const EDLDiagnostic&, const EDLDiagnostic&) = default;
};

struct EDLDocument {
    std::string title;
    bool dropFrame = false;                    ///< the last FCM line declares drop-frame timecode
    bool hasFrameCodeMode = false;             ///< an FCM line was read
    CoreMediaPlus::Rational frameRate{24, 1};  ///< the rate the timecodes were read at
    std::vector<EDLEditEvent> events;
    std::vector<EDLDiagnostic> diagnostics;

    ProjectModel::Sequence toSequence() const;
    /// A project of `toSequence` and `binItems` at 1920 × 1080 and the list's rate.
    ProjectModel::Project toProject() const;
    /// The diagnostics as lines for a reader: "line 12: …", or the message alone for the whole list.
    std::vector<std::string> diagnosticLines() const;
    /// One item per asset the events name, in order of first use: name the clip name (else the reel),
    /// path the source file when it names a local one (see importedBinItem: a relative one is looked for
    /// beside the list).
    std::vector<ProjectModel::BinItemData> binItems() const;
    /// The asset id `toSequence` gives an event's clip.
    static Platform::Core::Uuid assetID(const EDLEditEvent& event);
    /// True for an event of black ("BL"), which places no clip.
    static bool isBlack(const EDLEditEvent& event);
    /// The reel of every asset `binItems` lists, by asset id, so a writer can give each its reel back.
    std::vector<std::pair<Platform::Core::Uuid, std::string>> reels() const;
};

}  // namespace InterchangeKit
