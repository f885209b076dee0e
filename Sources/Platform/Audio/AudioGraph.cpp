/*
 * Keeps an editable description of nodes, connections and taps, and turns it into render plans. An
 * edit changes the description and calls edited(), which compiles and publishes a new plan at once
 * or, inside a batch, leaves that to the end of the outermost batch. Rendering goes through the
 * renderer and its published plans, not the description. Removing a tap has a fixed order: change
 * the description, publish, then wait until the render thread has left the older plans.
 */
#include "Platform/Audio/AudioGraph.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "Platform/Audio/EffectUnit.h"
#include "Platform/Audio/Internal/GraphRenderer.h"
#include "Platform/Audio/Internal/GraphTopology.h"
#include "Platform/Audio/Internal/RenderPlan.h"
#include "Platform/Audio/PlayerNode.h"

namespace Platform::Audio {

struct AudioGraph::Description : Internal::GraphTopology {};

AudioGraph::AudioGraph(AudioFormat format, std::size_t maxFramesPerBlock)
    : format_(format), maxFramesPerBlock_(maxFramesPerBlock), description_(std::make_unique<Description>()) {
    if (!format.isValid()) throw std::invalid_argument("An audio graph needs a positive rate and channel count.");
    if (maxFramesPerBlock == 0) throw std::invalid_argument("An audio graph needs at least one frame per block.");
    mainMixer_ = std::make_shared<MixerNode>();
    mainMixer_->graph_.store(this);
    description_->nodes.emplace(mainMixer_.get(), mainMixer_);
    // The first plan holds just the main mixer, so the graph can render before any edit;
    // publishedPlanCount() does not count it.
    renderer_ = std::make_unique<Internal::GraphRenderer>(
        Internal::RenderPlan::compile(*description_, *mainMixer_, format_, maxFramesPerBlock_), format_.channelCount,
        maxFramesPerBlock_);
}

AudioGraph::~AudioGraph() {
    // Nodes are shared and may outlive the graph; clearing the pointer lets them be attached to
    // another one.
    for (const auto& [key, node] : description_->nodes) node->graph_.store(nullptr);
}

// ---- Description ---------------------------------------------------------------------------------------

void AudioGraph::attach(std::shared_ptr<AudioNode> node) {
    if (!node) throw std::invalid_argument("An audio graph cannot attach a null node.");
    const AudioGraph* owner = node->graph_.load();
    if (owner == this) return;
    if (owner != nullptr) throw std::invalid_argument("The audio node is attached to another graph.");
    // Preparing comes before the node is marked as attached, so if it throws, the node still
    // belongs to no graph.
    node->prepare(format_, maxFramesPerBlock_);
    node->graph_.store(this);
    const AudioNode* key = node.get();
    description_->nodes.emplace(key, std::move(node));
    // An unconnected node renders nothing, so the plan need not change.
}

void AudioGraph::detach(const AudioNode& node) {
    if (&node == mainMixer_.get() || !isAttached(node)) return;
    auto& d = *description_;
    d.removeOutput(&node);
    d.removeInputs(&node);
    const bool hadTaps = std::erase_if(d.taps, [&node](const auto& tap) { return tap.node == &node; }) > 0;
    const auto found = d.nodes.find(&node);
    found->second->graph_.store(nullptr);
    // Unless a plan or the caller still holds the node, `node` dangles from here on, so nothing
    // below uses it.
    d.nodes.erase(found);  // a plan still rendering with the node holds its own reference
    edited();
    // The wait has to follow edited(): before the new plan is out, the render thread could pick up
    // the old one, tap included, for another block.
    if (hadTaps) waitOutRemovedTaps();
}

bool AudioGraph::isAttached(const AudioNode& node) const { return node.graph_.load() == this; }

std::size_t AudioGraph::nodeCount() const { return description_->nodes.size(); }

void AudioGraph::connect(const AudioNode& source, const AudioNode& destination) {
    if (!isAttached(source) || !isAttached(destination))
        throw std::invalid_argument("Both audio nodes must be attached to the graph before they are connected.");
    if (&source == mainMixer_.get()) throw std::logic_error("The main mixer's output is the graph's output.");
    if (dynamic_cast<const PlayerNode*>(&destination)) throw std::logic_error("A player node has no input.");
    auto& d = *description_;
    // Looks for a path from the destination back to the source: if A already feeds B, connecting B
    // to A is refused. The checks all come before the first change, so a refusal leaves the
    // description as it was.
    if (d.reaches(&destination, &source))
        throw std::logic_error("The connection would close a loop in the audio graph.");
    const auto current = d.outputs.find(&source);
    // Repeating an existing connection keeps the source's place in the mixing order and publishes
    // no plan.
    if (current != d.outputs.end() && current->second == &destination) return;
    d.removeOutput(&source);
    // Anything but a mixer takes one input, so the earlier one is dropped; a mixer keeps its
    // inputs and gains one at the end.
    if (!dynamic_cast<const MixerNode*>(&destination)) d.removeInputs(&destination);
    // A connection is recorded twice, under its source here and in the destination's inputs below;
    // the two must change together.
    d.outputs[&source] = &destination;
    d.addInput(&destination, &source);
    edited();
}

void AudioGraph::disconnectOutput(const AudioNode& node) {
    if (!description_->outputs.contains(&node)) return;
    description_->removeOutput(&node);
    edited();
}

void AudioGraph::disconnectInput(const AudioNode& node) {
    if (description_->inputsOf(&node).empty()) return;
    description_->removeInputs(&node);
    edited();
}

const AudioNode* AudioGraph::outputOf(const AudioNode& node) const {
    const auto found = description_->outputs.find(&node);
    return found == description_->outputs.end() ? nullptr : found->second;
}

std::vector<const AudioNode*> AudioGraph::inputsOf(const AudioNode& node) const {
    return description_->inputsOf(&node);
}

AudioGraph::TapId AudioGraph::installTap(const AudioNode& node, std::size_t bufferFrames, AudioTapFunction function,
                                         TapPoint point) {
    if (!isAttached(node)) throw std::invalid_argument("A tap needs a node attached to the graph.");
    if (!function) throw std::invalid_argument("A tap needs a function to call.");
    // Ids count up from 1 and are not reused, so a stale id cannot remove a newer tap.
    const TapId id = nextTapId_++;
    description_->taps.push_back(
        {id, &node, std::make_shared<Internal::Tap>(std::move(function), bufferFrames, format_.channelCount),
         point == TapPoint::afterFader});
    edited();
    return id;
}

bool AudioGraph::removeTap(TapId id) {
    if (std::erase_if(description_->taps, [id](const auto& tap) { return tap.id == id; }) == 0) return false;
    edited();
    waitOutRemovedTaps();
    return true;
}

std::size_t AudioGraph::tapCount() const { return description_->taps.size(); }

AudioGraph::Batch::Batch(AudioGraph& graph) : graph_(graph) { ++graph_.batchDepth_; }

AudioGraph::Batch::~Batch() {
    // Inner batches just count down. With two nested batches around three connects, the depth goes
    // from 2 to 1 and returns, then reaches 0 and publishes one plan for all three.
    if (--graph_.batchDepth_ > 0) return;
    if (graph_.pendingPublish_) graph_.publish();
    // The depth is 0 by now, so this call really waits instead of setting the flag again, and it
    // waits after the plan without the taps is out.
    if (std::exchange(graph_.tapsRemovedInBatch_, false)) graph_.waitOutRemovedTaps();
}

void AudioGraph::waitOutRemovedTaps() {
    // Inside a batch the removed tap is still in the live plan; the batch's end waits instead.
    if (batchDepth_ > 0) {
        tapsRemovedInBatch_ = true;
        return;
    }
    renderer_->plans().waitForReaderAndReclaim();
}

std::uint64_t AudioGraph::publishedPlanCount() const { return publishedPlans_; }

void AudioGraph::reclaimRetiredPlans() { renderer_->plans().reclaim(); }

void AudioGraph::edited() {
    if (batchDepth_ > 0) {
        pendingPublish_ = true;
        return;
    }
    publish();
}

void AudioGraph::publish() {
    pendingPublish_ = false;
    description_->settle();
    renderer_->plans().publish(Internal::RenderPlan::compile(*description_, *mainMixer_, format_, maxFramesPerBlock_));
    ++publishedPlans_;
}

// ---- Rendering -----------------------------------------------------------------------------------------

void AudioGraph::render(std::span<float> destination, const AudioFormat& format, std::int64_t firstFrame) noexcept {
    // A wrong format skips the renderer altogether; a false result means another thread is
    // rendering this graph. Either way the destination is filled with silence, so it never keeps
    // stale samples.
    if (format != format_ || !renderer_->render(destination, firstFrame))
        std::fill(destination.begin(), destination.end(), 0.0f);
}

void AudioGraph::renderOffline(std::span<float> destination) {
    const auto frames = destination.size() / static_cast<std::size_t>(format_.channelCount);
    // Offline, the main mixer's input chains render on a worker pool; the device thread renders alone.
    if (!renderer_->render(destination, offlineFrame_, /*parallelBranches=*/true))
        throw std::logic_error("An audio graph cannot be rendered offline while another thread renders it.");
    // The counter moves on after a successful render, so a refused call leaves no gap. 1024 values
    // in stereo advance it by 512 frames.
    offlineFrame_ += static_cast<std::int64_t>(frames);
}

std::vector<float> AudioGraph::renderOffline(std::size_t frames) {
    std::vector<float> result(format_.sampleCount(frames), 0.0f);
    renderOffline(result);
    return result;
}

}  // namespace Platform::Audio
