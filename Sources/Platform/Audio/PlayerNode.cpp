/*
 * Plays a swappable source as a graph node. Editing threads publish a new holder under a mutex,
 * while render borrows the current holder between acquire and release, lets its source fill
 * interleaved scratch and splits that into the block's channels. The format stored by prepare
 * decides how much scratch a block needs.
 */
#include "Platform/Audio/PlayerNode.h"

#include <algorithm>

#include "Platform/Audio/Internal/PublishedPointer.h"

namespace Platform::Audio {

PlayerNode::PlayerNode() : PlayerNode(nullptr) {}

// A null source still gets a holder, which is why render tests the source inside it.
PlayerNode::PlayerNode(std::shared_ptr<AudioSource> source)
    : source_(std::make_unique<Internal::PublishedPointer<SourceHolder>>(
          std::make_unique<const SourceHolder>(SourceHolder{std::move(source)}))) {}

PlayerNode::~PlayerNode() = default;

void PlayerNode::setSource(std::shared_ptr<AudioSource> source) {
    std::lock_guard lock(editMutex_);
    source_->publish(std::make_unique<const SourceHolder>(SourceHolder{std::move(source)}));
}

std::shared_ptr<AudioSource> PlayerNode::source() const {
    std::lock_guard lock(editMutex_);
    return source_->current().source;
}

void PlayerNode::prepare(const AudioFormat& format, std::size_t) {
    // Re-attaching to the same graph must not touch what a retired plan may still render with.
    if (format != format_) format_ = format;
}

void PlayerNode::render(AudioBlock& block, std::int64_t firstFrame, std::span<float> interleaved) noexcept {
    const std::size_t samples = format_.sampleCount(block.frameCount());
    if (!isPlaying() || block.channelCount() != format_.channelCount || samples > interleaved.size()) {
        block.clear();
        return;
    }
    const SourceHolder* holder = source_->acquire();
    if (holder->source) {
        const std::span<float> scratch = interleaved.first(samples);
        // A source may leave samples unwritten, as RingBufferSource does on an underrun; without
        // the zeros, whatever the scratch held before would be heard.
        std::fill(scratch.begin(), scratch.end(), 0.0f);
        holder->source->render(scratch, format_, firstFrame);
        deinterleave(scratch, block);
    } else {
        block.clear();
    }
    source_->release();
}

}  // namespace Platform::Audio
