/*
 * Builds, for each colour space, what is needed to convert pixels to and from the working space:
 * transfer curves, byte tables and, where the primaries differ, a pair of matrices. `traitsOf`
 * describes a space by its two curves and its primaries, and the `ColorCodec` constructor turns
 * that into tables. `ColorCodec::of` makes all the codecs together on its first call and then
 * hands out references to them. The large table for premultiplied bytes is left out of that and
 * filled when first asked for.
 */
#include "Platform/Imaging/Internal/ColorCodec.h"

#include <algorithm>
#include <cmath>

namespace Platform::Imaging::Internal {

namespace {

struct Chromaticities {
    double rx, ry, gx, gy, bx, by;
};

constexpr Chromaticities kBt709{0.64, 0.33, 0.30, 0.60, 0.15, 0.06};
constexpr Chromaticities kDisplayP3{0.680, 0.320, 0.265, 0.690, 0.150, 0.060};
constexpr Chromaticities kBt2020{0.708, 0.292, 0.170, 0.797, 0.131, 0.046};
constexpr double kD65x = 0.3127;
constexpr double kD65y = 0.3290;

// Working 1.0 in absolute light for PQ, and the HLG scene light of its reference white (signal 0.75).
constexpr double kReferenceWhiteNits = 203;
const double kHlgReferenceScene = Transfer::hlgToScene(0.75);

// Finds the matrix from linear RGB to XYZ. Each primary gives a column with Y = 1; solving for the
// white point then yields the scale of each column, so that RGB (1, 1, 1) lands on D65, about
// (0.9505, 1, 1.0891).
Matrix3 rgbToXyz(const Chromaticities& p) {
    auto column = [](double x, double y) { return std::array<double, 3>{x / y, 1.0, (1 - x - y) / y}; };
    const auto r = column(p.rx, p.ry), g = column(p.gx, p.gy), b = column(p.bx, p.by);
    Matrix3 primaries;
    for (int i = 0; i < 3; ++i) primaries.m[i] = {r[i], g[i], b[i]};
    const auto white = column(kD65x, kD65y);
    const Matrix3 inverse = primaries.inverse();
    std::array<double, 3> scale{};
    for (int i = 0; i < 3; ++i) {
        scale[i] = inverse.m[i][0] * white[0] + inverse.m[i][1] * white[1] + inverse.m[i][2] * white[2];
    }
    Matrix3 result;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) result.m[i][j] = primaries.m[i][j] * scale[j];
    }
    return result;
}

// Also serves as a marker: the `ColorCodec` constructor compares against this function's address,
// so another function returning its argument would not count as identity.
double identityCurve(double v) { return v; }
// Absolute light is divided by reference white, so 203 nits decodes to 1.0 and 1015 nits to 5.0;
// `pqEncode` multiplies it back.
double pqDecode(double v) { return Transfer::pqToNits(v) / kReferenceWhiteNits; }
double pqEncode(double v) { return Transfer::nitsToPq(v * kReferenceWhiteNits); }
double hlgDecode(double v) { return Transfer::hlgToScene(v) / kHlgReferenceScene; }
double hlgEncode(double v) { return Transfer::sceneToHlg(v * kHlgReferenceScene); }

struct SpaceTraits {
    CurveTable::Function decode;
    CurveTable::Function encode;
    bool tabulated;
    const Chromaticities* primaries;  // null: the working primaries
};

SpaceTraits traitsOf(ColorSpace space) {
    switch (space) {
    case ColorSpace::sRGB:
        return {Transfer::srgbToLinear, Transfer::linearToSrgb, true, nullptr};
    case ColorSpace::itur709:
        return {Transfer::bt709ToLinear, Transfer::linearToBt709, true, nullptr};
    case ColorSpace::extendedLinearSRGB:
        return {identityCurve, identityCurve, false, nullptr};
    case ColorSpace::displayP3:
        return {Transfer::srgbToLinear, Transfer::linearToSrgb, true, &kDisplayP3};
    case ColorSpace::extendedLinearDisplayP3:
        return {identityCurve, identityCurve, false, &kDisplayP3};
    case ColorSpace::itur2020:
        return {Transfer::bt709ToLinear, Transfer::linearToBt709, true, &kBt2020};
    case ColorSpace::itur2100PQ:
        return {pqDecode, pqEncode, false, &kBt2020};
    case ColorSpace::itur2100HLG:
        return {hlgDecode, hlgEncode, false, &kBt2020};
    case ColorSpace::unmanaged:
        break;
    }
    // Unmanaged numbers pass through unchanged, with no curve and no matrix.
    return {identityCurve, identityCurve, false, nullptr};
}

}  // namespace

// Applied to a column vector, the product performs `o` first and this matrix second.
Matrix3 Matrix3::operator*(const Matrix3& o) const {
    Matrix3 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
    }
    return r;
}

// Cofactors over the determinant. The determinant is not tested, so the matrix must be invertible;
// primaries that form a real triangle meet this.
Matrix3 Matrix3::inverse() const {
    const auto& a = m;
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    Matrix3 r;
    r.m[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) / det;
    r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / det;
    r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det;
    r.m[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) / det;
    r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det;
    r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / det;
    r.m[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) / det;
    r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / det;
    r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det;
    return r;
}

Matrix3 workingToXyz() { return rgbToXyz(kBt709); }

// Samples both ends, hence `<=`: kSegments segments need kSegments + 1 values. The samples are
// taken whether or not `tabulated` is set.
CurveTable::CurveTable(Function exact, bool tabulated) : exact_(exact), tabulated_(tabulated) {
    for (int i = 0; i <= kSegments; ++i) values_[std::size_t(i)] = float(exact(double(i) / kSegmentsPerUnit));
}

const ColorCodec& ColorCodec::of(ColorSpace space) {
    // The order must match the enumerators' values, since the lookup below indexes by them; a new
    // space needs its entry at the same position. Initialisation of a local static is thread-safe,
    // and the first caller pays for every codec's tables.
    static const std::array<ColorCodec, 9> codecs{ColorCodec(ColorSpace::sRGB),
                                                  ColorCodec(ColorSpace::itur709),
                                                  ColorCodec(ColorSpace::extendedLinearSRGB),
                                                  ColorCodec(ColorSpace::displayP3),
                                                  ColorCodec(ColorSpace::extendedLinearDisplayP3),
                                                  ColorCodec(ColorSpace::itur2020),
                                                  ColorCodec(ColorSpace::itur2100PQ),
                                                  ColorCodec(ColorSpace::itur2100HLG),
                                                  ColorCodec(ColorSpace::unmanaged)};
    return codecs[std::size_t(space)];
}

const float* ColorCodec::premultipliedDecode() const {
    LazyTable& table = *premultipliedDecode_;
    // Concurrent first callers wait here until the table is complete. Later calls leave it alone,
    // so the returned pointer stays valid.
    std::call_once(table.made, [&] {
        table.values.assign(256 * 256, 0.0f);
        // Rows 0 and 255 stay zero: transparent pixels have no colour to recover, and opaque ones
        // are read from the 256-entry table. For a = 128 and c = 64, entry 32832 holds the decoded
        // value of 64 / 128 = 0.5.
        for (int a = 1; a < 255; ++a) {
            // The expression the pixel decoder evaluates, so each entry is its float exactly.
            const float inverse = 255.0f / float(a);
            for (int c = 0; c < 256; ++c)
                table.values[std::size_t(a * 256 + c)] = decode(float(c) * (1.0f / 255.0f) * inverse);
        }
    });
    return table.values.data();
}

ColorCodec::ColorCodec(ColorSpace space) : space_(space) {
    const SpaceTraits traits = traitsOf(space);
    // Both conditions matter: extended linear Display P3 has the identity curve but still needs
    // its matrix.
    identity_ = traits.decode == identityCurve && traits.primaries == nullptr;
    decode_ = std::make_unique<CurveTable>(traits.decode, traits.tabulated);
    encode_ = std::make_unique<CurveTable>(traits.encode, traits.tabulated);
    // Calls the exact curve rather than the sampled `decode_`, so byte decoding carries no
    // interpolation error.
    for (int k = 0; k < 256; ++k) decodeByte_[std::size_t(k)] = float(traits.decode(k / 255.0));
    encodeByte_.resize(65536);
    // Indexed by linear light in steps of 1 / 65535. For sRGB, entry 32768 (about 0.5) encodes to
    // 0.7354, times 255 is 187.5, stored as 188. Clamping first keeps the rounded result within a
    // byte.
    for (int i = 0; i < 65536; ++i) {
        const double encoded = traits.encode(i / 65535.0);
        encodeByte_[std::size_t(i)] = std::uint8_t(std::lround(std::clamp(encoded, 0.0, 1.0) * 255));
    }
    if (traits.primaries != nullptr) {
        convertsPrimaries_ = true;
        const Matrix3 spaceToXyz = rgbToXyz(*traits.primaries);
        // Read right to left: the space's RGB to XYZ, then XYZ to working RGB. Both matrices are
        // built on the same D65 white, so white stays (1, 1, 1) without chromatic adaptation.
        toWorking_ = workingToXyz().inverse() * spaceToXyz;
        fromWorking_ = toWorking_.inverse();
    }
}

}  // namespace Platform::Imaging::Internal
