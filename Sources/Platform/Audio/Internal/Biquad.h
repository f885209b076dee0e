#pragma once
// Biquad: the RBJ-cookbook second-order filters ("Cookbook formulae for audio EQ biquad filter
// coefficients", R. Bristow-Johnson), their magnitude response, and a transposed direct form II filter
// in double precision (single precision is too noisy for low shelves at high sample rates).

#include <array>
#include <cstddef>

namespace Platform::Audio::Internal {

/// Coefficients normalised by a0.
struct BiquadCoefficients {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

enum class BiquadShape { lowPass, highPass, bandPass, notch, peaking, lowShelf, highShelf };

/// `frequency` in Hz (already within 0 … Nyquist), `gainDecibels` for peaking and shelves, `q` the
/// quality factor.
BiquadCoefficients designBiquad(BiquadShape shape, double sampleRate, double frequency, double gainDecibels, double q);
/// The Q of a band `octaves` wide at `frequency` (the cookbook's bandwidth relation, bilinear warping
/// included).
double qFromBandwidth(double octaves, double frequency, double sampleRate);
/// |H(e^jω)| in dB at `hertz`.
double magnitudeDecibels(const BiquadCoefficients& c, double hertz, double sampleRate);

struct BiquadState {
    BiquadCoefficients coefficients;
    double z1 = 0.0, z2 = 0.0;

    void clear() { z1 = z2 = 0.0; }
    void process(float* samples, std::size_t count) noexcept {
        const auto& c = coefficients;
        for (std::size_t i = 0; i < count; ++i) {
            const double x = samples[i];
            const double y = c.b0 * x + z1;
            z1 = (c.b1 * x + z2) - c.a1 * y;  // the parts not waiting on y first: a shorter recursion
            z2 = c.b2 * x - c.a2 * y;
            samples[i] = static_cast<float>(y);
        }
    }
};

/// Runs a cascade of `N` filters (each a pair: one per channel) over two channels in one pass, so the
/// memory is walked once and the recursions overlap; the two channels share SIMD lanes. Each stage's
/// output is rounded to float before the next stage, exactly as running the stages one after another.
template <std::size_t N>
inline void processPairCascade(BiquadState* const* first, float* firstSamples, BiquadState* const* second,
                               float* secondSamples, std::size_t count) noexcept {
    using Lanes = double __attribute__((vector_size(16)));  // [first channel, second channel]
    using FloatLanes = float __attribute__((vector_size(8)));
    struct Stage {
        Lanes b0, b1, b2, a1, a2, z1, z2;
    };
    std::array<Stage, N> stages;
    for (std::size_t k = 0; k < N; ++k) {
        const BiquadCoefficients& c1 = first[k]->coefficients;
        const BiquadCoefficients& c2 = second[k]->coefficients;
        stages[k] = {Lanes{c1.b0, c2.b0},
                     Lanes{c1.b1, c2.b1},
                     Lanes{c1.b2, c2.b2},
                     Lanes{c1.a1, c2.a1},
                     Lanes{c1.a2, c2.a2},
                     Lanes{first[k]->z1, second[k]->z1},
                     Lanes{first[k]->z2, second[k]->z2}};
    }
    for (std::size_t i = 0; i < count; ++i) {
        FloatLanes samples{firstSamples[i], secondSamples[i]};
#pragma GCC unroll 4
        for (std::size_t k = 0; k < N; ++k) {
            Stage& s = stages[k];
            const Lanes x = __builtin_convertvector(samples, Lanes);
            const Lanes y = s.b0 * x + s.z1;
            s.z1 = (s.b1 * x + s.z2) - s.a1 * y;  // as in BiquadState::process
            s.z2 = s.b2 * x - s.a2 * y;
            samples = __builtin_convertvector(y, FloatLanes);
        }
        firstSamples[i] = samples[0];
        secondSamples[i] = samples[1];
    }
    for (std::size_t k = 0; k < N; ++k) {
        first[k]->z1 = stages[k].z1[0], first[k]->z2 = stages[k].z2[0];
        second[k]->z1 = stages[k].z1[1], second[k]->z2 = stages[k].z2[1];
    }
}

}  // namespace Platform::Audio::Internal
