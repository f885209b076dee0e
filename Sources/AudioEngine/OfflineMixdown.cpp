/*
 * Builds a second mixer from the live one's settings, then renders its graph on demand. The
 * constructor copies tracks, levels and effect chains once; later changes to the live mixer are
 * not picked up. Sources are attached by play, so that comes before render if the mix is to
 * contain sound.
 */
#include "AudioEngine/OfflineMixdown.h"

#include "Platform/Audio/CompositionTrackSource.h"

namespace AudioEngine {

namespace {

AudioMixerOptions offlineOptions(Platform::Audio::AudioFormat format, std::size_t framesPerBlock) {
    AudioMixerOptions options;
    options.format = format;
    options.maxFramesPerBlock = framesPerBlock;
    options.device = Platform::Audio::AudioOutputOptions::Device::nullSink;  // never started
    return options;
}

// The same effects in a chain of the copy's own, so its units are new ones.
std::shared_ptr<AudioEffectChain> chainOfTheSameEffects(const AudioEffectChain& chain) {
    auto copy = std::make_shared<AudioEffectChain>();
    for (const auto& effect : chain.effects()) copy->append(effect);
    return copy;
}

}  // namespace

OfflineMixdown::OfflineMixdown(AudioMixer& live, Platform::Audio::AudioFormat format, std::size_t framesPerBlock)
    : mixer_(offlineOptions(format, framesPerBlock)) {
    // The batch stays in scope until the constructor ends, so it spans all the tracks and settings
    // copied below.
    Platform::Audio::AudioGraph::Batch batch(mixer_.graph());
    for (const auto& id : live.trackIDs()) {
        const auto player = live.playerNode(id);
        (void)mixer_.addTrack(id);
        mixer_.setVolume(player->volume(), id);
        mixer_.setPan(player->pan(), id);
        if (const auto chain = live.effectChain(id)) mixer_.setEffectChain(chainOfTheSameEffects(*chain), id);
    }
    mixer_.graph().mainMixer().setOutputVolume(live.graph().mainMixer().outputVolume());
}

void OfflineMixdown::play(std::shared_ptr<Platform::Media::CompositionAudio> tracks,
                          const std::map<Platform::Core::Uuid, Platform::Media::CompositionTrackID>& mapping) {
    // The loop runs over the mixer's tracks, not the mapping: a second call also resets tracks the
    // new mapping leaves out, and mapping entries for unknown tracks are ignored.
    for (const auto& id : mixer_.trackIDs()) {
        const auto found = mapping.find(id);
        mixer_.playerNode(id)->setSource(
            found == mapping.end() ? nullptr
                                   : std::make_shared<Platform::Audio::CompositionTrackSource>(tracks, found->second));
    }
}

void OfflineMixdown::render(std::span<float> destination) { mixer_.graph().renderOffline(destination); }

}  // namespace AudioEngine
