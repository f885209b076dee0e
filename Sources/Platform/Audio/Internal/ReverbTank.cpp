#include "Platform/Audio/Internal/ReverbTank.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Platform::Audio::Internal {

namespace {

constexpr double referenceRate = 44100.0;
constexpr std::array<int, 8> combTuning = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr std::array<int, 4> allPassTuning = {556, 441, 341, 225};
constexpr int stereoSpread = 23;
constexpr float inputGain = 0.015f;  // eight combs summed: keeps the tank's level near the input's
constexpr float wetScale = 3.0f;
constexpr float allPassFeedback = 0.5f;

std::size_t scaledLength(int reference, double size, int sampleRate) {
    return std::max<std::size_t>(1,
                                 static_cast<std::size_t>(std::lround(reference * size * sampleRate / referenceRate)));
}

}  // namespace

ReverbTank::ReverbTank(int sampleRate, int outputs, std::size_t maxFrames)
    : sampleRate_(sampleRate),
      maxFrames_(maxFrames),
      tankInput_(maxFrames),
      wet_{std::vector<float>(maxFrames), std::vector<float>(maxFrames)} {
    channels_.resize(static_cast<std::size_t>(std::clamp(outputs, 1, 2)));
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        const int spread = c == 0 ? 0 : stereoSpread;
        for (std::size_t i = 0; i < 8; ++i)
            channels_[c].combs[i].buffer.assign(scaledLength(combTuning[i] + spread, maxSize, sampleRate), 0.0f);
        for (std::size_t i = 0; i < 4; ++i)
            channels_[c].allPasses[i].buffer.assign(scaledLength(allPassTuning[i] + spread, maxSize, sampleRate), 0.0f);
    }
    preDelay_.buffer.assign(static_cast<std::size_t>(maxPreDelayMs * sampleRate / 1000.0) + 1, 0.0f);
    setShape({1.0, 0.84, 0.2, 0.0, 1.0});
}

void ReverbTank::setShape(const RoomShape& shape) noexcept {
    shape_ = shape;
    shape_.size = std::clamp(shape.size, 0.1, maxSize);
    shape_.feedback = std::clamp(shape.feedback, 0.0, 0.98);
    shape_.damping = std::clamp(shape.damping, 0.0, 1.0);
    shape_.width = std::clamp(shape.width, 0.0, 1.0);
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        const int spread = c == 0 ? 0 : stereoSpread;
        for (std::size_t i = 0; i < 8; ++i)
            channels_[c].combs[i].length = std::min(scaledLength(combTuning[i] + spread, shape_.size, sampleRate_),
                                                    channels_[c].combs[i].buffer.size());
        for (std::size_t i = 0; i < 4; ++i)
            channels_[c].allPasses[i].length =
                std::min(scaledLength(allPassTuning[i] + spread, shape_.size, sampleRate_),
                         channels_[c].allPasses[i].buffer.size());
    }
    preDelay_.length = std::clamp<std::size_t>(
        static_cast<std::size_t>(std::clamp(shape.preDelayMs, 0.0, maxPreDelayMs) * sampleRate_ / 1000.0), 1,
        preDelay_.buffer.size());
    clear();
}

void ReverbTank::clear() noexcept {
    const auto reset = [](Line& line) {
        std::fill(line.buffer.begin(), line.buffer.end(), 0.0f);
        line.index = 0;
    };
    for (auto& channel : channels_) {
        for (auto& line : channel.combs) reset(line);
        for (auto& line : channel.allPasses) reset(line);
        channel.combFilter.fill(0.0f);
    }
    reset(preDelay_);
}

namespace {

using FloatQuad = float __attribute__((vector_size(16)));  // four lanes, mapped to SIMD where there is any

// How many frames from now every line in `indices`/`lengths` can run before one of them wraps.
template <std::size_t N>
std::size_t framesBeforeWrap(const std::array<std::size_t, N>& indices, const std::array<std::size_t, N>& lengths,
                             std::size_t remaining) {
    for (std::size_t k = 0; k < N; ++k) remaining = std::min(remaining, lengths[k] - indices[k]);
    return remaining;
}

}  // namespace

void ReverbTank::runCombs(Line* lines, float* states, float* wet, std::size_t frames, float feedback,
                          float damping) noexcept {
    // All eight combs per pass: their feedback recursions are independent, so the processor overlaps
    // them. The block is cut where a line wraps, so the inner loop walks plain pointers with no index
    // test. Locals keep the compiler from reloading state after each store.
    std::array<float*, combCount> buffers;
    std::array<std::size_t, combCount> indices, lengths;
    std::array<float, combCount> state;
    for (std::size_t k = 0; k < combCount; ++k) {
        buffers[k] = lines[k].buffer.data();
        indices[k] = lines[k].index;
        lengths[k] = lines[k].length;
        state[k] = states[k];
    }
    const float keep = 1.0f - damping;
    for (std::size_t f = 0; f < frames;) {
        const std::size_t run = framesBeforeWrap(indices, lengths, frames - f);
        std::array<float*, combCount> at;
        for (std::size_t k = 0; k < combCount; ++k) at[k] = buffers[k] + indices[k];
        const float* input = tankInput_.data() + f;
        float* out = wet + f;
        for (std::size_t i = 0; i < run; ++i) {
            std::array<float, combCount> outputs;
#pragma GCC unroll 8  // fully unrolled, the combs' states and pointers stay in registers
            for (std::size_t k = 0; k < combCount; ++k) {
                outputs[k] = at[k][i];
                state[k] = outputs[k] * keep + state[k] * damping;
                at[k][i] = input[i] + state[k] * feedback;
            }
            // Summed in two groups of four, as the combs have always been summed.
            const float first = outputs[0] + outputs[1] + outputs[2] + outputs[3];
            const float second = outputs[4] + outputs[5] + outputs[6] + outputs[7];
            out[i] = first + second;
        }
        for (std::size_t k = 0; k < combCount; ++k) {
            indices[k] += run;
            if (indices[k] == lengths[k]) indices[k] = 0;
        }
        f += run;
    }
    for (std::size_t k = 0; k < combCount; ++k) {
        lines[k].index = indices[k];
        states[k] = state[k];
    }
}

void ReverbTank::runAllPass(Line& line, float* wet, std::size_t frames) noexcept {
    float* buffer = line.buffer.data();
    std::size_t index = line.index;
    for (std::size_t f = 0; f < frames;) {
        const std::size_t run = std::min(frames - f, line.length - index);
        // A run never wraps the line, so the line and the signal do not overlap: four samples at once.
        float* at = buffer + index;
        float* signal = wet + f;
        std::size_t i = 0;
        for (; i + 4 <= run; i += 4) {
            FloatQuad buffered, input;
            std::memcpy(&buffered, at + i, sizeof buffered);
            std::memcpy(&input, signal + i, sizeof input);
            const FloatQuad written = input + buffered * allPassFeedback;
            const FloatQuad output = buffered - input;
            std::memcpy(at + i, &written, sizeof written);
            std::memcpy(signal + i, &output, sizeof output);
        }
        for (; i < run; ++i) {
            const float buffered = at[i];
            at[i] = signal[i] + buffered * allPassFeedback;
            signal[i] = buffered - signal[i];
        }
        index += run;
        if (index == line.length) index = 0;
        f += run;
    }
    line.index = index;
}

void ReverbTank::process(float* left, float* right, std::size_t frames, float dryGain, float wetGain) noexcept {
    frames = std::min(frames, maxFrames_);
    const auto feedback = static_cast<float>(shape_.feedback);
    const auto damping = static_cast<float>(shape_.damping * 0.4);
    const bool stereo = right != nullptr && channels_.size() == 2;

    // The pre-delay line: read the oldest sample, write the newest; cut where the line wraps.
    std::size_t index = preDelay_.index;
    for (std::size_t f = 0; f < frames;) {
        const std::size_t run = std::min(frames - f, preDelay_.length - index);
        float* at = preDelay_.buffer.data() + index;
        float* input = tankInput_.data() + f;
        for (std::size_t i = 0; i < run; ++i) {
            const float dry = stereo ? (left[f + i] + right[f + i]) * 0.5f : left[f + i];
            input[i] = at[i];
            at[i] = dry * inputGain;
        }
        index += run;
        if (index == preDelay_.length) index = 0;
        f += run;
    }
    preDelay_.index = index;
    // One filter at a time over the whole block: each walks its own line in order, which keeps the
    // loops short and the memory access sequential.
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        Channel& channel = channels_[c];
        float* wet = wet_[c].data();
        runCombs(channel.combs.data(), channel.combFilter.data(), wet, frames, feedback, damping);
        for (auto& line : channel.allPasses) runAllPass(line, wet, frames);
    }

    if (stereo) {
        const float wetSame = wetGain * wetScale * static_cast<float>(shape_.width / 2.0 + 0.5);
        const float wetCross = wetGain * wetScale * static_cast<float>((1.0 - shape_.width) / 2.0);
        for (std::size_t f = 0; f < frames; ++f) {
            const float l = wet_[0][f], r = wet_[1][f];
            left[f] = left[f] * dryGain + l * wetSame + r * wetCross;
            right[f] = right[f] * dryGain + r * wetSame + l * wetCross;
        }
    } else {
        for (std::size_t f = 0; f < frames; ++f) left[f] = left[f] * dryGain + wet_[0][f] * wetGain * wetScale;
    }
}

}  // namespace Platform::Audio::Internal
