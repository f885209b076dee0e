#pragma once
// DelayUnit: a feedback delay with a low-pass filter in the loop. Each echo is the previous one delayed
// by `delayTime`, scaled by `feedback` and low-passed; the output mixes the dry input and the echoes by
// `wetDryMix` (out = dry·(1 − m) + wet·m, m = wetDryMix / 100).
//
// Sanitised ranges: delay time 0 … 2 s (fractional delays interpolate linearly; 0 gives a one-sample
// delay), feedback −99 … +99 % (so the loop always decays), low-pass cutoff 10 Hz … 0.49 × the sample
// rate, wet/dry mix 0 … 100 %; a non-finite value takes the default (0.3 s, 40 %, 15000 Hz, 20 %).

#include <atomic>
#include <vector>

#include "Platform/Audio/EffectUnit.h"

namespace Platform::Audio {

class DelayUnit final : public EffectUnit {
public:
    static constexpr double maxDelaySeconds = 2.0;

    DelayUnit();

    void setDelayTime(double seconds);
    double delayTime() const { return delayTime_.load(std::memory_order_relaxed); }
    void setFeedback(float percent);
    float feedback() const { return feedback_.load(std::memory_order_relaxed); }
    void setLowPassCutoff(float hertz);
    float lowPassCutoff() const { return lowPassCutoff_.load(std::memory_order_relaxed); }
    void setWetDryMix(float percent);
    float wetDryMix() const { return wetDryMix_.load(std::memory_order_relaxed); }

protected:
    void allocate(const AudioFormat& format, std::size_t maxFramesPerBlock) override;
    void clearState() noexcept override;
    void process(AudioBlock& block) noexcept override;

private:
    // One block's loop parameters, read once from the settings.
    struct LoopSettings {
        std::size_t whole;  // whole samples of delay
        double fraction;    // and the fraction of one, interpolated
        double loopGain, smoothing, keep, wet, dry;
    };
    /// Runs the delay lines of `Channels` channels from `firstChannel` over the block.
    template <int Channels>
    void runLines(AudioBlock& block, int firstChannel, std::size_t frames, const LoopSettings& settings) noexcept;

    std::atomic<double> delayTime_{0.3};
    std::atomic<float> feedback_{40.0f};
    std::atomic<float> lowPassCutoff_{15000.0f};
    std::atomic<float> wetDryMix_{20.0f};

    // Render thread (sized by allocate).
    std::vector<float> line_;  // channel after channel, lineLength_ each
    std::size_t lineLength_ = 0;
    std::size_t writeIndex_ = 0;
    std::vector<double> lowPassState_;
};

}  // namespace Platform::Audio
