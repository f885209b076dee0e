#pragma once
// AudioMixer: the editor's audio playback graph. Each mixer track (the id of the timeline audio track it
// stands for) has one player node that feeds the graph's main mixer, directly or through the effect units
// of the track's AudioEffectChain; the mixer sets each track's volume (linear gain) and pan (−1 left … +1
// right) on its player node, unclamped, rebuilds a track's effect wiring on request, starts and stops
// playback on the audio output, taps the main mixer for level metering, and can tap every track's sound
// after its fader (its effect chain, volume and pan) for the track's own meter. It keeps no mute or solo
// state.
//
// Playback: `start` adds the graph to the audio output and starts it — the default device, or the null
// sink, which keeps real-time pace, when there is none (headless runs, CI). While stopped, `graph()` can be
// rendered offline (tests, export).
//
// Threads: every operation comes from the main thread. Rewiring is published to the render thread as one
// step, so a rebuild is heard whole or not at all and never blocks rendering. The metering handler runs on
// the render thread (keep it short and free of locks and allocation); hopping to the main thread is the
// caller's business.

#include "AudioEngine/AudioEffectChain.h"
#include "Platform/Audio/AudioGraph.h"
#include "Platform/Audio/AudioOutput.h"
#include "Platform/Audio/PlayerNode.h"
#include "Platform/Core/Uuid.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace AudioEngine {

struct AudioMixerOptions {
    Platform::Audio::AudioFormat format{};
    std::size_t maxFramesPerBlock = 1024;
    /// The device the output plays on when started.
    Platform::Audio::AudioOutputOptions::Device device = Platform::Audio::AudioOutputOptions::Device::automatic;
};

class AudioMixer {
public:
    using MeteringHandler = std::function<void(float leftPeak, float rightPeak)>;
    /// Makes, on the main thread, the handler of one track's meter.
    using TrackMeteringHandlers = std::function<MeteringHandler(const Platform::Core::Uuid& trackID)>;

    explicit AudioMixer(AudioMixerOptions options = {});
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    /// A new player node connected straight to the main mixer, stored under `id`. An earlier player of that
    /// id is detached with its units; the track's chain is kept for its next rebuild.
    std::shared_ptr<Platform::Audio::PlayerNode> addTrack(const Platform::Core::Uuid& id);
    /// Detaches the track's units and player and forgets its chain; unknown id: nothing.
    void removeTrack(const Platform::Core::Uuid& id);
    /// Stores the chain for `id` (replacing any earlier one) and rebuilds the track's wiring.
    void setEffectChain(std::shared_ptr<AudioEffectChain> chain, const Platform::Core::Uuid& id);
    /// player -> the chain's units in order -> main mixer, or player -> main mixer when the chain yields no
    /// unit; the previous units are detached first. Unknown id: nothing.
    void rebuildEffectGraph(const Platform::Core::Uuid& id);
    void rebuildAllEffectGraphs();
    void setVolume(float linearGain, const Platform::Core::Uuid& id);
    void setPan(float pan, const Platform::Core::Uuid& id);

    /// Starts playback unless running. Throws what the output throws; the mixer is then unchanged.
    void start();
    /// Stops playback; idempotent.
    void stop();
    bool isRunning() const;
    /// Forgets the sound the output has rendered and not yet played (a pause); nothing before the first `start`.
    void dropQueuedOutput();
    /// The sink the output plays into; nothing before the first `start`.
    std::optional<Platform::Audio::AudioSinkKind> sinkKind() const;
    /// The output the graph plays on; null before the first `start`.
    const Platform::Audio::AudioOutput* output() const { return output_.get(); }

    /// Calls `handler` with the linear peaks of channels 0 and 1 of each `bufferSize`-frame block of the main
    /// mix, on the render thread. Throws std::logic_error while a metering tap is installed.
    void installMeteringTap(std::uint32_t bufferSize, MeteringHandler handler);
    /// Removes the metering tap, if any.
    void removeMeteringTap();

    /// Taps every track, those there now and those added later, after its fader: each `bufferSize`-frame
    /// block of the track's sound as it enters the main mix, measured like the main mix's (linear peaks of
    /// channels 0 and 1). Each track's handler comes from `handlers` when its tap is installed and is called
    /// on the render thread. Throws std::logic_error while track taps are installed.
    void installTrackMeteringTaps(std::uint32_t bufferSize, TrackMeteringHandlers handlers);
    /// Removes every track's tap, if any.
    void removeTrackMeteringTaps();
    /// The tracks tapped now.
    std::size_t trackMeteringTapCount() const { return trackTaps_.size(); }

    // State, for the facade and tests.
    Platform::Audio::AudioGraph& graph() { return *graph_; }
    std::shared_ptr<Platform::Audio::PlayerNode> playerNode(const Platform::Core::Uuid& id) const;
    /// The ids of the mixer's tracks, in no particular order.
    std::vector<Platform::Core::Uuid> trackIDs() const;
    std::shared_ptr<AudioEffectChain> effectChain(const Platform::Core::Uuid& id) const;
    /// The units attached for a track, in signal order (empty when it is wired straight to the main mixer).
    std::vector<AudioEffectChain::Unit> attachedEffectNodes(const Platform::Core::Uuid& id) const;

private:
    void detachEffectNodes(const Platform::Core::Uuid& id);
    void installTrackTap(const Platform::Core::Uuid& id, const Platform::Audio::PlayerNode& player);

    AudioMixerOptions options_;
    std::unique_ptr<Platform::Audio::AudioGraph> graph_;
    std::unordered_map<Platform::Core::Uuid, std::shared_ptr<Platform::Audio::PlayerNode>> playerNodes_;
    std::unordered_map<Platform::Core::Uuid, std::shared_ptr<AudioEffectChain>> effectChains_;
    std::unordered_map<Platform::Core::Uuid, std::vector<AudioEffectChain::Unit>> attachedEffectNodes_;
    std::unique_ptr<Platform::Audio::AudioOutput> output_;  // opened on first start
    std::optional<Platform::Audio::AudioOutput::SourceId> outputSource_;
    std::optional<Platform::Audio::AudioGraph::TapId> meteringTap_;
    struct TrackMetering {
        std::uint32_t bufferSize;
        TrackMeteringHandlers handlers;
    };
    std::optional<TrackMetering> trackMetering_;
    std::unordered_map<Platform::Core::Uuid, Platform::Audio::AudioGraph::TapId> trackTaps_;
};

}  // namespace AudioEngine
