#pragma once
// What flattening a compound clip will do, worked out before anything changes so that the request can
// refuse with a reason or record steps that replay the very same change (same clip and track ids).
//
// The placeholder shows the nested timeline's stretch [sourceIn, sourceOut) from its start. Every nested
// track's clips that overlap that stretch come back cut to it (ClipCutting.h), each with a new id and all
// its other fields; a disabled placeholder brings its clips back disabled. The first nested video track
// lands on the placeholder's track; every other nested track that brings clips lands on the first track
// of its kind, in display order, that is neither the placeholder's track nor taken already and has no
// clip across the placeholder's span; when there is none, a new track of that kind is appended for it.
//
// A compound or multicam that a brought clip stands for comes with it: a model from the nested
// timeline's tables joins the flattening timeline's tables, and a compound whose `parentClipID` named the
// nested clip names the new clip instead.
//
// Refused (with the reason) when the placeholder plays at a changed speed or through a ramp (its clips
// could not take that over), when the nested timeline holds markers or subtitle cues (they have no place
// in the flattened timeline), or when a time of the result does not fit `Rational`.

#include "CoreMediaPlus/Enumerations.h"
#include "TimelineKit/TimelineModel.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace TimelineKit {

struct CompoundFlattenPlan {
    struct NewTrack {
        Uuid id;
        std::string name;
        CoreMediaPlus::TrackType type;
    };
    /// A compound the brought clips stand for, and what becomes of it here.
    struct CarriedCompound {
        std::shared_ptr<CompoundClipModel> compound;
        bool joinsTable;  ///< it comes from the nested timeline's table
        std::optional<Uuid> formerParentClipID;
        std::optional<Uuid> parentClipID;  ///< after the flatten
    };

    std::shared_ptr<CompoundClipModel> compound;
    ClipModel::Snapshot placeholder;
    Uuid placeholderTrackID;
    /// Appended, in this order, to their kind's track list.
    std::vector<NewTrack> newTracks;
    /// The clips brought back, by nested track then start.
    std::vector<std::shared_ptr<ClipModel>> clips;
    std::vector<CarriedCompound> carriedCompounds;
    /// Multicams of the nested timeline's table that join this one's.
    std::vector<std::shared_ptr<MulticamClipModel>> carriedMulticams;
};

/// The plan for flattening the compound with that id in `timeline`, or the reason it is refused.
std::variant<CompoundFlattenPlan, std::string> planCompoundFlatten(const TimelineModel& timeline,
                                                                   const Uuid& compoundClipID);

}  // namespace TimelineKit
