#pragma once
// EffectUnit: an audio effect node — it processes one block in place, on the render thread. Units
// are our own DSP (EqualizerUnit, DynamicsProcessorUnit, ReverbUnit, DelayUnit); each sanitises its
// parameters itself, because callers pass them unclamped.
//
// `render` is the one entry point: a bypassed unit leaves the block untouched; a unit whose output is
// no longer finite (non-finite input, say) clears its state and renders silence for that block, so a
// fault never sticks in its filters or propagates downstream. Parameter setters and `setBypass` may be
// called from the main thread while the unit renders.

#include <atomic>
#include <cstddef>

#include "Platform/Audio/AudioBlock.h"
#include "Platform/Audio/AudioNode.h"

namespace Platform::Audio {

class EffectUnit : public AudioNode {
public:
    void setBypass(bool bypass) { bypass_.store(bypass, std::memory_order_relaxed); }
    bool isBypassed() const { return bypass_.load(std::memory_order_relaxed); }

    /// Allocates state for `format` and clears it; see AudioNode::prepare. Main thread.
    void prepare(const AudioFormat& format, std::size_t maxFramesPerBlock) final;
    bool isPrepared() const { return prepared_; }
    const AudioFormat& preparedFormat() const { return format_; }

    /// Render thread: processes `block` in place (its channel count must be the prepared one, its
    /// length at most the prepared block size; otherwise the block is left untouched). No allocation,
    /// lock or logging.
    void render(AudioBlock& block) noexcept;

    /// Asks the render thread to clear the unit's state (delay lines, envelopes) before its next block.
    void requestReset() { resetRequested_.store(true, std::memory_order_release); }

protected:
    EffectUnit() = default;

    /// Allocates and clears state for the format. Main thread.
    virtual void allocate(const AudioFormat& format, std::size_t maxFramesPerBlock) = 0;
    /// Clears state without allocating. Render thread (or main thread from `prepare`).
    virtual void clearState() noexcept = 0;
    /// The effect itself, in place. Render thread.
    virtual void process(AudioBlock& block) noexcept = 0;

    const AudioFormat& format() const { return format_; }

private:
    static bool isFinite(const AudioBlock& block) noexcept;

    std::atomic<bool> bypass_{false};
    std::atomic<bool> resetRequested_{false};
    AudioFormat format_{};
    std::size_t maxFramesPerBlock_ = 0;
    bool prepared_ = false;
};

}  // namespace Platform::Audio
