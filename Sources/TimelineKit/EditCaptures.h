#pragma once
// The records the editing operations capture before they change anything, so that their undo and redo
// steps can replay the same change with the same ids.
//
// - `TrackIDSet`: the tracks an edit works on (target plus sync-locked tracks), in id order so that the
//   steps an edit builds come out in the same order every time.
// - `ShiftCapture`: one clip a ripple step moves; the step moves it from wherever it is when it runs.
//   It names the clip by id and keeps the object it saw, so a step reaches the clip without a search of
//   the store while the store still holds that object (a clip removed and brought back from a snapshot
//   is another object, found again by id).
// - `TrackRipple`: the ripple of one track: every clip from a time on moves by an offset. Its redo step
//   notes what it moved (a run of the track's order, moved chunk by chunk, or clips one by one when the
//   run could not keep its order) and its undo step moves exactly that back.
// - `SplitTarget`: one clip an insert edit cuts, with the id its right part gets on every run.
// - `OverwriteRemoval`: what an overwrite does to one clip under its range.

#include "TimelineKit/ClipModel.h"

#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <variant>
#include <vector>

// TimelineModel's sequence conversion names the record; the timeline headers only declare it.
namespace ProjectModel {
struct Sequence;
}

namespace TimelineKit {

using TrackIDSet = std::set<Uuid>;

struct ShiftCapture {
    Uuid clipID;
    std::weak_ptr<ClipModel> object;  ///< never keeps a clip alive: an undo step may hold thousands
};

struct TrackRipple {
    Uuid trackID;
    Rational from;    ///< the clips starting at or after it move
    Rational offset;  ///< by this much
    /// What the last run moved: a run of the track's order, now starting with this clip at this start…
    std::optional<std::pair<Rational, Uuid>> movedRun;
    /// …or these clips, one by one.
    std::vector<ShiftCapture> movedClips;
};

struct SplitTarget {
    Uuid clipID;   ///< the clip to cut; after the cut it is the left part
    Uuid splitID;  ///< the right part's id
};

/// One clip under an overwrite's range [R0, R1) and what happens to it. A part of a clip that survives
/// keeps playing the source it played there (see ClipCutting.h).
struct OverwriteRemoval {
    /// The clip lies within the range and goes.
    struct FullRemoval {
        ClipModel::Snapshot snapshot;
        Uuid trackID;
    };
    /// The clip starts inside the range and reaches past it: its head is cut off at R1.
    struct TrimLeading {
        Uuid clipID;
        Rational oldStart, oldSourceIn, oldSourceOut;
        Rational newStart, newSourceIn, newSourceOut;
    };
    /// The clip starts before the range and ends inside it: it now ends at R0.
    struct TrimTrailing {
        Uuid clipID;
        Rational oldSourceOut;
        Rational newSourceOut;
    };
    /// The clip covers the whole range: it ends at R0 and a new right part plays on from R1.
    struct SplitMiddle {
        Uuid clipID;
        ClipModel::Snapshot snapshot;  ///< the clip as it was
        Uuid trackID;
        Rational leftSourceOut;
        ClipModel::Snapshot rightPart;  ///< fresh id, starting at R1
    };

    std::variant<FullRemoval, TrimLeading, TrimTrailing, SplitMiddle> action;
};

}  // namespace TimelineKit
