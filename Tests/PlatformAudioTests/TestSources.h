#pragma once
// Audio sources for the output tests: a sine tone with a running phase, and a source that counts the
// frames pulled from it.

#include <atomic>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>

#include "Platform/Audio/AudioOutput.h"
#include "Platform/Audio/AudioSource.h"

namespace AudioTestSupport {

/// Output to the null sink (its own clock, no sound card) in `format`, `framesPerBuffer` frames a pull.
inline Platform::Audio::AudioOutputOptions nullOutput(std::size_t framesPerBuffer = 256,
                                                      Platform::Audio::AudioFormat format = {}) {
    Platform::Audio::AudioOutputOptions options;
    options.device = Platform::Audio::AudioOutputOptions::Device::nullSink;
    options.format = format;
    options.framesPerBuffer = framesPerBuffer;
    return options;
}

/// The value of a tone of `frequency` Hz and `amplitude` at `frame`, as ToneSource renders it.
inline float toneSample(double frequency, float amplitude, std::int64_t frame, int sampleRate) {
    return amplitude *
           static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(frame) / sampleRate));
}

/// The same sine on every channel, placed by the output's frame position, so blocks line up only when
/// the output reports positions right.
class ToneSource final : public Platform::Audio::AudioSource {
public:
    ToneSource(double frequency, float amplitude) : frequency_(frequency), amplitude_(amplitude) {}

    void render(std::span<float> destination, const Platform::Audio::AudioFormat& format,
                std::int64_t firstFrame) noexcept override {
        const auto channels = static_cast<std::size_t>(format.channelCount);
        std::int64_t frame = firstFrame;
        for (std::size_t i = 0; i + channels <= destination.size(); i += channels, ++frame) {
            const float value = toneSample(frequency_, amplitude_, frame, format.sampleRate);
            for (std::size_t c = 0; c < channels; ++c) destination[i + c] = value;
        }
    }

private:
    double frequency_;
    float amplitude_;
};

/// Counts the frames and calls it receives, and whether each block started where the previous one
/// ended on the output's clock; writes nothing.
class CountingSource final : public Platform::Audio::AudioSource {
public:
    void render(std::span<float> destination, const Platform::Audio::AudioFormat& format,
                std::int64_t firstFrame) noexcept override {
        const auto count = static_cast<std::int64_t>(destination.size()) / format.channelCount;
        if (calls.load() > 0 && firstFrame != nextFrame) gaps.fetch_add(1);
        nextFrame = firstFrame + count;
        frames.fetch_add(count);
        calls.fetch_add(1);
    }

    std::atomic<std::int64_t> frames{0};
    std::atomic<std::int64_t> calls{0};
    std::atomic<int> gaps{0};

private:
    std::int64_t nextFrame = 0;  // render thread only
};

}  // namespace AudioTestSupport
