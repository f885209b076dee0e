#pragma once
// MixerPlaybackSink: where the program player's sound goes. Each timeline audio track the player renders
// feeds the player node of that track in the audio mixer, so the track's effect chain, volume, pan, mute
// and solo are applied in one place, the mixer, and the meters tap what is heard. The player runs on the
// clock of the mixer's output.
//
// The mapping from timeline track to the player's composition track comes with each new player item (the
// i-th audio track of the composition is the i-th audio track of the timeline). A track without a mapping,
// or without a player, plays silence.
//
// Main thread only, like the mixer. The mixer must have been started (its output open) and must outlive
// the sink.
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "AudioEngine/AudioMixer.h"
#include "Platform/Media/AudioRenderSource.h"

namespace AudioEngine {

class MixerPlaybackSink final : public Platform::Media::AudioSink {
public:
    explicit MixerPlaybackSink(AudioMixer& mixer);
    ~MixerPlaybackSink() override;
    MixerPlaybackSink(const MixerPlaybackSink&) = delete;
    MixerPlaybackSink& operator=(const MixerPlaybackSink&) = delete;

    std::shared_ptr<const Platform::Media::PlaybackClock> clock() const override { return clock_; }
    /// The player whose tracks the mixer plays from now on (one at a time: the newest replaces the older).
    void addSource(std::shared_ptr<Platform::Media::AudioRenderSource> source) override;
    void removeSource(const Platform::Media::AudioRenderSource& source) override;
    /// Forgets what the mixer's output has rendered and not yet played (the player paused).
    void dropQueued() override { mixer_.dropQueuedOutput(); }

    /// Which composition track each mixer track (a timeline audio track id) plays.
    void setTrackMapping(std::map<Platform::Core::Uuid, Platform::Media::CompositionTrackID> mapping);
    /// Feeds the mixer's player nodes again (after tracks were added to the mixer).
    void refresh();

private:
    void assign();

    AudioMixer& mixer_;
    std::shared_ptr<const Platform::Media::PlaybackClock> clock_;
    std::int64_t latencyNanoseconds_ = 0;
    std::shared_ptr<Platform::Media::AudioRenderSource> player_;
    std::map<Platform::Core::Uuid, Platform::Media::CompositionTrackID> mapping_;
    std::set<Platform::Core::Uuid> fed_;  ///< mixer tracks given a source by the last assignment
};

}  // namespace AudioEngine
