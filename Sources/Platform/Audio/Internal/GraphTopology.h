#pragma once
// GraphTopology: the editable description of an AudioGraph — its nodes, connections and taps — kept on
// the editing thread and compiled into a RenderPlan on every publish.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Platform/Audio/AudioBlock.h"
#include "Platform/Audio/AudioGraph.h"
#include "Platform/Audio/AudioNode.h"

namespace Platform::Audio::Internal {

/// One installed tap. The gathering buffer and its fill level are render-thread state, shared by every
/// plan that holds the tap, so a republish does not lose a partly gathered block.
struct Tap {
    Tap(AudioTapFunction function, std::size_t bufferFrames, int channelCount)
        : function(std::move(function)), bufferFrames(bufferFrames), gather(channelCount, bufferFrames) {}

    /// Render thread: passes `block` on, gathered into blocks of `bufferFrames` when that is set.
    void deliver(const AudioBlock& block, std::int64_t firstFrame) noexcept;

    const AudioTapFunction function;
    const std::size_t bufferFrames;
    AudioBuffer gather;            // render thread
    std::size_t gathered = 0;      // render thread
    std::int64_t gatherStart = 0;  // render thread
};

struct GraphTopology {
    struct TapEntry {
        std::uint64_t id;
        const AudioNode* node;
        std::shared_ptr<Tap> tap;
        /// Watches the chain `node` heads where it enters its mixer, after its volume and pan.
        bool afterFader = false;
    };

    std::unordered_map<const AudioNode*, std::shared_ptr<AudioNode>> nodes;
    std::map<const AudioNode*, const AudioNode*> outputs;
    std::map<const AudioNode*, std::vector<const AudioNode*>> inputs;  // mixing order
    std::vector<TapEntry> taps;

    std::shared_ptr<AudioNode> find(const AudioNode* node) const;
    /// True when following outputs from `from` arrives at `to`, or `from` is `to`.
    bool reaches(const AudioNode* from, const AudioNode* to) const;
    void removeOutput(const AudioNode* node);
    void removeInputs(const AudioNode* node);
    /// The inputs of `node` in mixing order.
    const std::vector<const AudioNode*>& inputsOf(const AudioNode* node);
    /// Adds `source` at the end of `destination`'s inputs.
    void addInput(const AudioNode* destination, const AudioNode* source);
    /// Takes the connections removed since out of the input lists, so `inputs` is exact again.
    void settle();

private:
    // A connection removed from the middle of a long input list (a mixer of thousands of tracks) is taken out of
    // the list later, with every other one removed from it, in one pass that keeps the mixing order: removing N
    // tracks, or moving each to the end of the list, costs N, not N times the list. Per list, how many of each
    // source's earliest entries are gone (a source removed and connected again has its new entry at the end).
    void settle(const AudioNode* destination);
    std::map<const AudioNode*, std::unordered_map<const AudioNode*, int>> removedInputs_;
};

}  // namespace Platform::Audio::Internal
