#pragma once
// Helpers for the chain and mixer tests: a source that plays a fixed interleaved signal, test signals,
// running units over a signal by hand, and levels.

#include "AudioEngine/AudioEffectInstance.h"
#include "Platform/Audio/AudioBlock.h"
#include "Platform/Audio/AudioSource.h"
#include "Platform/Audio/EffectUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>
#include <span>
#include <vector>

namespace MixerTest {

constexpr Platform::Audio::AudioFormat stereo{48000, 2};

/// An effect of `type` with `parameters`, on unless `enabled` is false.
inline std::shared_ptr<AudioEngine::AudioEffectInstance> effect(AudioEngine::AudioEffectType type,
                                                                AudioEngine::AudioEffectParameters parameters = {},
                                                                bool enabled = true) {
    return std::make_shared<AudioEngine::AudioEffectInstance>(Platform::Core::Uuid::random(), "effect", std::move(type),
                                                              enabled, parameters);
}

/// Plays `signal` (interleaved, in the graph's channel count) from frame 0, then silence.
class SignalSource final : public Platform::Audio::AudioSource {
public:
    explicit SignalSource(std::vector<float> signal) : signal_(std::move(signal)) {}
    void render(std::span<float> destination, const Platform::Audio::AudioFormat&, std::int64_t) noexcept override {
        const std::size_t count = std::min(destination.size(), signal_.size() - std::min(position_, signal_.size()));
        std::copy_n(signal_.begin() + static_cast<std::ptrdiff_t>(position_), count, destination.begin());
        position_ += destination.size();
    }

private:
    std::vector<float> signal_;
    std::size_t position_ = 0;
};

inline std::vector<float> sine(double hertz, float amplitude, std::size_t frames, int channels = 2) {
    std::vector<float> signal(frames * static_cast<std::size_t>(channels));
    for (std::size_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            signal[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                amplitude *
                static_cast<float>(std::sin(2.0 * std::numbers::pi * hertz * static_cast<double>(f) / 48000.0));
    return signal;
}

inline std::vector<float> noise(float amplitude, std::size_t frames, int channels = 2) {
    std::mt19937 generator(7);
    std::uniform_real_distribution<float> distribution(-amplitude, amplitude);
    std::vector<float> signal(frames * static_cast<std::size_t>(channels));
    for (float& sample : signal) sample = distribution(generator);
    return signal;
}

/// Runs `signal` through `units` one after the other, block by block, as a graph of blocks of
/// `blockFrames` would.
inline std::vector<float> processByHand(const std::vector<std::shared_ptr<Platform::Audio::EffectUnit>>& units,
                                        std::vector<float> signal, std::size_t blockFrames = 1024) {
    const int channels = stereo.channelCount;
    for (const auto& unit : units) unit->prepare(stereo, blockFrames);
    Platform::Audio::AudioBuffer buffer(channels, blockFrames);
    const std::size_t frames = signal.size() / static_cast<std::size_t>(channels);
    for (std::size_t start = 0; start < frames; start += blockFrames) {
        const std::size_t length = std::min(blockFrames, frames - start);
        auto block = buffer.block(length);
        const std::span<float> part(signal.data() + start * static_cast<std::size_t>(channels),
                                    length * static_cast<std::size_t>(channels));
        Platform::Audio::deinterleave(part, block);
        for (const auto& unit : units) unit->render(block);
        Platform::Audio::interleave(block, part);
    }
    return signal;
}

/// Peak of one channel of an interleaved signal, in dBFS (−∞ for silence).
inline double peakDecibels(std::span<const float> signal, int channel, int channels = 2) {
    float peak = 0.0f;
    for (std::size_t i = static_cast<std::size_t>(channel); i < signal.size(); i += static_cast<std::size_t>(channels))
        peak = std::max(peak, std::fabs(signal[i]));
    return 20.0 * std::log10(static_cast<double>(peak));
}

inline double maxDifference(std::span<const float> a, std::span<const float> b) {
    double worst = a.size() == b.size() ? 0.0 : INFINITY;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        worst = std::max(worst, static_cast<double>(std::fabs(a[i] - b[i])));
    return worst;
}

}  // namespace MixerTest
