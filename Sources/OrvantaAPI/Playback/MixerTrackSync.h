#pragma once
// MixerTrackSync: keeps the audio mixer's tracks equal to the timeline's tracks that carry sound — one mixer
// track per audio track and per video track (the sound of its clips), under the track's id — and the
// mixer's gain and pan equal to the track's settings. The mixer keeps no mute or solo state, so a muted
// track (for a video track: its sound muted), or any track but the soloed ones while one is soloed (video
// and audio tracks alike), gets gain 0. Follows the timeline's track lists and each track's own changes.
//
// Main executor only.
#include <memory>
#include <set>
#include <vector>

#include "AudioEngine/AudioMixer.h"
#include "Platform/Core/ScopedConnection.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPI {

class MixerTrackSync {
public:
    MixerTrackSync(std::shared_ptr<TimelineKit::TimelineModel> timeline,
                   std::shared_ptr<AudioEngine::AudioMixer> mixer);
    MixerTrackSync(const MixerTrackSync&) = delete;
    MixerTrackSync& operator=(const MixerTrackSync&) = delete;

    /// The track ids the mixer has now, in id order.
    const std::set<Platform::Core::Uuid>& mixerTrackIDs() const { return mixerTracks_; }

private:
    void syncTracks();
    void applySettings();

    std::shared_ptr<TimelineKit::TimelineModel> timeline_;
    std::shared_ptr<AudioEngine::AudioMixer> mixer_;
    std::set<Platform::Core::Uuid> mixerTracks_;
    Platform::Core::ScopedConnection timelineConnection_;
    std::vector<Platform::Core::ScopedConnection> trackConnections_;
};

}  // namespace OrvantaAPI
