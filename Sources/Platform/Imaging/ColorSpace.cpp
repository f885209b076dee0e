/*
 * Holds the lookup between colour spaces and their names, and the scalar transfer curves in both
 * directions. The sRGB and BT.709 curves mirror negative input through oddExtended, while the PQ
 * and HLG curves treat it as 0.
 */
#include "Platform/Imaging/ColorSpace.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace Platform::Imaging {

namespace {

// A space without an entry here gets an empty name and cannot be found by name, so extend the
// table along with the enum.
constexpr std::array<std::pair<ColorSpace, std::string_view>, 9> kNames{{
    {ColorSpace::sRGB, "sRGB"},
    {ColorSpace::itur709, "itur709"},
    {ColorSpace::extendedLinearSRGB, "extendedLinearSRGB"},
    {ColorSpace::displayP3, "displayP3"},
    {ColorSpace::extendedLinearDisplayP3, "extendedLinearDisplayP3"},
    {ColorSpace::itur2020, "itur2020"},
    {ColorSpace::itur2100PQ, "itur2100PQ"},
    {ColorSpace::itur2100HLG, "itur2100HLG"},
    {ColorSpace::unmanaged, "unmanaged"},
}};

// Odd extension: negative values mirror the positive curve.
template <typename F>
double oddExtended(double v, F curve) {
    // The curve receives the magnitude, which keeps a negative base out of std::pow, where a
    // fractional exponent would give NaN.
    return v < 0 ? -curve(-v) : curve(v);
}

constexpr double kPqM1 = 0.1593017578125;
constexpr double kPqM2 = 78.84375;
constexpr double kPqC1 = 0.8359375;
constexpr double kPqC2 = 18.8515625;
constexpr double kPqC3 = 18.6875;

constexpr double kHlgA = 0.17883277;
constexpr double kHlgB = 0.28466892;
constexpr double kHlgC = 0.559910729529562;

}  // namespace

std::string_view colorSpaceName(ColorSpace space) {
    for (const auto& [value, name] : kNames) {
        if (value == space) return name;
    }
    return {};
}

std::optional<ColorSpace> colorSpaceNamed(std::string_view name) {
    for (const auto& [value, spelled] : kNames) {
        // The match is exact, including case.
        if (spelled == name) return value;
    }
    return std::nullopt;
}

namespace Transfer {

double srgbToLinear(double v) {
    return oddExtended(v, [](double x) { return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4); });
}

double linearToSrgb(double v) {
    return oddExtended(v, [](double x) { return x <= 0.0031308 ? x * 12.92 : 1.055 * std::pow(x, 1 / 2.4) - 0.055; });
}

double bt709ToLinear(double v) {
    return oddExtended(v, [](double x) { return x < 0.081 ? x / 4.5 : std::pow((x + 0.099) / 1.099, 1 / 0.45); });
}

double linearToBt709(double v) {
    return oddExtended(v, [](double x) { return x < 0.018 ? x * 4.5 : 1.099 * std::pow(x, 0.45) - 0.099; });
}

double pqToNits(double signal) {
    const double p = std::pow(std::max(signal, 0.0), 1 / kPqM2);
    const double d = kPqC2 - kPqC3 * p;
    if (!(d > 0)) return 0;
    // At signal 1, p is 1 and both parts of the fraction are 0.1640625, giving 10000. The max
    // turns signals too small to reach kPqC1 into 0.
    return std::pow(std::max(p - kPqC1, 0.0) / d, 1 / kPqM1) * 10000;
}

double nitsToPq(double nits) {
    const double y = std::max(nits, 0.0) / 10000;
    const double a = std::pow(y, kPqM1);
    // 10000 nits gives 1; 0 nits gives about 7e-7, not exactly 0.
    return std::pow((kPqC1 + kPqC2 * a) / (1 + kPqC3 * a), kPqM2);
}

double hlgToScene(double signal) {
    if (signal <= 0) return 0;
    // Both branches meet at signal 0.5, where each gives 1/12, the threshold sceneToHlg uses.
    if (signal <= 0.5) return signal * signal / 3;
    return (std::exp((signal - kHlgC) / kHlgA) + kHlgB) / 12;
}

double sceneToHlg(double scene) {
    if (scene <= 0) return 0;
    if (scene <= 1.0 / 12) return std::sqrt(3 * scene);
    return kHlgA * std::log(12 * scene - kHlgB) + kHlgC;
}

}  // namespace Transfer

}  // namespace Platform::Imaging
