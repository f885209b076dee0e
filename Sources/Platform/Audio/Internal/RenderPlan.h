#pragma once
// RenderPlan: an AudioGraph compiled for the render thread — a flat list of steps (render a player,
// run a unit, mix an input, deliver a tap…) over preallocated scratch buffers, in an order where every
// step's input is ready. A plan never changes after it is built; it holds references to its nodes and
// taps so they outlive every block rendered with it. Only its scratch buffers change while it renders.
//
// Scratch. Rendered in order (the device's road), the main mixer's input chains take turns on the same few
// buffers: a buffer is free again once its signal is mixed, so a plan of thousands of tracks holds a handful
// of buffers, and publishing it allocates and zeroes that handful, not a buffer per track. Rendered with
// parallel branches (offline), each branch needs buffers of its own; they are allocated the first time the
// plan renders that way, on the rendering thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "Platform/Audio/AudioBlock.h"
#include "Platform/Audio/AudioFormat.h"
#include "Platform/Audio/Internal/GraphTopology.h"

namespace Platform::Audio {
class EffectUnit;
class MixerNode;
class PlayerNode;
}  // namespace Platform::Audio

namespace Platform::Audio::Internal {

class RenderPlan {
public:
    /// Compiles what reaches `mainMixer` in `topology`. Main thread; allocates.
    static std::unique_ptr<const RenderPlan> compile(const GraphTopology& topology, const MixerNode& mainMixer,
                                                     AudioFormat format, std::size_t maxFramesPerBlock);

    /// Render thread: renders one block of at most the plan's block size, interleaved. With
    /// `parallelBranches` (offline rendering only: it uses a worker pool, which may allocate), the main
    /// mixer's input chains render concurrently; the mix itself stays in order, so the result is the same.
    void render(std::span<float> interleaved, std::int64_t firstFrame, bool parallelBranches = false) const noexcept;

    std::size_t stepCount() const { return steps_.size(); }

private:
    struct Step {
        enum class Kind { renderPlayer, clear, runUnit, mixInput, applyFader, applyOutputVolume, deliverTap };
        Kind kind;
        std::size_t buffer;         // the buffer the step writes (or reads, for taps)
        std::size_t source = 0;     // mixInput: the buffer mixed in
        AudioNode* node = nullptr;  // player, unit, mixer, or the node whose mixing settings apply
        Tap* tap = nullptr;
    };
    // One input chain of the main mixer: the steps [begin, end) render it, the step at `end` mixes it into the
    // main mix, and the steps up to `chainEnd` watch it after its fader.
    struct Branch {
        std::size_t begin;
        std::size_t end;
        std::size_t chainEnd;
    };
    // Where a road's steps find their buffers (by the steps' buffer numbers) and the interleaved samples a
    // player's source renders into.
    struct Scratch {
        std::vector<AudioBuffer> owned;
        std::vector<AudioBuffer*> buffers;
        std::vector<float> interleaved;
    };
    class Compiler;

    RenderPlan(AudioFormat format, std::size_t maxFramesPerBlock);
    void allocateScratch(std::size_t bufferCount);
    // Offline: the buffers of every branch, each its own; false when they cannot be allocated.
    bool allocateBranchScratch() const noexcept;
    void runStep(const Step& step, std::size_t frames, std::int64_t firstFrame, Scratch& scratch) const noexcept;
    void renderWithParallelBranches(std::size_t frames, std::int64_t firstFrame) const noexcept;
    void mixInput(const Step& step, std::size_t frames, Scratch& scratch) const noexcept;
    void applyFader(const Step& step, std::size_t frames, Scratch& scratch) const noexcept;
    void applyOutputVolume(const Step& step, std::size_t frames, Scratch& scratch) const noexcept;

    AudioFormat format_;
    std::size_t maxFramesPerBlock_;
    std::vector<Step> steps_;
    std::vector<Branch> branches_;  // only chains without taps: a tap is called on the rendering thread
    std::size_t outputBuffer_ = 0;
    bool hasOutput_ = false;
    std::size_t bufferCount_ = 0;
    mutable Scratch scratch_;                     // the road in order; render thread
    mutable std::vector<Scratch> branchScratch_;  // one per branch, offline only; allocated on first use
    std::vector<std::shared_ptr<AudioNode>> nodes_;
    std::vector<std::shared_ptr<Tap>> taps_;
};

}  // namespace Platform::Audio::Internal
