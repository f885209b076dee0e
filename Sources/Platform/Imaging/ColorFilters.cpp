/*
 * Turns filter parameters into per-pixel colour operations and hands them to applyPointOp; no
 * function here walks the pixels itself. Most filters first test for neutral parameters and then
 * return the input image untouched; the others always build an op. White balance takes a longer
 * path: temperature and tint become a chromaticity, two chromaticities become an adaptation
 * matrix, and that matrix becomes an affine op. registerColorFilters publishes the same functions
 * by name, reading each input from FilterInputs and supplying a default where one is absent.
 */
#include "Platform/Imaging/ColorFilters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Platform/Imaging/FilterNames.h"
#include "Platform/Imaging/FilterRegistry.h"
#include "Platform/Imaging/Internal/ColorCodec.h"
#include "Platform/Imaging/Internal/PointOps.h"
#include "Platform/Imaging/Internal/ToneCurve.h"

namespace Platform::Imaging {

using namespace Internal;

namespace {

// The weights add up to 1. colorControls depends on that to leave greys unchanged at any
// saturation.
constexpr std::array<double, 3> kLuma{0.2126, 0.7152, 0.0722};

using Vector4 = std::array<double, 4>;

// Writes only the diagonal, so the result is a pure scale only as long as a default AffineColorOp
// has zeros everywhere else. colorControls adds its own bias afterwards.
AffineColorOp scaleOp(double factor) {
    AffineColorOp op;
    for (std::size_t i = 0; i < 3; ++i) op.m[i][i] = factor;
    return op;
}

// CIE 1960 (u, v) of an xy chromaticity, and back.
Point xyToUv(Point xy) {
    // For example xy (0.3127, 0.3290) gives d = 6.3226 and uv (0.1978, 0.3122); uvToXy takes that
    // back to the same xy.
    const double d = -2 * xy.x + 12 * xy.y + 3;
    return {4 * xy.x / d, 6 * xy.y / d};
}

Point uvToXy(Point uv) {
    const double d = 2 * uv.x - 8 * uv.y + 4;
    return {3 * uv.x / d, 2 * uv.y / d};
}

// Planckian locus chromaticity (Kim et al. cubic fits), 1667 K … 25000 K.
Point planckianXy(double kelvin) {
    // The fits hold only inside this range, so a temperature outside it gets the colour of the
    // nearest end: 1000 K gives the same result as 1667 K.
    const double t = std::clamp(kelvin, 1667.0, 25000.0);
    const double t1 = 1e3 / t, t2 = t1 * t1, t3 = t2 * t1;
    // x changes fit at 4000 K, while y is a cubic in x with a further split at 2222 K. For 6500 K,
    // t1 is 0.1538 and the result is about (0.3135, 0.3237).
    const double x = t <= 4000 ? -0.2661239 * t3 - 0.2343589 * t2 + 0.8776956 * t1 + 0.179910
                               : -3.0258469 * t3 + 2.1070379 * t2 + 0.2226347 * t1 + 0.240390;
    const double x2 = x * x, x3 = x2 * x;
    double y;
    if (t <= 2222) {
        y = -1.1063814 * x3 - 1.34811020 * x2 + 2.18555832 * x - 0.20219683;
    } else if (t <= 4000) {
        y = -0.9549476 * x3 - 1.37418593 * x2 + 2.09137015 * x - 0.16748867;
    } else {
        y = 3.0817580 * x3 - 5.87338670 * x2 + 3.75112997 * x - 0.37001483;
    }
    return {x, y};
}

// Maps XYZ to the cone-like responses in which adaptationOp scales one white to another.
Matrix3 bradford() {
    Matrix3 b;
    b.m = {{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
    return b;
}

std::array<double, 3> whiteXyz(const WhitePoint& white) {
    const Point xy = whitePointChromaticity(white);
    // Scales the chromaticity to luminance Y = 1, so two whites differ in colour only and
    // adaptation does not change brightness between them. (0.3135, 0.3237) becomes about (0.969,
    // 1, 1.121).
    return {xy.x / xy.y, 1.0, (1 - xy.x - xy.y) / xy.y};
}

AffineColorOp adaptationOp(const WhitePoint& from, const WhitePoint& to) {
    const Matrix3 b = bradford();
    const auto apply = [](const Matrix3& m, const std::array<double, 3>& v) {
        std::array<double, 3> r{};
        for (std::size_t i = 0; i < 3; ++i) r[i] = m.m[i][0] * v[0] + m.m[i][1] * v[1] + m.m[i][2] * v[2];
        return r;
    };
    const auto source = apply(b, whiteXyz(from));
    const auto target = apply(b, whiteXyz(to));
    Matrix3 gains;
    // One gain per cone response, chosen so that the source white lands exactly on the target
    // white. Equal whites would give gains of 1.
    for (std::size_t i = 0; i < 3; ++i) gains.m[i][i] = target[i] / source[i];
    const Matrix3 rgbToXyz = workingToXyz();
    // Read from right to left: working RGB to XYZ, to cone responses, apply the gains, then back
    // to XYZ and to RGB. Matrix products do not commute, so the order must stay.
    const Matrix3 m = rgbToXyz.inverse() * b.inverse() * gains * b * rgbToXyz;
    AffineColorOp op;
    op.m = m.m;
    return op;
}

std::array<float, 4> toFloats(const Vector4& v) { return {float(v[0]), float(v[1]), float(v[2]), float(v[3])}; }

Vector4 vector4(const FilterInputs& inputs, std::string_view key, const Vector4& fallback) {
    const auto v = inputs.vector(key);
    // An absent input takes the whole fallback; components are not merged one by one.
    if (!v) return fallback;
    return {v->at(0), v->at(1), v->at(2), v->at(3)};
}

Point point(const FilterInputs& inputs, std::string_view key, Point fallback) {
    const auto v = inputs.vector(key);
    return v ? Point{v->at(0), v->at(1)} : fallback;
}

// The input vector carries the temperature in its first component and the tint in its second.
WhitePoint whitePoint(const FilterInputs& inputs, std::string_view key) {
    const Point p = point(inputs, key, {6500, 0});
    return {p.x, p.y};
}

}  // namespace

Point whitePointChromaticity(const WhitePoint& white) {
    const Point xy = planckianXy(white.temperature);
    // Without tint the locus point is the answer, which also avoids rounding from the trip through
    // (u, v).
    if (white.tint == 0) return xy;
    // The locus normal in (u, v), pointing to larger v (towards green).
    const double t = std::clamp(white.temperature, 1668.0, 24999.0);
    // Differences over one kelvin either side give the tangent. The tighter clamp above keeps both
    // samples inside the range of planckianXy: at 1000 K both would otherwise collapse to the 1667
    // K point, and the division by length below would divide by zero.
    const Point before = xyToUv(planckianXy(t - 1)), after = xyToUv(planckianXy(t + 1));
    // Rotates the tangent (du, dv) by a quarter turn to (-dv, du).
    double nu = -(after.y - before.y), nv = after.x - before.x;
    const double length = std::hypot(nu, nv);
    nu /= length;
    nv /= length;
    // A line has two opposite normals; the flip picks the one with positive v, so the sign of the
    // tint keeps one meaning along the whole locus.
    if (nv < 0) {
        nu = -nu;
        nv = -nv;
    }
    const Point uv = xyToUv(xy);
    // A tint of 30 moves the white by 0.01 in (u, v).
    const double shift = white.tint / 3000;
    return uvToXy({uv.x + nu * shift, uv.y + nv * shift});
}

Image colorMatrix(const Image& image, const ColorMatrixParameters& p) {
    const ColorMatrixParameters identity;
    if (p.red == identity.red && p.green == identity.green && p.blue == identity.blue && p.alpha == identity.alpha &&
        p.bias == identity.bias) {
        return image;
    }
    // When alpha passes through unchanged and no colour row reads it, the matrix reduces to a 3×3
    // with bias on colour alone. A non-zero fourth entry in red, green or blue, or a change to
    // alpha, needs the full MatrixOp below.
    if (p.alpha == identity.alpha && p.bias[3] == 0 && p.red[3] == 0 && p.green[3] == 0 && p.blue[3] == 0) {
        AffineColorOp op;
        op.m = {
            {{p.red[0], p.red[1], p.red[2]}, {p.green[0], p.green[1], p.green[2]}, {p.blue[0], p.blue[1], p.blue[2]}}};
        op.bias = {p.bias[0], p.bias[1], p.bias[2]};
        return applyPointOp(image, op);
    }
    MatrixOp op;
    op.m = {toFloats(p.red), toFloats(p.green), toFloats(p.blue), toFloats(p.alpha)};
    op.bias = toFloats(p.bias);
    return applyPointOp(image, op);
}

Image colorControls(const Image& image, const ColorControlsParameters& p) {
    if (p.brightness == 0 && p.contrast == 1 && p.saturation == 1) return image;
    AffineColorOp saturation;
    for (std::size_t i = 0; i < 3; ++i) {
        // Blends the identity with a matrix whose rows are all the luma weights. With saturation
        // 0.5 the red row is (0.6063, 0.3576, 0.0361); with 0 every row is the same and the result
        // is grey.
        for (std::size_t j = 0; j < 3; ++j)
            saturation.m[i][j] = (1 - p.saturation) * kLuma[j] + (i == j ? p.saturation : 0);
    }
    AffineColorOp brightness;
    brightness.bias = {p.brightness, p.brightness, p.brightness};
    AffineColorOp contrast = scaleOp(p.contrast);
    // Expands (c − 0.5)·k + 0.5 into a scale and a bias. With contrast 2 the bias is −0.5, so 0.5
    // stays 0.5 and 0.75 becomes 1.
    const double pivot = 0.5 * (1 - p.contrast);
    contrast.bias = {pivot, pivot, pivot};
    // The three steps collapse into one affine op. Their order matters: contrast also scales the
    // brightness shift, so brightness 0.1 with contrast 2 adds 0.2.
    return applyPointOp(image, saturation.then(brightness).then(contrast));
}

Image exposureAdjust(const Image& image, double ev) {
    if (ev == 0) return image;
    // Each whole step doubles or halves the light: ev 1 multiplies by 2, ev −1 by 0.5.
    return applyPointOp(image, scaleOp(std::exp2(ev)));
}

Image gammaAdjust(const Image& image, double power) {
    if (power == 1) return image;
    return applyPointOp(image, CurveOp{std::make_shared<PowerCurve>(power)});
}

Image hueAdjust(const Image& image, double angle) {
    if (angle == 0) return image;
    // Rodrigues rotation about k = (1, 1, 1)/√3: R = cos·I + sin·[k]× + (1 − cos)·k·kᵀ.
    const double c = std::cos(angle), s = std::sin(angle) / std::numbers::sqrt3, t = (1 - c) / 3;
    AffineColorOp op;
    // Each row adds up to c + 3t = 1, which keeps greys fixed. At an angle of 2π/3, c is −0.5 and
    // s and t are both 0.5, so pure red (1, 0, 0) turns into pure green (0, 1, 0).
    op.m = {{{c + t, t - s, t + s}, {t + s, c + t, t - s}, {t - s, t + s, c + t}}};
    return applyPointOp(image, op);
}

Image colorPolynomial(const Image& image, const ColorPolynomialParameters& p) {
    const ColorPolynomialParameters identity;
    if (p.red == identity.red && p.green == identity.green && p.blue == identity.blue && p.alpha == identity.alpha) {
        return image;
    }
    return applyPointOp(image, PolynomialOp{{toFloats(p.red), toFloats(p.green), toFloats(p.blue), toFloats(p.alpha)}});
}

Image colorClamp(const Image& image, const std::array<double, 4>& minimum, const std::array<double, 4>& maximum) {
    // There is no early return, because even the default limits 0 and 1 change pixels outside that
    // range.
    return applyPointOp(image, ClampOp{toFloats(minimum), toFloats(maximum)});
}

Image vibrance(const Image& image, double amount) {
    if (amount == 0) return image;
    return applyPointOp(image, VibranceOp{float(amount)});
}

Image temperatureAndTint(const Image& image, const WhitePoint& neutral, const WhitePoint& targetNeutral) {
    // Compares the parameters as given, before the temperature is limited, so 1000 K and 1500 K
    // still go through the matrix although they share one white.
    if (neutral.temperature == targetNeutral.temperature && neutral.tint == targetNeutral.tint) return image;
    return applyPointOp(image, adaptationOp(neutral, targetNeutral));
}

SampledChannelFunctions::SampledChannelFunctions(const std::array<ChannelFunction, 3>& functions) {
    // The curves are built here and nowhere else, so applying the object to a further image just
    // hands over the shared pointers.
    for (std::size_t k = 0; k < 3; ++k) curves_[k] = std::make_shared<FunctionCurve>(functions[k]);
}

Image channelFunctions(const Image& image, const SampledChannelFunctions& functions) {
    return applyPointOp(image, ChannelCurvesOp{functions.curves_});
}

Image channelFunctions(const Image& image, const std::array<ChannelFunction, 3>& functions) {
    // Builds new curves on every call; for repeated use, keep a SampledChannelFunctions and call
    // the other overload.
    return channelFunctions(image, SampledChannelFunctions(functions));
}

Image toneCurve(const Image& image, const ToneCurvePoints& points) {
    // The comparison is by position, so the identity points in another order still build a curve.
    if (points == identityToneCurve) return image;
    return applyPointOp(image, CurveOp{std::make_shared<ToneCurve>(points)});
}

void registerColorFilters(FilterRegistry& registry) {
    namespace Key = InputKey;
    const auto withImage = [](auto body) {
        // The body is captured by value because the registry keeps the callable after this
        // function returns. A missing image ends the filter with no output before the body reads
        // anything else.
        return [body](const FilterInputs& inputs) -> std::optional<Image> {
            const auto image = inputs.image(Key::image);
            if (!image) return std::nullopt;
            return body(*image, inputs);
        };
    };
    registry.add(std::string(FilterName::colorMatrix), withImage([](const Image& image, const FilterInputs& in) {
                     // Starts as the identity, so each absent vector leaves its own row neutral.
                     ColorMatrixParameters p;
                     p.red = vector4(in, Key::rVector, p.red);
                     p.green = vector4(in, Key::gVector, p.green);
                     p.blue = vector4(in, Key::bVector, p.blue);
                     p.alpha = vector4(in, Key::aVector, p.alpha);
                     p.bias = vector4(in, Key::biasVector, p.bias);
                     return colorMatrix(image, p);
                 }));
    registry.add(std::string(FilterName::colorControls), withImage([](const Image& image, const FilterInputs& in) {
                     return colorControls(image, {in.number(Key::brightness, 0), in.number(Key::contrast, 1),
                                                  in.number(Key::saturation, 1)});
                 }));
    registry.add(std::string(FilterName::exposureAdjust), withImage([](const Image& image, const FilterInputs& in) {
                     // The default is not neutral: without an input the filter still brightens by
                     // about 1.41.
                     return exposureAdjust(image, in.number(Key::ev, 0.5));
                 }));
    registry.add(std::string(FilterName::gammaAdjust), withImage([](const Image& image, const FilterInputs& in) {
                     // Also not neutral by default: 0.25 becomes about 0.354.
                     return gammaAdjust(image, in.number(Key::power, 0.75));
                 }));
    registry.add(std::string(FilterName::hueAdjust), withImage([](const Image& image, const FilterInputs& in) {
                     return hueAdjust(image, in.number(Key::angle, 0));
                 }));
    registry.add(std::string(FilterName::colorPolynomial), withImage([](const Image& image, const FilterInputs& in) {
                     ColorPolynomialParameters p;
                     p.red = vector4(in, Key::redCoefficients, p.red);
                     p.green = vector4(in, Key::greenCoefficients, p.green);
                     p.blue = vector4(in, Key::blueCoefficients, p.blue);
                     p.alpha = vector4(in, Key::alphaCoefficients, p.alpha);
                     return colorPolynomial(image, p);
                 }));
    registry.add(std::string(FilterName::colorClamp), withImage([](const Image& image, const FilterInputs& in) {
                     return colorClamp(image, vector4(in, Key::minComponents, {0, 0, 0, 0}),
                                       vector4(in, Key::maxComponents, {1, 1, 1, 1}));
                 }));
    registry.add(std::string(FilterName::vibrance), withImage([](const Image& image, const FilterInputs& in) {
                     return vibrance(image, in.number(Key::amount, 0));
                 }));
    registry.add(std::string(FilterName::temperatureAndTint), withImage([](const Image& image, const FilterInputs& in) {
                     return temperatureAndTint(image, whitePoint(in, Key::neutral), whitePoint(in, Key::targetNeutral));
                 }));
    registry.add(std::string(FilterName::toneCurve), withImage([](const Image& image, const FilterInputs& in) {
                     ToneCurvePoints points = identityToneCurve;
                     const std::string_view keys[5] = {Key::point0, Key::point1, Key::point2, Key::point3, Key::point4};
                     // Keys and points pair up by index, and a missing point stays on the identity
                     // diagonal.
                     for (std::size_t i = 0; i < points.size(); ++i) points[i] = point(in, keys[i], points[i]);
                     return toneCurve(image, points);
                 }));
}

}  // namespace Platform::Imaging
