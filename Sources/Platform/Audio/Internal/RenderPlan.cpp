#include "Platform/Audio/Internal/RenderPlan.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>
#include <utility>

#include "Platform/Audio/EffectUnit.h"
#include "Platform/Audio/MixerNode.h"
#include "Platform/Audio/PlayerNode.h"
#include "Platform/Audio/Internal/DenormalGuard.h"
#include "Platform/Core/ThreadSanitizerHandOff.h"

#include <tbb/parallel_for.h>

namespace Platform::Audio::Internal {

namespace {

constexpr float maxMixingGain = 1000.0f;  // +60 dB

float sanitisedVolume(float volume) {
    if (!std::isfinite(volume)) return 0.0f;
    return std::clamp(volume, 0.0f, maxMixingGain);
}

// Balance: the side the signal is panned away from is scaled by cos(|pan|·π/2); ±1 silences it exactly.
float balanceGain(float awayPan) {
    if (awayPan <= 0.0f) return 1.0f;
    if (awayPan >= 1.0f) return 0.0f;
    return static_cast<float>(std::cos(static_cast<double>(awayPan) * std::numbers::pi / 2.0));
}

// Adds source * gain into destination, the gain moving linearly from `from` to `to` over the block.
void addRamped(const float* source, float* destination, std::size_t frames, float from, float to) {
    if (from == to) {
        for (std::size_t i = 0; i < frames; ++i) destination[i] += source[i] * to;
        return;
    }
    const float step = (to - from) / static_cast<float>(frames);
    for (std::size_t i = 0; i < frames; ++i) destination[i] += source[i] * (from + step * static_cast<float>(i + 1));
}

}  // namespace

// Walks upstream from the main mixer, giving each node's output a scratch buffer and emitting steps in
// dependency order; a buffer is handed back for reuse as soon as its signal has been mixed.
class RenderPlan::Compiler {
public:
    // The taps are grouped by node once per compile, so a plan costs time in proportion to the graph (a mixer of
    // thousands of tracks, each with its meter's tap, compiles in one pass, not in their square).
    Compiler(const GraphTopology& topology, RenderPlan& plan) : topology_(topology), plan_(plan) {
        for (const auto& entry : topology.taps) tapsOf_[entry.node].push_back(&entry);
    }

    // Each input chain of the main mixer hands its buffers back once it is mixed (and watched after its fader):
    // the next chain renders into them. Chains without taps on their way are branches that an offline render
    // may render at once, each into buffers of its own.
    std::size_t compileMainMixer(const MixerNode& mainMixer) {
        plan_.nodes_.push_back(topology_.find(&mainMixer));
        const std::size_t buffer = takeBuffer();
        plan_.steps_.push_back({Step::Kind::clear, buffer});
        for (const AudioNode* input : inputsOf(&mainMixer)) {
            const std::size_t begin = plan_.steps_.size();
            const std::size_t inputBuffer = compileNode(input);
            const std::size_t end = plan_.steps_.size();
            const bool tapped =
                std::any_of(plan_.steps_.begin() + static_cast<std::ptrdiff_t>(begin), plan_.steps_.end(),
                            [](const Step& step) { return step.kind == Step::Kind::deliverTap; });
            plan_.steps_.push_back({Step::Kind::mixInput, buffer, inputBuffer, headOfChain(input)});
            addFaderTaps(headOfChain(input), inputBuffer);
            if (!tapped) plan_.branches_.push_back({begin, end, plan_.steps_.size()});
            freeBuffers_.push_back(inputBuffer);
        }
        plan_.steps_.push_back({Step::Kind::applyOutputVolume, buffer, 0, const_cast<MixerNode*>(&mainMixer)});
        addTaps(&mainMixer, buffer);
        return buffer;
    }

    std::size_t compileNode(const AudioNode* node) {
        plan_.nodes_.push_back(topology_.find(node));
        std::size_t buffer = 0;
        if (auto* mixer = dynamic_cast<MixerNode*>(const_cast<AudioNode*>(node))) {
            buffer = takeBuffer();
            plan_.steps_.push_back({Step::Kind::clear, buffer});
            for (const AudioNode* input : inputsOf(node)) {
                const std::size_t inputBuffer = compileNode(input);
                plan_.steps_.push_back({Step::Kind::mixInput, buffer, inputBuffer, headOfChain(input)});
                addFaderTaps(headOfChain(input), inputBuffer);
                freeBuffers_.push_back(inputBuffer);
            }
            plan_.steps_.push_back({Step::Kind::applyOutputVolume, buffer, 0, mixer});
        } else if (auto* unit = dynamic_cast<EffectUnit*>(const_cast<AudioNode*>(node))) {
            const auto inputs = inputsOf(node);
            if (inputs.empty()) {
                buffer = takeBuffer();
                plan_.steps_.push_back({Step::Kind::clear, buffer});
            } else {
                buffer = compileNode(inputs.front());
            }
            plan_.steps_.push_back({Step::Kind::runUnit, buffer, 0, unit});
        } else if (auto* player = dynamic_cast<PlayerNode*>(const_cast<AudioNode*>(node))) {
            buffer = takeBuffer();
            plan_.steps_.push_back({Step::Kind::renderPlayer, buffer, 0, player});
        } else {
            buffer = takeBuffer();  // a kind of node the plan does not know renders silence
            plan_.steps_.push_back({Step::Kind::clear, buffer});
        }
        addTaps(node, buffer);
        return buffer;
    }

    std::size_t bufferCount() const { return bufferCount_; }

private:
    // The taps watching `node`, in the order they were installed.
    const std::vector<const GraphTopology::TapEntry*>& tapsOf(const AudioNode* node) const {
        static const std::vector<const GraphTopology::TapEntry*> none;
        const auto found = tapsOf_.find(node);
        return found == tapsOf_.end() ? none : found->second;
    }

    void addTaps(const AudioNode* node, std::size_t buffer) {
        for (const auto* entry : tapsOf(node))
            if (!entry->afterFader) {
                plan_.steps_.push_back({Step::Kind::deliverTap, buffer, 0, nullptr, entry->tap.get()});
                plan_.taps_.push_back(entry->tap);
            }
    }

    // After an input chain is mixed its buffer is free: it is scaled there by the gains just mixed with and
    // handed to the taps watching that chain after its fader.
    void addFaderTaps(AudioNode* head, std::size_t chainBuffer) {
        bool scaled = false;
        for (const auto* entry : tapsOf(head)) {
            if (!entry->afterFader) continue;
            if (!std::exchange(scaled, true)) plan_.steps_.push_back({Step::Kind::applyFader, chainBuffer, 0, head});
            plan_.steps_.push_back({Step::Kind::deliverTap, chainBuffer, 0, nullptr, entry->tap.get()});
            plan_.taps_.push_back(entry->tap);
        }
    }

    // The topology is settled before a compile: its input lists are exact.
    const std::vector<const AudioNode*>& inputsOf(const AudioNode* node) const {
        static const std::vector<const AudioNode*> none;
        const auto found = topology_.inputs.find(node);
        return found == topology_.inputs.end() ? none : found->second;
    }

    // The node whose mixing settings apply where `input` enters a mixer: the first node of its chain.
    AudioNode* headOfChain(const AudioNode* input) const {
        const AudioNode* node = input;
        while (dynamic_cast<const EffectUnit*>(node)) {
            const auto inputs = inputsOf(node);
            if (inputs.empty()) break;
            node = inputs.front();
        }
        return const_cast<AudioNode*>(node);
    }

    std::size_t takeBuffer() {
        if (!freeBuffers_.empty()) {
            const std::size_t buffer = freeBuffers_.back();
            freeBuffers_.pop_back();
            return buffer;
        }
        return bufferCount_++;
    }

    const GraphTopology& topology_;
    RenderPlan& plan_;
    std::unordered_map<const AudioNode*, std::vector<const GraphTopology::TapEntry*>> tapsOf_;
    std::vector<std::size_t> freeBuffers_;
    std::size_t bufferCount_ = 0;
};

RenderPlan::RenderPlan(AudioFormat format, std::size_t maxFramesPerBlock)
    : format_(format), maxFramesPerBlock_(maxFramesPerBlock) {}

std::unique_ptr<const RenderPlan> RenderPlan::compile(const GraphTopology& topology, const MixerNode& mainMixer,
                                                      AudioFormat format, std::size_t maxFramesPerBlock) {
    std::unique_ptr<RenderPlan> plan(new RenderPlan(format, maxFramesPerBlock));
    if (topology.find(&mainMixer)) {
        Compiler compiler(topology, *plan);
        plan->outputBuffer_ = compiler.compileMainMixer(mainMixer);
        plan->hasOutput_ = true;
        plan->allocateScratch(compiler.bufferCount());
    }
    return plan;
}

void RenderPlan::allocateScratch(std::size_t bufferCount) {
    bufferCount_ = bufferCount;
    scratch_.owned.assign(bufferCount, AudioBuffer(format_.channelCount, maxFramesPerBlock_));
    for (AudioBuffer& buffer : scratch_.owned) scratch_.buffers.push_back(&buffer);
    scratch_.interleaved.assign(format_.sampleCount(maxFramesPerBlock_), 0.0f);
}

bool RenderPlan::allocateBranchScratch() const noexcept {
    if (!branchScratch_.empty()) return true;
    try {
        std::vector<Scratch> all(branches_.size());
        std::vector<bool> used(bufferCount_);
        for (std::size_t index = 0; index < branches_.size(); ++index) {
            const Branch& branch = branches_[index];
            Scratch& own = all[index];
            std::fill(used.begin(), used.end(), false);
            bool rendersPlayer = false;
            for (std::size_t i = branch.begin; i < branch.chainEnd; ++i) {
                const Step& step = steps_[i];
                used[step.buffer] = true;
                if (step.kind == Step::Kind::mixInput) used[step.source] = true;
                rendersPlayer = rendersPlayer || step.kind == Step::Kind::renderPlayer;
            }
            used[outputBuffer_] = false;  // the main mix, which the branch's last steps add to
            own.owned.reserve(static_cast<std::size_t>(std::count(used.begin(), used.end(), true)));
            own.buffers.assign(bufferCount_, nullptr);
            own.buffers[outputBuffer_] = scratch_.buffers[outputBuffer_];
            for (std::size_t number = 0; number < bufferCount_; ++number)
                if (used[number])
                    own.buffers[number] = &own.owned.emplace_back(format_.channelCount, maxFramesPerBlock_);
            if (rendersPlayer) own.interleaved.assign(format_.sampleCount(maxFramesPerBlock_), 0.0f);
        }
        branchScratch_ = std::move(all);
        return true;
    } catch (const std::exception&) {
        return false;  // rendered in order instead: the same sum
    }
}

void RenderPlan::render(std::span<float> interleaved, std::int64_t firstFrame, bool parallelBranches) const noexcept {
    const std::size_t frames =
        std::min(interleaved.size() / static_cast<std::size_t>(format_.channelCount), maxFramesPerBlock_);
    if (!hasOutput_ || frames == 0) {
        std::fill(interleaved.begin(), interleaved.end(), 0.0f);
        return;
    }
    if (parallelBranches && branches_.size() > 1 && allocateBranchScratch()) {
        renderWithParallelBranches(frames, firstFrame);
    } else {
        for (const Step& step : steps_) runStep(step, frames, firstFrame, scratch_);
    }
    interleave(scratch_.buffers[outputBuffer_]->block(frames), interleaved.first(format_.sampleCount(frames)));
}

void RenderPlan::renderWithParallelBranches(std::size_t frames, std::int64_t firstFrame) const noexcept {
    // The branches' nodes and buffers go to oneTBB's workers and come back when the loop returns.
    const void* handOver = &branches_;
    Platform::Core::handOverThrough(handOver);
    tbb::parallel_for(std::size_t{0}, branches_.size(), [&](std::size_t index) {
        Platform::Core::takeOverThrough(handOver);
        const DenormalGuard denormals;  // per worker: the flag is a thread's own
        const Branch& branch = branches_[index];
        for (std::size_t i = branch.begin; i < branch.end; ++i)
            runStep(steps_[i], frames, firstFrame, branchScratch_[index]);
        Platform::Core::handOverThrough(handOver);
    });
    Platform::Core::takeOverThrough(handOver);
    // The rest in order: a branch's mix and its after-fader taps read the branch's buffers (the branches are
    // sorted by position).
    auto branch = branches_.begin();
    for (std::size_t i = 0; i < steps_.size();) {
        if (branch != branches_.end() && i == branch->begin) {
            Scratch& own = branchScratch_[static_cast<std::size_t>(branch - branches_.begin())];
            for (i = branch->end; i < branch->chainEnd; ++i) runStep(steps_[i], frames, firstFrame, own);
            ++branch;
            continue;
        }
        runStep(steps_[i++], frames, firstFrame, scratch_);
    }
}

void RenderPlan::runStep(const Step& step, std::size_t frames, std::int64_t firstFrame,
                         Scratch& scratch) const noexcept {
    AudioBlock block = scratch.buffers[step.buffer]->block(frames);
    switch (step.kind) {
    case Step::Kind::renderPlayer:
        static_cast<PlayerNode*>(step.node)->render(block, firstFrame, scratch.interleaved);
        break;
    case Step::Kind::clear:
        block.clear();
        break;
    case Step::Kind::runUnit:
        static_cast<EffectUnit*>(step.node)->render(block);
        break;
    case Step::Kind::mixInput:
        mixInput(step, frames, scratch);
        break;
    case Step::Kind::applyFader:
        applyFader(step, frames, scratch);
        break;
    case Step::Kind::applyOutputVolume:
        applyOutputVolume(step, frames, scratch);
        break;
    case Step::Kind::deliverTap:
        step.tap->deliver(block, firstFrame);
        break;
    }
}

void RenderPlan::mixInput(const Step& step, std::size_t frames, Scratch& scratch) const noexcept {
    AudioNode& head = *step.node;
    const float volume = sanitisedVolume(head.volume());
    const float pan = std::isfinite(head.pan()) ? std::clamp(head.pan(), -1.0f, 1.0f) : 0.0f;
    const bool stereo = format_.channelCount >= 2;
    const float targets[2] = {volume * (stereo ? balanceGain(pan) : 1.0f),
                              volume * (stereo ? balanceGain(-pan) : 1.0f)};
    float* const* from = scratch.buffers[step.source]->block(frames).channelPointers();
    float* const* into = scratch.buffers[step.buffer]->block(frames).channelPointers();
    const int panned = stereo ? 2 : 1;
    for (int c = 0; c < panned; ++c) {
        const float applied = head.appliedGains_[c];
        addRamped(from[c], into[c], frames, applied < 0.0f ? targets[c] : applied, targets[c]);
        head.appliedGains_[c] = targets[c];
    }
    for (int c = panned; c < format_.channelCount; ++c) addRamped(from[c], into[c], frames, volume, volume);
}

void RenderPlan::applyFader(const Step& step, std::size_t frames, Scratch& scratch) const noexcept {
    const AudioNode& head = *step.node;
    const int panned = format_.channelCount >= 2 ? 2 : 1;
    const float volume = sanitisedVolume(head.volume());
    AudioBlock block = scratch.buffers[step.buffer]->block(frames);
    for (int c = 0; c < block.channelCount(); ++c) {
        // The gains the mix has just reached (set by mixInput, on this thread).
        const float gain = c < panned ? head.appliedGains_[c] : volume;
        if (gain == 1.0f) continue;
        for (float& sample : block.channel(c)) sample *= gain;
    }
}

void RenderPlan::applyOutputVolume(const Step& step, std::size_t frames, Scratch& scratch) const noexcept {
    auto& mixer = *static_cast<MixerNode*>(step.node);
    const float target = sanitisedVolume(mixer.outputVolume());
    const float start = mixer.appliedOutputVolume_ < 0.0f ? target : mixer.appliedOutputVolume_;
    mixer.appliedOutputVolume_ = target;
    if (start == 1.0f && target == 1.0f) return;
    AudioBlock block = scratch.buffers[step.buffer]->block(frames);
    const float stepSize = (target - start) / static_cast<float>(frames);
    for (int c = 0; c < block.channelCount(); ++c) {
        auto samples = block.channel(c);
        for (std::size_t i = 0; i < frames; ++i) samples[i] *= start + stepSize * static_cast<float>(i + 1);
    }
}

}  // namespace Platform::Audio::Internal
