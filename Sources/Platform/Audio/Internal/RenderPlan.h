#pragma once
// RenderPlan: an AudioGraph compiled for the render thread — a flat list of steps (render a player,
// run a unit, mix an input, deliver a tap…) over preallocated scratch buffers, in an order where every
// step's input is ready. A plan never changes after it is built; it holds references to its nodes and
// taps so they outlive every block rendered with it. Only its scratch buffers change while it renders.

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
    // The steps [begin, end) that render one input chain of the main mixer into buffers of its own.
    struct Branch {
        std::size_t begin;
        std::size_t end;
    };
    class Compiler;

    RenderPlan(AudioFormat format, std::size_t maxFramesPerBlock);
    void runStep(const Step& step, std::size_t frames, std::int64_t firstFrame) const noexcept;
    void renderBranchesInParallel(std::size_t frames, std::int64_t firstFrame) const noexcept;
    void mixInput(const Step& step, std::size_t frames) const noexcept;
    void applyFader(const Step& step, std::size_t frames) const noexcept;
    void applyOutputVolume(const Step& step, std::size_t frames) const noexcept;

    AudioFormat format_;
    std::size_t maxFramesPerBlock_;
    std::vector<Step> steps_;
    std::vector<Branch> branches_;  // only chains without taps: a tap is called on the rendering thread
    std::size_t outputBuffer_ = 0;
    bool hasOutput_ = false;
    mutable std::vector<AudioBuffer> buffers_;  // scratch, render thread
    std::vector<std::shared_ptr<AudioNode>> nodes_;
    std::vector<std::shared_ptr<Tap>> taps_;
};

}  // namespace Platform::Audio::Internal
