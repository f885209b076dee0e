#pragma once
// The build records of the playback composition, taken from the live timeline: one track record per video
// and audio track in the timeline's order, one clip record per clip (by start time) with the media the
// engine opened for its source asset, its effect stack when that holds an effect, its enabled flag, speed
// and ramp; every track carries its mute flag and the transitions joining two of its clips (the picture's
// blend, the sound's crossfade), audio tracks also solo, volume and pan. The render size and frame duration
// follow the project settings.
//
// Sound: the audio track records are the timeline's audio tracks, then one per video track for the sound its
// clips carry (a movie placed on a video track is heard), under the video track's id, with that track's
// sound settings (its own mute of the sound, solo, volume and pan). While the video track's picture shows, a clip
// whose media was imported with a picture and without sound has no sound record: its picture keeps the composition
// as long as the edit, the gap it leaves in the sound is as silent, and no crossfade joins it.
//
// A compound clip shows its nested timeline at the placeholder's place and source range: each nested video
// track becomes a layer of its own (the bottom one on the placeholder's track, the others right above it),
// the sound of all its nested tracks joins the placeholder's track. A multicam clip shows the angle in
// effect at each time, cut at every switch, under the placeholder's id and effects. A clip whose media is not known
// keeps no media and carries the name of what it stands for, so it renders as offline. Main executor only (it reads
// live models).
//
// Where an audio track's own settings (mute, solo, volume, pan) are applied depends on who plays the
// result: playback hands every track to the audio mixer, which applies them, so its records carry the
// neutral values; an export mixes in the composition, so its records carry the settings.
#include <unordered_map>
#include <vector>

#include "OrvantaAPI/Stores/ColorGradingStore.h"
#include "OrvantaAPI/Stores/EffectStackStore.h"
#include "OrvantaAPI/Stores/ImportedAssetTables.h"
#include "OrvantaAPI/Stores/TransitionStore.h"
#include "ProjectModel/ProjectSettings.h"
#include "RenderEngine/CompositionBuilder.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPI {

struct PlaybackBuildRecords {
    /// Shared, never changed once made: a later build may be handed the very same track again.
    std::vector<RenderEngine::CompositionBuilder::SharedTrackBuildData> videoTracks;
    std::vector<RenderEngine::CompositionBuilder::SharedTrackBuildData> audioTracks;
    RenderEngine::CompositionBuilder::RenderSize renderSize;
    CoreMediaPlus::Rational frameDuration;

    /// True when some clip record has media; without any, nothing is worth building.
    bool hasMedia() const;
};

/// Where the audio tracks' own settings are applied.
enum class AudioTrackSettings { inComposition, inMixer };

/// What the records are made from besides the timeline.
struct PlaybackRecordSources {
    const ImportedAssetTables& assets;
    const EffectStackStore& effectStacks;
    const TransitionStore& transitions;
    AudioTrackSettings audioTrackSettings = AudioTrackSettings::inComposition;
    const ColorGradingStore* grades = nullptr;
};

/// The store's transitions by the track of their clip A (a timeline without compound or multicam clips), found
/// once for the records of several tracks: one lookup per transition in the timeline instead of one per clip
/// of every track in the store.
using TransitionsByTrack = std::unordered_map<Platform::Core::Uuid, std::vector<EffectsEngine::TransitionInstance>>;
TransitionsByTrack transitionsByTrack(const TimelineKit::TimelineModel& timeline, const TransitionStore& transitions);

/// The records of one video track of a timeline without compound or multicam clips: one layer. With `grouped`,
/// its transitions are taken from there.
RenderEngine::CompositionBuilder::SharedTrackBuildData makeVideoTrackRecords(
    const TimelineKit::TimelineModel& timeline, const TimelineKit::VideoTrackModel& track,
    const PlaybackRecordSources& from, const TransitionsByTrack* grouped = nullptr);
/// The records of one audio track of a timeline without compound or multicam clips.
RenderEngine::CompositionBuilder::SharedTrackBuildData makeAudioTrackRecords(const TimelineKit::TimelineModel& timeline,
                                                                             const TimelineKit::AudioTrackModel& track,
                                                                             const PlaybackRecordSources& from);
/// The sound records of one video track of a timeline without compound or multicam clips.
RenderEngine::CompositionBuilder::SharedTrackBuildData makeVideoSoundRecords(const TimelineKit::TimelineModel& timeline,
                                                                             const TimelineKit::VideoTrackModel& track,
                                                                             const PlaybackRecordSources& from);

/// What a track's records are: the picture of a video track's clips (with its transitions), or sound (an audio
/// track's clips, or the sound of a video track's clips); `shownPictureSound` is the sound of a video track whose
/// picture shows (not muted), which leaves out the clips whose media has no sound.
enum class TrackRecordKind { picture, sound, shownPictureSound };

/// Where each clip's record starts in a track's records, by clip id: a changed clip's kept record is then found
/// by a search of the records instead of a walk over them.
using ClipRecordStarts = std::unordered_map<Platform::Core::Uuid, CoreMediaPlus::Rational>;

/// `kept` (the records of one track of a timeline without compound or multicam clips, made by the functions
/// above) with the records of the clips `changed` made anew: a changed clip that left the track leaves them, one
/// on the track now goes in at its place by (start, id), and the transitions joining a changed clip are looked
/// up again. Equal to records made from nothing as long as every other clip, every transition between other clips,
/// the media and the track's own settings are as they were when `kept` was made. Makes no lookup for the other
/// clips, and shares the chunks of `kept` that hold none of the changed clips (see ClipRecords). With `starts`
/// (the starts of `kept`'s records, or empty to have them found once), the changed clips' kept records are found
/// through it, and it is brought up to date with the result.
RenderEngine::CompositionBuilder::SharedTrackBuildData patchTrackRecords(
    const TimelineKit::TimelineModel& timeline, const RenderEngine::CompositionBuilder::TrackBuildData& kept,
    const std::vector<Platform::Core::Uuid>& changed, const PlaybackRecordSources& from, TrackRecordKind kind,
    ClipRecordStarts* starts = nullptr);

PlaybackBuildRecords makePlaybackBuildRecords(const TimelineKit::TimelineModel& timeline,
                                              const ImportedAssetTables& assets, const EffectStackStore& effectStacks,
                                              const TransitionStore& transitions,
                                              const ProjectModel::ProjectSettings& settings,
                                              AudioTrackSettings audioTrackSettings = AudioTrackSettings::inComposition,
                                              const ColorGradingStore* grades = nullptr);

}  // namespace OrvantaAPI
