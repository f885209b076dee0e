/*
 * Routes one player's audio into the mixer's player nodes. Adding or removing the player,
 * replacing the mapping and refreshing all end in the same assignment step, which works out the
 * wanted feeding from the current player and mapping. That step touches only nodes whose source
 * differs, then silences those fed last time but not now, so it can be repeated freely.
 */
#include "AudioEngine/MixerPlaybackSink.h"

#include <stdexcept>

#include "Platform/Audio/OutputPlaybackClock.h"
#include "Platform/Audio/PlayerTrackSource.h"

namespace AudioEngine {

namespace {

const Platform::Audio::AudioOutput& startedOutput(const AudioMixer& mixer) {
    if (mixer.output() == nullptr) throw std::logic_error("MixerPlaybackSink needs a started mixer");
    return *mixer.output();
}

}  // namespace

MixerPlaybackSink::MixerPlaybackSink(AudioMixer& mixer)
    : mixer_(mixer),
      clock_(Platform::Audio::makeOutputPlaybackClock(startedOutput(mixer))),
      latencyNanoseconds_(Platform::Audio::outputLatencyNanoseconds(startedOutput(mixer))) {}

// With the player dropped first, the assignment wants no track fed and so clears the source of
// each node still fed, which is why the mixer must still exist here.
MixerPlaybackSink::~MixerPlaybackSink() {
    player_.reset();
    assign();
}

void MixerPlaybackSink::addSource(std::shared_ptr<Platform::Media::AudioRenderSource> source) {
    if (!source || source == player_) return;
    player_ = std::move(source);
    assign();
}

void MixerPlaybackSink::removeSource(const Platform::Media::AudioRenderSource& source) {
    // Removing a player that a newer one has already replaced does nothing, so a late removal
    // can't silence its successor.
    if (player_.get() != &source) return;
    player_.reset();
    assign();
}

void MixerPlaybackSink::setTrackMapping(std::map<Platform::Core::Uuid, Platform::Media::CompositionTrackID> mapping) {
    mapping_ = std::move(mapping);
    assign();
}

void MixerPlaybackSink::refresh() { assign(); }

void MixerPlaybackSink::assign() {
    std::set<Platform::Core::Uuid> fed;
    if (player_) {
        for (const auto& [trackID, compositionTrack] : mapping_) {
            const auto node = mixer_.playerNode(trackID);
            if (!node) continue;
            const auto* current = dynamic_cast<const Platform::Audio::PlayerTrackSource*>(node->source().get());
            // A node that already plays this track of this player keeps its source object; only a
            // different player, track or source type gets a new one.
            if (current == nullptr || current->player() != player_ || current->track() != compositionTrack)
                node->setSource(std::make_shared<Platform::Audio::PlayerTrackSource>(player_, compositionTrack,
                                                                                     latencyNanoseconds_));
            fed.insert(trackID);
        }
    }
    for (const auto& trackID : fed_)
        if (!fed.contains(trackID))
            if (const auto node = mixer_.playerNode(trackID)) node->setSource(nullptr);
    fed_ = std::move(fed);
}

}  // namespace AudioEngine
