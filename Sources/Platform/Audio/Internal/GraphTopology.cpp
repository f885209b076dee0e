/*
 * Regroups tapped audio into buffers of a fixed size, and keeps a graph's connections in two
 * directions: each node's one output, and each destination's list of sources. Disconnecting a node
 * updates the output at once but only counts the stale list entry. The count is applied by settle,
 * which has to run before a list is read, as inputsOf and removeInputs do.
 */
#include "Platform/Audio/Internal/GraphTopology.h"

#include <algorithm>

namespace Platform::Audio::Internal {

// Frames left over wait for the next call. With bufferFrames 1024 and blocks of 768, the second
// call takes 256 frames to fill the buffer, then keeps 512 whose start is firstFrame + 256. Only a
// buffer's first frame sets its start, so successive blocks must be contiguous.
void Tap::deliver(const AudioBlock& block, std::int64_t firstFrame) noexcept {
    if (bufferFrames == 0) {
        function(block, firstFrame);
        return;
    }
    std::size_t done = 0;
    while (done < block.frameCount()) {
        if (gathered == 0) gatherStart = firstFrame + static_cast<std::int64_t>(done);
        const std::size_t take = std::min(bufferFrames - gathered, block.frameCount() - done);
        AudioBlock target = gather.block();
        for (int c = 0; c < block.channelCount() && c < target.channelCount(); ++c)
            std::copy_n(block.channel(c).data() + done, take, target.channel(c).data() + gathered);
        gathered += take;
        done += take;
        if (gathered == bufferFrames) {
            function(static_cast<const AudioBlock&>(target), gatherStart);
            gathered = 0;
        }
    }
}

std::shared_ptr<AudioNode> GraphTopology::find(const AudioNode* node) const {
    const auto found = nodes.find(node);
    return found == nodes.end() ? nullptr : found->second;
}

// A node reaches itself. With one output per node this is a walk along a chain, which ends only if
// the chain has no loop that misses `to`.
bool GraphTopology::reaches(const AudioNode* from, const AudioNode* to) const {
    for (const AudioNode* node = from; node != nullptr;) {
        if (node == to) return true;
        const auto next = outputs.find(node);
        node = next == outputs.end() ? nullptr : next->second;
    }
    return false;
}

void GraphTopology::removeOutput(const AudioNode* node) {
    const auto found = outputs.find(node);
    if (found == outputs.end()) return;
    ++removedInputs_[found->second][node];
    outputs.erase(found);
}

void GraphTopology::removeInputs(const AudioNode* node) {
    // Without this, a stale source since connected elsewhere would lose its new output in the loop
    // below.
    settle(node);
    const auto found = inputs.find(node);
    if (found == inputs.end()) return;
    for (const AudioNode* source : found->second) outputs.erase(source);
    inputs.erase(found);
}

// The reference points into the stored list, so it holds only until that list is changed or
// erased.
const std::vector<const AudioNode*>& GraphTopology::inputsOf(const AudioNode* node) {
    static const std::vector<const AudioNode*> none;
    settle(node);
    const auto found = inputs.find(node);
    return found == inputs.end() ? none : found->second;
}

void GraphTopology::addInput(const AudioNode* destination, const AudioNode* source) {
    inputs[destination].push_back(source);
}

void GraphTopology::settle(const AudioNode* destination) {
    const auto removed = removedInputs_.find(destination);
    if (removed == removedInputs_.end()) return;
    const auto list = inputs.find(destination);
    if (list != inputs.end()) {
        auto& gone = removed->second;
        // A source removed and connected again is listed twice with a count of 1: the first entry
        // goes, the second stays.
        std::erase_if(list->second, [&gone](const AudioNode* source) {
            const auto entry = gone.find(source);
            if (entry == gone.end() || entry->second == 0) return false;
            --entry->second;  // its earliest entries go; one connected again since stays
            return true;
        });
        if (list->second.empty()) inputs.erase(list);
    }
    removedInputs_.erase(removed);
}

// Each pass erases the entry it settles, so the loop ends.
void GraphTopology::settle() {
    while (!removedInputs_.empty()) settle(removedInputs_.begin()->first);
}

}  // namespace Platform::Audio::Internal
