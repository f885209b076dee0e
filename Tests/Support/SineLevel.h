#pragma once
// The level of one sine in recorded sound, whatever its phase and whatever else sounds with it at other
// frequencies, and the steps a cut leaves: what the sound tests measure.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <span>

namespace TestSupport {

/// The amplitude of the sine at `frequency` in `channel` of `samples` (interleaved, `channels` to a frame, at
/// `sampleRate`). Exact for a whole number of its cycles.
inline double sineAmplitude(std::span<const float> samples, int channels, int channel, int sampleRate,
                            double frequency) {
    double re = 0, im = 0;
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    for (std::size_t i = 0; i < frames; ++i) {
        const double v = samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)];
        const double phase = 2 * std::numbers::pi * frequency * static_cast<double>(i) / sampleRate;
        re += v * std::cos(phase);
        im += v * std::sin(phase);
    }
    return frames == 0 ? 0.0 : 2 * std::hypot(re, im) / static_cast<double>(frames);
}

/// The same in one channel `mono` over the 50 ms around `seconds` (a whole number of cycles of any frequency
/// that is a multiple of 20 Hz).
inline double sineAmplitudeAround(std::span<const float> mono, int sampleRate, double seconds, double frequency) {
    const auto half = static_cast<std::size_t>(sampleRate / 40);
    const auto centre = static_cast<std::size_t>(std::lround(seconds * sampleRate));
    if (centre < half || centre + half > mono.size()) return 0.0;
    return sineAmplitude(mono.subspan(centre - half, 2 * half), 1, 0, sampleRate, frequency);
}

/// The largest step between neighbouring samples of `mono`: a cut or a click shows as a step no smooth sound
/// takes.
inline double largestStep(std::span<const float> mono) {
    double largest = 0;
    for (std::size_t i = 1; i < mono.size(); ++i) largest = std::max(largest, double(std::abs(mono[i] - mono[i - 1])));
    return largest;
}

}  // namespace TestSupport
