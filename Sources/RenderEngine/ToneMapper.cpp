/*
 * Compresses linear HDR light into an SDR range with one of three curves, and converts between
 * enum and text names. The PQ and HLG conversions only forward to the imaging layer. Each curve
 * computes a raw value, then a shared final step limits it.
 */
#include "RenderEngine/ToneMapper.h"

#include "Platform/Imaging/ColorSpace.h"

#include <algorithm>
#include <cmath>

namespace RenderEngine {
namespace {

// Hable's filmic curve, normalised so that its white point 11.2 maps to 1.
double hableCurve(double x) {
    constexpr double a = 0.15, b = 0.50, c = 0.10, d = 0.20, e = 0.02, f = 0.30;
    // Subtracting e / f makes black stay black: at x = 0 the fraction is 0.004 / 0.06, which
    // equals 0.02 / 0.30.
    return (x * (a * x + c * b) + d * e) / (x * (a * x + b) + d * f) - e / f;
}
// The reciprocal of hableCurve(11.2), which is about 0.7251.
constexpr double hableWhiteScale = 1.3790642466494378;

// Same order as the enumerators, since both lookups convert between index and enum by cast.
constexpr std::string_view methodNames[] = {"reinhard", "aces", "hable"};

}  // namespace

std::string_view name(ToneMappingMethod method) { return methodNames[static_cast<int>(method)]; }

std::optional<ToneMappingMethod> toneMappingMethodNamed(std::string_view text) {
    for (int i = 0; i < 3; ++i)
        if (methodNames[i] == text) return static_cast<ToneMappingMethod>(i);
    return std::nullopt;
}

namespace ToneMapper {

// The transfer curves are the imaging layer's; these are their names in the tone mapper.
double pqToLinear(double signal) { return Platform::Imaging::Transfer::pqToNits(signal); }
double linearToPQ(double nits) { return Platform::Imaging::Transfer::nitsToPq(nits); }
double hlgToLinear(double signal) { return Platform::Imaging::Transfer::hlgToScene(signal); }
double linearToHLG(double light) { return Platform::Imaging::Transfer::sceneToHlg(light); }

double hdrToSDR(double x, ToneMappingMethod method, double maxOutput) {
    double v = 0;
    switch (method) {
    case ToneMappingMethod::reinhard:
        v = x / (x + 1) * maxOutput;
        break;
    case ToneMappingMethod::aces: {
        const double e = x * (2.51 * x + 0.03) / (x * (2.43 * x + 0.59) + 0.14);
        // The fraction tends to 2.51 / 2.43, about 1.03, for bright input, hence the cap at 1.
        v = e <= 0 ? 0 : (e > 1 ? maxOutput : e * maxOutput);
        break;
    }
    case ToneMappingMethod::hable:
        // Input above 11.2 scales past 1 and is cut by the limit at the end.
        v = hableCurve(x) * hableWhiteScale * maxOutput;
        break;
    }
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(v > 0)) return 0;
    return v > maxOutput ? maxOutput : v;
}

std::array<double, 3> hdrToSDR(double r, double g, double b, ToneMappingMethod method, double maxOutput) {
    // Channel ratios can shift: Reinhard with maxOutput 1 turns (3, 1, 0) into (0.75, 0.5, 0).
    return {hdrToSDR(r, method, maxOutput), hdrToSDR(g, method, maxOutput), hdrToSDR(b, method, maxOutput)};
}

}  // namespace ToneMapper
}  // namespace RenderEngine
