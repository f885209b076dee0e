/*
 * Keeps one audio graph in which each track's player runs through its effect units into the main
 * mixer, and plays that graph on an output device. Tracks, chains, attached units and track taps
 * are kept in separate maps under the same track id, and the methods keep them in step with the
 * graph. A chain is the wanted state and attachedEffectNodes_ is what the graph holds now;
 * rebuildEffectGraph brings the second in line with the first. The output is created by the first
 * start, so tracks can be arranged before any device is opened.
 */
#include "AudioEngine/AudioMixer.h"

#include "AudioEngine/TapPeaks.h"

#include <stdexcept>
#include <utility>

namespace AudioEngine {

using Platform::Core::Uuid;
namespace Audio = Platform::Audio;

namespace {

// The output holds its sources by shared pointer. The mixer owns the graph and removes it from the output
// before either goes away, so the output gets a non-owning pointer.
std::shared_ptr<Audio::AudioSource> borrowed(Audio::AudioGraph& graph) {
    // The aliasing constructor with an empty owner gives a pointer that refers to the graph but
    // never deletes it.
    return std::shared_ptr<Audio::AudioSource>(std::shared_ptr<void>(), &graph);
}

}  // namespace

AudioMixer::AudioMixer(AudioMixerOptions options)
    : options_(options), graph_(std::make_unique<Audio::AudioGraph>(options.format, options.maxFramesPerBlock)) {}

// The output must drop its pointer to the graph before the graph is destroyed, because that
// pointer does not keep it alive.
AudioMixer::~AudioMixer() {
    stop();
    if (output_ && outputSource_) output_->removeSource(*outputSource_);
}

// Adding an id that already exists replaces its player. The new player is wired straight to the
// main mixer even if a chain is stored for the id; its effects are heard only after
// rebuildEffectGraph or setEffectChain.
std::shared_ptr<Audio::PlayerNode> AudioMixer::addTrack(const Uuid& id) {
    Audio::AudioGraph::Batch batch(*graph_);
    if (const auto earlier = playerNode(id)) {
        // The earlier player and its units leave the graph; the track's chain stays for the next rebuild.
        detachEffectNodes(id);
        graph_->detach(*earlier);
    }
    auto player = std::make_shared<Audio::PlayerNode>();
    graph_->attach(player);
    graph_->connect(*player, graph_->mainMixer());
    playerNodes_[id] = player;
    // The earlier player's tap left with it.
    if (trackMetering_) installTrackTap(id, *player);
    return player;
}

void AudioMixer::removeTrack(const Uuid& id) {
    const auto found = playerNodes_.find(id);
    if (found == playerNodes_.end()) return;
    // This copy keeps the player alive after its map entry is erased, until it has been detached
    // from the graph below.
    const auto player = found->second;
    playerNodes_.erase(found);
    trackTaps_.erase(id);  // detaching the player removes its tap
    Audio::AudioGraph::Batch batch(*graph_);
    detachEffectNodes(id);
    effectChains_.erase(id);
    graph_->detach(*player);
}

// The chain is stored even when no such track exists yet; the rebuild then does nothing. A null
// chain leaves the track without effects. Later edits to the chain reach the graph's wiring only
// through another rebuild.
void AudioMixer::setEffectChain(std::shared_ptr<AudioEffectChain> chain, const Uuid& id) {
    effectChains_[id] = std::move(chain);
    rebuildEffectGraph(id);
}

// Takes the old units out, cuts the player's output and wires the path anew. With units A and B
// the result is player to A, A to B, B to the main mixer. The batch spans all these steps,
// including the early return.
void AudioMixer::rebuildEffectGraph(const Uuid& id) {
    const auto found = playerNodes_.find(id);
    if (found == playerNodes_.end()) return;
    Audio::AudioNode& player = *found->second;

    Audio::AudioGraph::Batch batch(*graph_);
    detachEffectNodes(id);
    graph_->disconnectOutput(player);

    std::vector<AudioEffectChain::Unit> units;
    if (const auto chain = effectChain(id)) units = chain->buildAudioUnits();
    // Covers a track without a chain, an empty chain and a chain whose effects yielded no unit:
    // the player goes directly to the mixer, and no attached entry is left behind.
    if (units.empty()) {
        graph_->connect(player, graph_->mainMixer());
        return;
    }
    // Every unit joins the graph before the first connection is made, since the loop below
    // connects each node to one that must already be attached.
    for (const auto& unit : units) graph_->attach(unit);
    const Audio::AudioNode* previous = &player;
    for (const auto& unit : units) {
        graph_->connect(*previous, *unit);
        previous = unit.get();
    }
    graph_->connect(*previous, graph_->mainMixer());
    // Recorded last, as the list that the next rebuild or removal uses to take these units out
    // again.
    attachedEffectNodes_[id] = std::move(units);
}

void AudioMixer::rebuildAllEffectGraphs() {
    for (const auto& id : trackIDs()) rebuildEffectGraph(id);
}

void AudioMixer::setVolume(float linearGain, const Uuid& id) {
    // An unknown id is ignored here, and nothing is remembered for a track added later under it.
    if (const auto player = playerNode(id)) player->setVolume(linearGain);
}

void AudioMixer::setPan(float pan, const Uuid& id) {
    if (const auto player = playerNode(id)) player->setPan(pan);
}

// Does nothing while running. After a stop, the same output and its registered source are used
// again, so the graph is not added twice.
void AudioMixer::start() {
    if (isRunning()) return;
    if (!output_) {
        Audio::AudioOutputOptions outputOptions;
        outputOptions.device = options_.device;
        outputOptions.format = options_.format;
        outputOptions.framesPerBuffer = options_.maxFramesPerBlock;
        output_ = std::make_unique<Audio::AudioOutput>(outputOptions);
    }
    // The device may have opened in another format; the graph then renders silence rather than garbage.
    if (!outputSource_) outputSource_ = output_->addSource(borrowed(*graph_));
    output_->start();
}

void AudioMixer::stop() {
    if (output_) output_->stop();
}

void AudioMixer::dropQueuedOutput() {
    if (output_) output_->dropQueued();
}

bool AudioMixer::isRunning() const { return output_ && output_->isRunning(); }

std::optional<Audio::AudioSinkKind> AudioMixer::sinkKind() const {
    if (!output_) return std::nullopt;
    return output_->sinkKind();
}

// Only one tap on the main mixer can exist at a time; a second install throws until
// removeMeteringTap has run. The handler is not called for a block from which TapPeaks yields no
// result.
void AudioMixer::installMeteringTap(std::uint32_t bufferSize, MeteringHandler handler) {
    if (meteringTap_) throw std::logic_error("AudioMixer: a metering tap is already installed");
    meteringTap_ = graph_->installTap(graph_->mainMixer(), bufferSize,
                                      [handler = std::move(handler)](const Audio::AudioBlock& block, std::int64_t) {
                                          if (const auto peaks = TapPeaks::measure(block))
                                              handler(peaks->left, peaks->right);
                                      });
}

void AudioMixer::removeMeteringTap() {
    if (!meteringTap_) return;
    graph_->removeTap(*meteringTap_);
    meteringTap_.reset();
}

void AudioMixer::installTrackMeteringTaps(std::uint32_t bufferSize, TrackMeteringHandlers handlers) {
    if (trackMetering_) throw std::logic_error("AudioMixer: track metering taps are already installed");
    // Stored before the loop because installTrackTap reads it, and kept afterwards so that
    // addTrack can give later tracks a tap too.
    trackMetering_ = TrackMetering{bufferSize, std::move(handlers)};
    Audio::AudioGraph::Batch batch(*graph_);
    for (const auto& [id, player] : playerNodes_) installTrackTap(id, *player);
}

void AudioMixer::removeTrackMeteringTaps() {
    // Clearing this first also ends metering for tracks added later; the loop then removes the
    // taps already in place.
    trackMetering_.reset();
    Audio::AudioGraph::Batch batch(*graph_);
    for (const auto& [id, tap] : trackTaps_) graph_->removeTap(tap);
    trackTaps_.clear();
}

// Requires trackMetering_ to be set, which both callers ensure. The factory is asked once per
// installed player, and an empty handler means that this track gets no tap.
void AudioMixer::installTrackTap(const Uuid& id, const Audio::PlayerNode& player) {
    auto handler = trackMetering_->handlers ? trackMetering_->handlers(id) : MeteringHandler();
    if (!handler) return;
    trackTaps_[id] = graph_->installTap(
        player, trackMetering_->bufferSize,
        [handler = std::move(handler)](const Audio::AudioBlock& block, std::int64_t) {
            if (const auto peaks = TapPeaks::measure(block)) handler(peaks->left, peaks->right);
        },
        Audio::AudioGraph::TapPoint::afterFader);
}

std::shared_ptr<Audio::PlayerNode> AudioMixer::playerNode(const Uuid& id) const {
    const auto found = playerNodes_.find(id);
    return found == playerNodes_.end() ? nullptr : found->second;
}

// Returns a copy of the ids, in the map's own order, so a caller can loop over it while tracks
// change.
std::vector<Uuid> AudioMixer::trackIDs() const {
    std::vector<Uuid> ids;
    ids.reserve(playerNodes_.size());
    for (const auto& [id, player] : playerNodes_) ids.push_back(id);
    return ids;
}

std::shared_ptr<AudioEffectChain> AudioMixer::effectChain(const Uuid& id) const {
    const auto found = effectChains_.find(id);
    return found == effectChains_.end() ? nullptr : found->second;
}

std::vector<AudioEffectChain::Unit> AudioMixer::attachedEffectNodes(const Uuid& id) const {
    const auto found = attachedEffectNodes_.find(id);
    return found == attachedEffectNodes_.end() ? std::vector<AudioEffectChain::Unit>{} : found->second;
}

// Leaves the player's own output alone; callers reconnect or detach the player themselves, inside
// the batch they have opened.
void AudioMixer::detachEffectNodes(const Uuid& id) {
    const auto found = attachedEffectNodes_.find(id);
    if (found == attachedEffectNodes_.end()) return;
    // The local list keeps the units alive while they are detached, even if the chain has already
    // dropped them from its cache.
    const auto units = std::move(found->second);
    attachedEffectNodes_.erase(found);
    for (const auto& unit : units) {
        graph_->disconnectOutput(*unit);
        graph_->detach(*unit);
    }
}

}  // namespace AudioEngine
