#pragma once
// Helpers for the DSP and graph tests: test signals, running a unit or an ffmpeg filter over a signal,
// and level measurements. Signals are interleaved float frames.

#include <cmath>
#include <complex>
#include <cstring>
#include <cstddef>
#include <filesystem>
#include <numbers>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Audio/AudioBlock.h"
#include "Platform/Audio/EffectUnit.h"
#include "Support/Subprocess.h"
#include "Support/TempDir.h"

namespace DspTest {

constexpr int sampleRate = 48000;
constexpr Platform::Audio::AudioFormat stereo{sampleRate, 2};

inline std::size_t framesOf(std::span<const float> signal, int channels) {
    return signal.size() / static_cast<std::size_t>(channels);
}

/// `frames` frames of a sine of `amplitude` on every channel.
inline std::vector<float> sine(double hertz, double amplitude, std::size_t frames, int channels = 2) {
    std::vector<float> signal(frames * static_cast<std::size_t>(channels));
    for (std::size_t f = 0; f < frames; ++f) {
        const auto value = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hertz * f / sampleRate));
        for (int c = 0; c < channels; ++c)
            signal[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = value;
    }
    return signal;
}

/// Uniform white noise in -amplitude … amplitude, the same seed every run.
inline std::vector<float> noise(double amplitude, std::size_t frames, int channels = 2) {
    std::mt19937 generator(12345);
    std::uniform_real_distribution<float> distribution(static_cast<float>(-amplitude), static_cast<float>(amplitude));
    std::vector<float> signal(frames * static_cast<std::size_t>(channels));
    for (float& sample : signal) sample = distribution(generator);
    return signal;
}

/// Runs `unit` (prepared here for `format`) over `signal` in blocks of `blockFrames`.
inline std::vector<float> processThrough(Platform::Audio::EffectUnit& unit, std::span<const float> signal,
                                         Platform::Audio::AudioFormat format = stereo, std::size_t blockFrames = 1024) {
    unit.prepare(format, blockFrames);
    Platform::Audio::AudioBuffer buffer(format.channelCount, blockFrames);
    std::vector<float> output(signal.size());
    const std::size_t frames = framesOf(signal, format.channelCount);
    for (std::size_t start = 0; start < frames; start += blockFrames) {
        const std::size_t length = std::min(blockFrames, frames - start);
        const auto samples = format.sampleCount(length);
        auto block = buffer.block(length);
        Platform::Audio::deinterleave(signal.subspan(format.sampleCount(start), samples), block);
        unit.render(block);
        Platform::Audio::interleave(block, std::span<float>(output).subspan(format.sampleCount(start), samples));
    }
    return output;
}

/// The amplitude of the `hertz` component of one channel over [first, first + count) frames (one DFT
/// bin; `count` should span whole cycles), in dB.
inline double toneLevelDecibels(std::span<const float> signal, int channels, int channel, double hertz,
                                std::size_t first, std::size_t count) {
    std::complex<double> sum = 0.0;
    for (std::size_t f = first; f < first + count; ++f) {
        const double phase = 2.0 * std::numbers::pi * hertz * static_cast<double>(f) / sampleRate;
        sum += static_cast<double>(signal[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)]) *
               std::polar(1.0, -phase);
    }
    return 20.0 * std::log10(std::max(2.0 * std::abs(sum) / static_cast<double>(count), 1e-300));
}

/// RMS of one channel over [first, first + count) frames, in dB.
inline double rmsDecibels(std::span<const float> signal, int channels, int channel, std::size_t first,
                          std::size_t count) {
    double sum = 0.0;
    for (std::size_t f = first; f < first + count; ++f) {
        const double v = signal[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)];
        sum += v * v;
    }
    return 10.0 * std::log10(std::max(sum / static_cast<double>(count), 1e-300));
}

inline bool allFinite(std::span<const float> signal) {
    for (const float sample : signal)
        if (!std::isfinite(sample)) return false;
    return true;
}

inline float peak(std::span<const float> signal) {
    float result = 0.0f;
    for (const float sample : signal) result = std::max(result, std::abs(sample));
    return result;
}

/// Runs the ffmpeg command line's audio filter graph `filter` over `signal` (raw 32-bit float in and out,
/// no resampling) and returns what it writes.
inline std::vector<float> ffmpegFilter(const std::string& filter, std::span<const float> signal,
                                       Platform::Audio::AudioFormat format = stereo) {
    TestSupport::TempDir dir("orvanta-dsp");
    const auto input = dir / "in.f32";
    const auto output = dir / "out.f32";
    TestSupport::writeFile(input, std::string(reinterpret_cast<const char*>(signal.data()), signal.size_bytes()));
    const std::string rate = std::to_string(format.sampleRate);
    const std::string channels = std::to_string(format.channelCount);
    const auto result = TestSupport::runProcess(
        {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error",        "-f",  "f32le",        "-ar",
         rate,     "-ac",      channels,       "-i",        input.string(), "-af", filter,         "-f",
         "f32le",  "-ar",      rate,           "-ac",       channels,       "-y",  output.string()});
    if (result.exitCode != 0) throw std::runtime_error("ffmpeg failed: " + result.output);
    const std::string bytes = TestSupport::readFile(output);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

}  // namespace DspTest
