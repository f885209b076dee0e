/*
 * Mixes a block in place with its own delayed, low-passed past. The setters store clamped values
 * in atomics; process turns them into one set of loop constants at the start of a block, and
 * runLines applies that set to two channels at a time, or to one left over. The channels share one
 * write position, which moves on only after the last of them has run. clearState must follow
 * allocate before rendering, as EffectUnit::prepare arranges.
 */
#include "Platform/Audio/DelayUnit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "Platform/Audio/Internal/Sanitise.h"

namespace Platform::Audio {

DelayUnit::DelayUnit() = default;

void DelayUnit::setDelayTime(double seconds) {
    delayTime_.store(Internal::sanitised(seconds, 0.0, maxDelaySeconds, 0.3));
}

void DelayUnit::setFeedback(float percent) { feedback_.store(Internal::sanitised(percent, -99.0f, 99.0f, 40.0f)); }

void DelayUnit::setLowPassCutoff(float hertz) {
    lowPassCutoff_.store(Internal::sanitised(hertz, 10.0f, 100000.0f, 15000.0f));
}

void DelayUnit::setWetDryMix(float percent) { wetDryMix_.store(Internal::sanitised(percent, 0.0f, 100.0f, 20.0f)); }

void DelayUnit::allocate(const AudioFormat& format, std::size_t) {
    // Two samples of slack, because the longest delay also reads one sample further back to
    // interpolate. At 48000 Hz the line holds 96002 samples, the delay stops at 96000, and the
    // furthest read, 96001 back, is still inside.
    lineLength_ = static_cast<std::size_t>(std::ceil(maxDelaySeconds * format.sampleRate)) + 2;
    line_.assign(lineLength_ * static_cast<std::size_t>(format.channelCount), 0.0f);
    lowPassState_.assign(static_cast<std::size_t>(format.channelCount), 0.0);
}

void DelayUnit::clearState() noexcept {
    std::fill(line_.begin(), line_.end(), 0.0f);
    std::fill(lowPassState_.begin(), lowPassState_.end(), 0.0);
    // allocate leaves the index alone, so this also brings one left from a longer line back into
    // range.
    writeIndex_ = 0;
}

void DelayUnit::process(AudioBlock& block) noexcept {
    const double sampleRate = format().sampleRate;
    // At least one sample, so the loop always has a delay in it; at most what the line holds.
    const double delaySamples = std::clamp(delayTime() * sampleRate, 1.0, static_cast<double>(lineLength_ - 2));
    const auto whole = static_cast<std::size_t>(delaySamples);
    const double fraction = delaySamples - static_cast<double>(whole);
    const double loopGain = feedback() / 100.0;
    const double cutoff = std::min<double>(lowPassCutoff(), 0.49 * sampleRate);
    // One-pole coefficient: the share of the gap to the new input closed per sample, about 0.86
    // for 15000 Hz at 48000 Hz.
    const double smoothing = 1.0 - std::exp(-2.0 * std::numbers::pi * cutoff / sampleRate);
    const double wet = wetDryMix() / 100.0;
    const double dry = 1.0 - wet;

    const LoopSettings settings{whole, fraction, loopGain, smoothing, 1.0 - smoothing, wet, dry};
    const auto frames = block.frameCount();
    int c = 0;
    for (; c + 1 < block.channelCount(); c += 2) runLines<2>(block, c, frames, settings);
    if (c < block.channelCount()) runLines<1>(block, c, frames, settings);
    writeIndex_ = (writeIndex_ + frames) % lineLength_;
}

template <int Channels>
void DelayUnit::runLines(AudioBlock& block, int firstChannel, std::size_t frames, const LoopSettings& s) noexcept {
    // Channels side by side in one loop: their loops' recursions are independent, so they overlap.
    std::array<float*, Channels> lines, samples;
    std::array<double, Channels> state;
    for (int k = 0; k < Channels; ++k) {
        const auto channel = static_cast<std::size_t>(firstChannel + k);
        lines[k] = line_.data() + channel * lineLength_;
        samples[k] = block.channel(firstChannel + k).data();
        state[k] = lowPassState_[channel];
    }
    // Reads `whole` and `whole + 1` samples back and interpolates between them; the read positions
    // advance with the write position, wrapping without a division.
    std::size_t write = writeIndex_;
    std::size_t newer = (write + lineLength_ - s.whole) % lineLength_;
    std::size_t older = newer == 0 ? lineLength_ - 1 : newer - 1;
    for (std::size_t f = 0; f < frames; ++f) {
        for (int k = 0; k < Channels; ++k) {
            const float* line = lines[k];
            // A fraction of 0.25 gives three quarters of the newer sample and one quarter of the
            // older.
            const double delayed = line[newer] + (line[older] - line[newer]) * s.fraction;
            state[k] = s.smoothing * delayed + s.keep * state[k];  // one multiply-add waits on the last
            const double input = samples[k][f];
            // Feedback scales what re-enters the line, not the first echo heard: at 40 % an
            // impulse returns as 1, 0.4, 0.16, before filtering and the wet gain.
            lines[k][write] = static_cast<float>(input + s.loopGain * state[k]);
            samples[k][f] = static_cast<float>(input * s.dry + state[k] * s.wet);
        }
        write = write + 1 == lineLength_ ? 0 : write + 1;
        // One step later, the sample that was the newer of the pair is the older one.
        older = newer;
        newer = newer + 1 == lineLength_ ? 0 : newer + 1;
    }
    for (int k = 0; k < Channels; ++k) lowPassState_[static_cast<std::size_t>(firstChannel + k)] = state[k];
}

}  // namespace Platform::Audio
