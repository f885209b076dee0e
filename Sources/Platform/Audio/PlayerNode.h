#pragma once
// PlayerNode: a source of sound in an AudioGraph. It pulls each block from an AudioSource on the render
// thread (interleaved, in the graph's format) — a player's audio track, a RingBufferSource fed from
// another thread, a test tone. With no source, or while paused, it renders silence and does not call
// its source.
//
// `setSource` swaps the source without blocking the render thread; when it returns, the render thread
// may still finish the block it is in with the old source, and the old source is released on a later
// `setSource` or when the node is destroyed, never on the render thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "Platform/Audio/AudioBlock.h"
#include "Platform/Audio/AudioNode.h"
#include "Platform/Audio/AudioSource.h"

namespace Platform::Audio {

namespace Internal {
template <class T>
class PublishedPointer;
}  // namespace Internal

class PlayerNode final : public AudioNode {
public:
    PlayerNode();
    explicit PlayerNode(std::shared_ptr<AudioSource> source);
    ~PlayerNode() override;

    void setSource(std::shared_ptr<AudioSource> source);
    std::shared_ptr<AudioSource> source() const;

    void play() { playing_.store(true, std::memory_order_relaxed); }
    void pause() { playing_.store(false, std::memory_order_relaxed); }
    /// True from construction until `pause`.
    bool isPlaying() const { return playing_.load(std::memory_order_relaxed); }

    void prepare(const AudioFormat& format, std::size_t maxFramesPerBlock) override;

    /// Render thread: fills `block` from the source (silence when there is none or the node is paused).
    /// `firstFrame` is the block's position on the graph's frame counter. The source renders interleaved into
    /// `interleaved`, the rendering road's scratch (one for the device's whole graph, not one per player): too
    /// short for the block, the block is silence.
    void render(AudioBlock& block, std::int64_t firstFrame, std::span<float> interleaved) noexcept;

private:
    struct SourceHolder {
        std::shared_ptr<AudioSource> source;
    };

    std::unique_ptr<Internal::PublishedPointer<SourceHolder>> source_;
    mutable std::mutex editMutex_;  // serialises setSource; never taken by the render thread
    std::atomic<bool> playing_{true};
    AudioFormat format_{};
};

}  // namespace Platform::Audio
