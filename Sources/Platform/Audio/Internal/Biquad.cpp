/*
 * Turns a band's shape, frequency, gain and Q into second-order filter coefficients, and evaluates
 * the response they give. A width in octaves is first converted by qFromBandwidth, whose result
 * then serves as designBiquad's `q`. The functions share no state. Frequencies must lie strictly
 * between 0 and half the sample rate: at 0 the bandwidth relation divides zero by zero.
 */
#include "Platform/Audio/Internal/Biquad.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace Platform::Audio::Internal {

BiquadCoefficients designBiquad(BiquadShape shape, double sampleRate, double frequency, double gainDecibels, double q) {
    const double w0 = 2.0 * std::numbers::pi * frequency / sampleRate;
    const double cosW = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * q);
    // The square root of the linear amplitude, because a peak or shelf reaches a²: +40 dB gives a
    // = 10 and a gain of 100.
    const double a = std::pow(10.0, gainDecibels / 40.0);
    const double shelfRoot = 2.0 * std::sqrt(a) * alpha;
    double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    switch (shape) {
    case BiquadShape::lowPass:
        b0 = b2 = (1.0 - cosW) / 2.0;
        b1 = 1.0 - cosW;
        a0 = 1.0 + alpha, a1 = -2.0 * cosW, a2 = 1.0 - alpha;
        break;
    case BiquadShape::highPass:
        b0 = b2 = (1.0 + cosW) / 2.0;
        b1 = -(1.0 + cosW);
        a0 = 1.0 + alpha, a1 = -2.0 * cosW, a2 = 1.0 - alpha;
        break;
    case BiquadShape::bandPass:
        b0 = alpha, b1 = 0.0, b2 = -alpha;
        a0 = 1.0 + alpha, a1 = -2.0 * cosW, a2 = 1.0 - alpha;
        break;
    case BiquadShape::notch:
        b0 = 1.0, b1 = -2.0 * cosW, b2 = 1.0;
        a0 = 1.0 + alpha, a1 = -2.0 * cosW, a2 = 1.0 - alpha;
        break;
    case BiquadShape::peaking:
        b0 = 1.0 + alpha * a, b1 = -2.0 * cosW, b2 = 1.0 - alpha * a;
        a0 = 1.0 + alpha / a, a1 = -2.0 * cosW, a2 = 1.0 - alpha / a;
        break;
    case BiquadShape::lowShelf:
        b0 = a * ((a + 1) - (a - 1) * cosW + shelfRoot);
        b1 = 2 * a * ((a - 1) - (a + 1) * cosW);
        b2 = a * ((a + 1) - (a - 1) * cosW - shelfRoot);
        a0 = (a + 1) + (a - 1) * cosW + shelfRoot;
        a1 = -2 * ((a - 1) + (a + 1) * cosW);
        a2 = (a + 1) + (a - 1) * cosW - shelfRoot;
        break;
    case BiquadShape::highShelf:
        b0 = a * ((a + 1) + (a - 1) * cosW + shelfRoot);
        b1 = -2 * a * ((a - 1) + (a + 1) * cosW);
        b2 = a * ((a + 1) + (a - 1) * cosW - shelfRoot);
        a0 = (a + 1) - (a - 1) * cosW + shelfRoot;
        a1 = 2 * ((a - 1) - (a + 1) * cosW);
        a2 = (a + 1) - (a - 1) * cosW - shelfRoot;
        break;
    }
    // Dividing by a0 lets the filter loop take it as 1; the order is that of the struct's fields.
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

// Equates the two expressions for alpha and solves for Q. At low frequencies w0/sin(w0) is near 1,
// so one octave gives 1 / (2·sinh(0.3466)), about 1.41; towards Nyquist the ratio grows and Q
// falls.
double qFromBandwidth(double octaves, double frequency, double sampleRate) {
    const double w0 = 2.0 * std::numbers::pi * frequency / sampleRate;
    const double sinW = std::sin(w0);
    // alpha = sin(w0)·sinh(ln2/2 · BW · w0/sin(w0)) and alpha = sin(w0)/(2Q).
    return 1.0 / (2.0 * std::sinh(std::numbers::ln2 / 2.0 * octaves * w0 / sinW));
}

double magnitudeDecibels(const BiquadCoefficients& c, double hertz, double sampleRate) {
    const double w = 2.0 * std::numbers::pi * hertz / sampleRate;
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    const auto h = (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2);
    // The floor keeps the logarithm finite where the response is zero, as at a notch's centre:
    // -6000 dB at the lowest.
    return 20.0 * std::log10(std::max(std::abs(h), 1e-300));
}

}  // namespace Platform::Audio::Internal
