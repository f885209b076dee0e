#include "Platform/Audio/Internal/GraphTopology.h"

#include <algorithm>

namespace Platform::Audio::Internal {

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
    for (const auto& candidate : nodes)
        if (candidate.get() == node) return candidate;
    return nullptr;
}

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
    auto& list = inputs[found->second];
    std::erase(list, node);
    if (list.empty()) inputs.erase(found->second);
    outputs.erase(found);
}

void GraphTopology::removeInputs(const AudioNode* node) {
    const auto found = inputs.find(node);
    if (found == inputs.end()) return;
    for (const AudioNode* source : found->second) outputs.erase(source);
    inputs.erase(found);
}

}  // namespace Platform::Audio::Internal
