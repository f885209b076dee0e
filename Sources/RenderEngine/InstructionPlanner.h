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

/// A transition the builder could give media to, centred on the cut between its two clips.
struct PlannedTransition {
    EffectsEngine::TransitionType type = EffectsEngine::TransitionType::crossDissolve();
    CoreMediaPlus::Rational start;  ///< cut − duration / 2
    CoreMediaPlus::Rational cut;    ///< end of the outgoing clip = start of the incoming one
    CoreMediaPlus::Rational duration;
    /// The two clips' records, inside the track records the built track keeps.
    const CompositionBuilder::ClipBuildData* outgoing = nullptr;
    const CompositionBuilder::ClipBuildData* incoming = nullptr;
    /// The track holding the outgoing clip's tail after the cut and the incoming clip's head before it.
    Platform::Media::CompositionTrackID handleTrackID = 0;

    CoreMediaPlus::Rational end() const { return start + duration; }
};

/// A stretch of a track where one clip shows (see ClipVisibility).
struct PlannedPart {
    CoreMediaPlus::Rational start;
    CoreMediaPlus::Rational end;
    /// Inside the track records the built track keeps.
    const CompositionBuilder::ClipBuildData* clip = nullptr;
    /// The clip's media is offline (missing, unreadable or without video).
    bool offline = false;
};

/// One video track as placed in the composition: where its enabled clips show once overlaps are resolved, its
/// transitions and their boundaries, in time order. Planning the spans around an edit then finds the window to
/// plan again, and what covers each span, by binary search instead of a walk over every clip of every track. In
/// shared chunks, so that a build after an edit shares what it did not change with the build before.
struct PlannedVideoTrack {
    Platform::Media::CompositionTrackID trackID = 0;
    /// By start. Parts never overlap (a later clip covers an earlier one), so their ends rise with their starts.
    Platform::Core::ChunkedVector<PlannedPart> parts;
    /// In time order; they never overlap.
    Platform::Core::ChunkedVector<PlannedTransition> transitions;
    /// Every valid start and end of a part or a transition, sorted, each once; made by `indexPlannedTrack`.
    Platform::Core::ChunkedVector<CoreMediaPlus::Rational> boundaries;
};

/// Makes `track.boundaries` from its parts and transitions.
void indexPlannedTrack(PlannedVideoTrack& track);
/// The boundaries of `track` from `from` up to `to` (inclusive), from its parts and transitions, sorted, each once.
std::vector<CoreMediaPlus::Rational> boundariesWithin(const PlannedVideoTrack& track,
                                                      const CoreMediaPlus::Rational& from,
                                                      const CoreMediaPlus::Rational& to);

using PlannedInstructions =
    Platform::Core::ChunkedVector<std::shared_ptr<const Platform::Media::VideoCompositionInstruction>>;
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
