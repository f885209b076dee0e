#pragma once
// AudioAPI: the mixer page's road to the engine's audio mixer — track volume and pan, the engine's start
// and stop, mixer tracks, effect chains and their graph rebuilds, and the level meter.
//
// Volume and pan of a timeline track (an audio track, or a video track for the sound of its clips) are the
// track's own settings: they are written to the track model, from which the engine's mixer sync applies
// them (so a muted track stays silent and the setting survives the sync's next pass). An id that names no
// timeline track goes to the mixer directly.
//
// The meter: the mixer measures on its render thread; the facade keeps the loudest peaks there and hands
// them to every subscribed handler on the main executor, at most one delivery per turn of it (the loudest
// peaks measured since the last delivery, so a short sound is never missed). Any number of views may subscribe at once:
// the mixer's one tap stays installed from the first subscription to the removal of the last. After a subscription's
// removal, or the facade's end, no delivery reaches its handler.
//
// Track meters work the same way: each mixer track is tapped after its fader (its effect chain, volume and
// pan: what it adds to the mix), and a subscribed handler is given every track's newest peaks by track id.
// The mixer's track taps stay installed from the first such subscription to the removal of the last.
//
// Main executor only, like the mixer.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "AudioEngine/AudioEffectChain.h"
#include "AudioEngine/AudioMixer.h"
#include "OrvantaAPI/Facades/TrackMeterRelay.h"
#include "Platform/Audio/PlayerNode.h"
#include "Platform/Core/Uuid.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPI {

class AudioAPI {
public:
    /// Linear peaks of the left and right channels of one measured block of the main mix.
    using MeteringHandler = std::function<void(float leftPeak, float rightPeak)>;
    using MeteringSubscription = std::uint64_t;
    /// Linear peaks of one track's sound after its fader, by track id.
    using TrackMeteringHandler =
        std::function<void(const Platform::Core::Uuid& trackID, float leftPeak, float rightPeak)>;

    AudioAPI(AudioEngine::AudioMixer& mixer, TimelineKit::TimelineModel& timeline);
    ~AudioAPI();
    AudioAPI(const AudioAPI&) = delete;
    AudioAPI& operator=(const AudioAPI&) = delete;

    AudioEngine::AudioMixer& mixer() const { return mixer_; }

    void setVolume(float linearGain, const Platform::Core::Uuid& trackID);
    void setPan(float pan, const Platform::Core::Uuid& trackID);

    /// Throws what the audio output throws.
    void startEngine() { mixer_.start(); }
    void stopEngine() { mixer_.stop(); }
    bool isEngineRunning() const { return mixer_.isRunning(); }

    std::shared_ptr<Platform::Audio::PlayerNode> addTrack(const Platform::Core::Uuid& id) {
        return mixer_.addTrack(id);
    }
    void removeTrack(const Platform::Core::Uuid& id) { mixer_.removeTrack(id); }
    void setEffectChain(std::shared_ptr<AudioEngine::AudioEffectChain> chain, const Platform::Core::Uuid& id) {
        mixer_.setEffectChain(std::move(chain), id);
    }
    /// The chain the mixer plays for the track; nothing until one was set.
    std::shared_ptr<AudioEngine::AudioEffectChain> effectChain(const Platform::Core::Uuid& id) const {
        return mixer_.effectChain(id);
    }
    void rebuildEffectGraph(const Platform::Core::Uuid& id) { mixer_.rebuildEffectGraph(id); }
    void rebuildAllEffectGraphs() { mixer_.rebuildAllEffectGraphs(); }

    /// Subscribes `handler` to the meter, delivered on the main executor; returns the subscription. The
    /// first subscription installs the mixer's tap with blocks of `bufferSize` frames, which later ones share.
    MeteringSubscription installMeteringTap(std::uint32_t bufferSize, MeteringHandler handler);
    /// Ends one subscription (an unknown one: nothing); the last to end removes the mixer's tap.
    void removeMeteringTap(MeteringSubscription subscription);
    /// Ends every subscription and removes the tap.
    void removeMeteringTap();
    std::size_t meteringSubscriberCount() const;

    /// Subscribes `handler` to every track's meter, delivered on the main executor; the first subscription
    /// taps the mixer's tracks with blocks of `bufferSize` frames, which later ones share.
    MeteringSubscription installTrackMeteringTaps(std::uint32_t bufferSize, TrackMeteringHandler handler);
    /// Ends one subscription (an unknown one: nothing); the last to end removes the mixer's track taps.
    void removeTrackMeteringTaps(MeteringSubscription subscription);
    std::size_t trackMeteringSubscriberCount() const;

private:
    struct MeterRelay;
    void removeTrackMeteringTaps();

    AudioEngine::AudioMixer& mixer_;
    TimelineKit::TimelineModel& timeline_;
    std::shared_ptr<MeterRelay> meterRelay_;
    std::shared_ptr<TrackMeterRelay> trackMeterRelay_;
    MeteringSubscription lastSubscription_ = 0;
};

}  // namespace OrvantaAPI
