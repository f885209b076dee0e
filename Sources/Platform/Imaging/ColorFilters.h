#pragma once
// Point colour filters: each output pixel depends only on the same input pixel.
//
// Every filter here works on the working-space colour with alpha divided out (straight colour
// c = (r, g, b) and alpha a), then multiplies alpha back in. Where a filter leaves alpha ≤ 0 the colour
// becomes 0. Nothing is clamped unless the filter says so. L(c) = 0.2126 r + 0.7152 g + 0.0722 b is the
// BT.709 luminance of linear colour. Consecutive point filters are fused when rendered.
//
// Filter                (registered name)       inputs (default)                        per pixel
// colorMatrix           "CIColorMatrix"          inputRVector (1,0,0,0) inputGVector     out_k = V_k · (r, g, b, a) +
// bias_k
//                                                (0,1,0,0) inputBVector (0,0,1,0)        for k = r, g, b, a (alpha too)
//                                                inputAVector (0,0,0,1) inputBiasVector 0
// colorControls         "CIColorControls"        inputSaturation 1, inputBrightness 0,   c ← L + s·(c − L); c ← c + b;
//                                                inputContrast 1                          c ← (c − 0.5)·k + 0.5  (in
//                                                that order)
// exposureAdjust        "CIExposureAdjust"       inputEV 0.5                              c ← c · 2^ev
// gammaAdjust           "CIGammaAdjust"          inputPower 0.75                          c ← sign(c)·|c|^p
// hueAdjust             "CIHueAdjust"            inputAngle 0 (radians)                   c rotated by the angle about
// the grey
//                                                                                         axis (1,1,1)/√3 (Rodrigues),
//                                                                                         so greys stay
// colorPolynomial       "CIColorPolynomial"      input{Red,Green,Blue,Alpha}Coefficients  x ← k0 + k1·x + k2·x² + k3·x³
// per
//                                                (0,1,0,0)                                component, alpha included
// colorClamp            "CIColorClamp"           inputMinComponents (0,0,0,0)             x ← min(max(x, lo), hi) per
// component,
//                                                inputMaxComponents (1,1,1,1)             alpha included
// vibrance              "CIVibrance"             inputAmount 0                            s = clamp(max(c) − min(c), 0,
// 1);
//                                                                                         f = 1 + amount·(1 − s); c ← L
//                                                                                         + f·(c − L)
// temperatureAndTint    "CITemperatureAndTint"   inputNeutral (6500, 0)                   c ← M·c with M the Bradford
// adaptation
//                                                inputTargetNeutral (6500, 0)             (via XYZ) from white
//                                                W(neutral) to white
//                                                                                         W(target); see below
// toneCurve             "CIToneCurve"            inputPoint0…4 (0,0) (0.25,0.25)          per colour component, on
// sRGB-encoded
//                                                (0.5,0.5) (0.75,0.75) (1,1)              values: monotone cubic
//                                                through the
//                                                                                         points; see below
//
// White of (temperature T in kelvin, tint t): the Planckian-locus chromaticity of T (Kim et al. cubic
// fit, T limited to 1667…25000 K), moved by t/3000 along the locus normal in CIE 1960 (u, v), towards
// green for positive t, with luminance Y = 1. Setting the neutral warmer than the target cools the
// picture and vice versa: the colour that was the neutral's white becomes the target's white.
//
// Tone curve: the five points are sorted by x; between them a Fritsch–Carlson monotone cubic Hermite
// spline; below the first and above the last point the end segments continue as straight lines with the
// end tangents. The curve is applied to each colour component after converting it to the sRGB
// encoding, and the result converted back to linear.
//
// Identity parameters (as listed by the defaults above, with ev 0 and power 1) return the input.

#include <array>
#include <functional>
#include <memory>

#include "Platform/Imaging/Color.h"
#include "Platform/Imaging/Geometry.h"
#include "Platform/Imaging/Image.h"

namespace Platform::Imaging {

namespace Internal {
class ComponentCurve;
}

class FilterRegistry;

struct ColorMatrixParameters {
    std::array<double, 4> red{1, 0, 0, 0};
    std::array<double, 4> green{0, 1, 0, 0};
    std::array<double, 4> blue{0, 0, 1, 0};
    std::array<double, 4> alpha{0, 0, 0, 1};
    std::array<double, 4> bias{0, 0, 0, 0};
};

struct ColorControlsParameters {
    double brightness = 0;
    double contrast = 1;
    double saturation = 1;
};

struct ColorPolynomialParameters {
    std::array<double, 4> red{0, 1, 0, 0};
    std::array<double, 4> green{0, 1, 0, 0};
    std::array<double, 4> blue{0, 1, 0, 0};
    std::array<double, 4> alpha{0, 1, 0, 0};
};

/// A white point given as colour temperature (kelvin) and tint.
struct WhitePoint {
    double temperature = 6500;
    double tint = 0;
};

using ToneCurvePoints = std::array<Point, 5>;
inline constexpr ToneCurvePoints identityToneCurve{{{0, 0}, {0.25, 0.25}, {0.5, 0.5}, {0.75, 0.75}, {1, 1}}};

Image colorMatrix(const Image& image, const ColorMatrixParameters& parameters);
Image colorControls(const Image& image, const ColorControlsParameters& parameters);
Image exposureAdjust(const Image& image, double ev);
Image gammaAdjust(const Image& image, double power);
Image hueAdjust(const Image& image, double angle);
Image colorPolynomial(const Image& image, const ColorPolynomialParameters& parameters);
Image colorClamp(const Image& image, const std::array<double, 4>& minimum, const std::array<double, 4>& maximum);
Image vibrance(const Image& image, double amount);
Image temperatureAndTint(const Image& image, const WhitePoint& neutral, const WhitePoint& targetNeutral);
Image toneCurve(const Image& image, const ToneCurvePoints& points);

/// A function of one channel value (working-space, straight colour).
using ChannelFunction = std::function<double(double)>;
/// Red, green and blue each through their own function; alpha untouched. The functions are sampled once
/// into tables on [1/64, 1] (linear interpolation between 4097 samples) and called exactly elsewhere, so they
/// must be safe to call from any thread. Fused with the neighbouring point filters.
Image channelFunctions(const Image& image, const std::array<ChannelFunction, 3>& functions);

/// Three channel functions sampled once, for applying to many images (a grade frame after frame) without
/// sampling them again. Copies share the tables.
class SampledChannelFunctions {
public:
    explicit SampledChannelFunctions(const std::array<ChannelFunction, 3>& functions);

private:
    friend Image channelFunctions(const Image& image, const SampledChannelFunctions& functions);
    std::array<std::shared_ptr<const Internal::ComponentCurve>, 3> curves_;
};

Image channelFunctions(const Image& image, const SampledChannelFunctions& functions);

/// The CIE xy chromaticity of a white point (exposed for tests).
Point whitePointChromaticity(const WhitePoint& white);

void registerColorFilters(FilterRegistry& registry);

}  // namespace Platform::Imaging
