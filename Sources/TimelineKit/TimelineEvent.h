#pragma once
// TimelineEvent: what a request operation of the timeline changed, published on its TimelineEventBus
// after the change, its undo record and its duration update. A plain value with no equality or coding.
//
// The last five kinds exist for subscribers' sake but no operation sends them; undo and redo through
// the timeline's undo manager send no event at all.

#include "CoreMediaPlus/Enumerations.h"
#include "TimelineKit/CommonTypes.h"

#include <cstdint>
#include <string>
#include <variant>

namespace TimelineKit {

struct TimelineEvent {
    /// A clip was created on the track.
    struct ClipAdded {
        Uuid clipID;
        Uuid trackID;
    };
    /// A clip was taken off the timeline; `trackID` is the track it lay on.
    struct ClipRemoved {
        Uuid clipID;
        Uuid trackID;
    };
    /// A clip now lies on `toTrack`, starting at `at`.
    struct ClipMoved {
        Uuid clipID;
        Uuid toTrack;
        Rational at;
    };
    /// A clip's start, source range, speed or speed ramp changed.
    struct ClipResized {
        Uuid clipID;
    };
    /// A clip was cut at `at`: `clipID` keeps the left part, `newClipID` is the new right part.
    struct ClipSplit {
        Uuid clipID;
        Uuid newClipID;
        Rational at;
    };
    /// A track was inserted; `at` is the index the caller asked for.
    struct TrackAdded {
        Uuid trackID;
        CoreMediaPlus::TrackType type;
        std::int64_t at;
    };
    /// A track was removed together with its clips.
    struct TrackRemoved {
        Uuid trackID;
    };
    struct EffectChanged {
        Uuid clipID;
    };
    struct PlayheadMoved {
        Rational time;
    };
    struct UndoPerformed {
        std::string description;
    };
    struct RedoPerformed {
        std::string description;
    };
    struct SelectionChanged {};

    using Payload = std::variant<ClipAdded, ClipRemoved, ClipMoved, ClipResized, ClipSplit, TrackAdded, TrackRemoved,
                                 EffectChanged, PlayheadMoved, UndoPerformed, RedoPerformed, SelectionChanged>;

    Payload payload;

    /// The payload when the event is of kind `Case`, else null.
    template <class Case>
    const Case* as() const {
        return std::get_if<Case>(&payload);
    }
    /// True for the five clip kinds: added, removed, moved, resized, split.
    bool isClipEvent() const;
    bool isEffectEvent() const { return std::holds_alternative<EffectChanged>(payload); }
};

}  // namespace TimelineKit
