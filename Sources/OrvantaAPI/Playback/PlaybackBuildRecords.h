#pragma once
// The build records of the playback composition, taken from the live timeline: one track record per video
// and audio track in the timeline's order, one clip record per clip (by start time) with the media the
// engine opened for its source asset, its effect stack when that holds an effect, its enabled flag, speed
// and ramp; every track carries its mute flag, audio tracks also solo, volume and pan, video tracks the
// transitions joining two of their clips. The render size and frame duration follow the project settings.
// Main executor only (it reads live models).
//
// Where an audio track's own settings (mute, solo, volume, pan) are applied depends on who plays the
// result: playback hands every track to the audio mixer, which applies them, so its records carry the
// neutral values; an export mixes in the composition, so its records carry the settings.
#include <vector>

#include "OrvantaAPI/Stores/EffectStackStore.h"
#include "OrvantaAPI/Stores/ImportedAssetTables.h"
#include "OrvantaAPI/Stores/TransitionStore.h"
#include "ProjectModel/ProjectSettings.h"
#include "RenderEngine/CompositionBuilder.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPI {

struct PlaybackBuildRecords {
    std::vector<RenderEngine::CompositionBuilder::TrackBuildData> videoTracks;
    std::vector<RenderEngine::CompositionBuilder::TrackBuildData> audioTracks;
    RenderEngine::CompositionBuilder::RenderSize renderSize;
    CoreMediaPlus::Rational frameDuration;

    /// True when some clip record has media; without any, nothing is worth building.
    bool hasMedia() const;
};

/// Where the audio tracks' own settings are applied.
enum class AudioTrackSettings { inComposition, inMixer };

PlaybackBuildRecords makePlaybackBuildRecords(const TimelineKit::TimelineModel& timeline,
                                              const ImportedAssetTables& assets, const EffectStackStore& effectStacks,
                                              const TransitionStore& transitions,
                                              const ProjectModel::ProjectSettings& settings,
                                              AudioTrackSettings audioTrackSettings = AudioTrackSettings::inComposition);

}  // namespace OrvantaAPI
