#pragma once
// The sound of a track's transitions. A transition joins two clips that meet on the track and spans the same
// stretch as the picture's, centred on their cut: over it the outgoing clip's sound fades out and the incoming
// clip's fades in along equal-power curves (gains cos and sin of the progress × π/2, so their powers always sum
// to one), each at its clip's volume. The outgoing clip plays on past its end (its tail) and the incoming one
// from before its start (its head): those handles go on the track's handle track, and the clips' own parts on the
// track itself keep their places, so the timeline's length and every cut stay where they are.
//
// A clip's sound may run out before the span's edge (a file whose sound is shorter than its picture, a head before
// the sound starts): the crossfade then covers only what both sides can fill, from the head that exists to the
// tail that exists, so the sound still blends without a step. Transitions whose clips do not meet, that are longer
// than either clip, join a clip with a speed ramp or without sound, or that overlap one taken before them (in the
// order the track lists them, as the picture decides) leave their cut as it is. Internal to the composition builder.

#include <memory>
#include <vector>

#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/MediaTime.h"
#include "Platform/Media/MediaAsset.h"
#include "RenderEngine/CompositionBuildCache.h"
#include "RenderEngine/CompositionBuilder.h"

namespace RenderEngine {

/// A clip of an audio track that the build places with sound: its media (after the resolver) and the length of
/// the media's sound.
struct SoundedClip {
    const CompositionBuilder::ClipBuildData* clip = nullptr;
    std::shared_ptr<const Platform::Media::MediaAsset> media;
    Platform::Core::MediaTime soundDuration;
};

/// Adds the crossfades of `transitions` between `clips` (those of the track heard with sound) to `built`: their
/// handle segments and handle gain, and the fades of the track's own gain (whose clip volumes `built.volume`
/// holds already, as `trackVolume` × each clip's volume). Sets `built.crossfades` when there is one.
void addCrossfades(const std::vector<EffectsEngine::TransitionInstance>& transitions,
                   const std::vector<SoundedClip>& clips, float trackVolume, BuiltAudioTrack& built);

}  // namespace RenderEngine
