#pragma once
// InstructionPlanner: the compositor instructions of a composition's video, one per span between
// consecutive boundaries (clip starts and ends, transition starts and ends) that some clip covers.
// Layers go in track order (the first track is the bottom), then clip order within a track. Inside a
// transition the track contributes two layers, the outgoing clip's then the incoming clip's, one of
// them read from the track's handle track, joined by a TransitionInfo.

#include <memory>
#include <vector>

#include "CoreMediaPlus/Rational.h"
#include "EffectsEngine/TransitionType.h"
#include "Platform/Media/VideoCompositor.h"
#include "RenderEngine/ClipVisibility.h"
#include "RenderEngine/CompositionBuilder.h"

namespace RenderEngine {

/// A transition the builder could give media to, centred on the cut between clips `outgoing` and
/// `incoming` (indices into the track's clips).
struct PlannedTransition {
    EffectsEngine::TransitionType type = EffectsEngine::TransitionType::crossDissolve();
    CoreMediaPlus::Rational start;  ///< cut − duration / 2
    CoreMediaPlus::Rational cut;    ///< end of the outgoing clip = start of the incoming one
    CoreMediaPlus::Rational duration;
    std::size_t outgoing = 0;
    std::size_t incoming = 0;
    /// The track holding the outgoing clip's tail after the cut and the incoming clip's head before it.
    Platform::Media::CompositionTrackID handleTrackID = 0;

    CoreMediaPlus::Rational end() const { return start + duration; }
};

/// A planned track's shown parts and boundaries in time order, made once when the track is built and kept
/// with it: planning the spans around an edit then finds the window to plan again, and what covers each span,
/// by binary search instead of a walk over every clip of every track.
struct PlannedTrackIndex {
    struct Part {
        CoreMediaPlus::Rational start;
        CoreMediaPlus::Rational end;
        std::size_t clip = 0;  ///< into the track's clips
    };
    /// By start.
    std::vector<Part> parts;
    /// For each of `parts`, the latest end up to it, so the first part that may reach past a time is found by
    /// binary search even where parts of different clips overlap.
    std::vector<CoreMediaPlus::Rational> reach;
    /// Every valid start and end of a part or a transition, sorted, each once.
    std::vector<CoreMediaPlus::Rational> boundaries;
};

/// One video track as placed in the composition; `clips` holds its enabled clips only, `shown` for each
/// of them (same order) where it shows once overlaps are resolved (see ClipVisibility).
struct PlannedVideoTrack {
    Platform::Media::CompositionTrackID trackID = 0;
    /// The shown clips' records, inside the track records the built track keeps.
    std::vector<const CompositionBuilder::ClipBuildData*> clips;
    std::vector<std::vector<TimelineSpan>> shown;
    /// For each of `clips`: true when its media is offline (missing, unreadable or without video).
    std::vector<bool> offline;
    /// In time order; they never overlap.
    std::vector<PlannedTransition> transitions;
    /// Of the above, made by `indexPlannedTrack` once they are set.
    PlannedTrackIndex index;
};

/// Makes `track.index` from its shown parts and transitions.
void indexPlannedTrack(PlannedVideoTrack& track);

using PlannedInstructions = std::vector<std::shared_ptr<const Platform::Media::VideoCompositionInstruction>>;
/// The tracks of one build, bottom first.
using PlannedTracks = std::vector<const PlannedVideoTrack*>;

PlannedInstructions planInstructions(const PlannedTracks& tracks);

/// The same as `planInstructions(tracks)` when `previous` was planned from tracks that differ from `tracks`
/// only inside [changedFrom, changedTo] (the same composition track ids, every shown part, clip and
/// transition outside that range alike): the instructions of `previous` wholly clear of the range are kept,
/// the spans around it planned again.
PlannedInstructions replanInstructions(const PlannedTracks& tracks, const PlannedInstructions& previous,
                                       const CoreMediaPlus::Rational& changedFrom,
                                       const CoreMediaPlus::Rational& changedTo);

}  // namespace RenderEngine
