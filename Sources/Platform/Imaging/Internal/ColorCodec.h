#pragma once
// Conversion between the working space and one buffer colour space, prepared once per space: transfer
// curves as interpolated tables (exact formulas outside [0, 1]), 8-bit decode and encode tables and the
// primaries matrices.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/Imaging/ColorSpace.h"

namespace Platform::Imaging::Internal {

struct Matrix3 {
    std::array<std::array<double, 3>, 3> m{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

    Matrix3 operator*(const Matrix3& other) const;
    Matrix3 inverse() const;
    void apply(float& r, float& g, float& b) const {
        const float x = r, y = g, z = b;
        r = float(m[0][0]) * x + float(m[0][1]) * y + float(m[0][2]) * z;
        g = float(m[1][0]) * x + float(m[1][1]) * y + float(m[1][2]) * z;
        b = float(m[2][0]) * x + float(m[2][1]) * y + float(m[2][2]) * z;
    }
};

/// RGB → XYZ of the working primaries (BT.709, D65).
Matrix3 workingToXyz();

/// A curve on [0, 2] sampled into a table and read with linear interpolation; values outside use the
/// exact function. Curves too steep near 0 for a table (PQ, HLG) are always computed exactly.
class CurveTable {
public:
    using Function = double (*)(double);
    CurveTable(Function exact, bool tabulated);
    float operator()(float x) const {
        if (tabulated_ && x >= 0.0f && x <= kUpper) {
            const float f = x * float(kSegmentsPerUnit);
            int i = int(f);
            if (i >= kSegments) i = kSegments - 1;
            const float t = f - float(i);
            return values_[std::size_t(i)] + (values_[std::size_t(i) + 1] - values_[std::size_t(i)]) * t;
        }
        return float(exact_(double(x)));
    }

    /// The samples behind operator() (kSegments + 1 of [0, kUpper]); read only when isTabulated().
    static constexpr int kSegmentsPerUnit = 4096;
    static constexpr float kUpper = 2.0f;
    static constexpr int kSegments = 2 * kSegmentsPerUnit;
    bool isTabulated() const { return tabulated_; }
    const float* values() const { return values_.data(); }

private:
    std::array<float, kSegments + 1> values_{};
    Function exact_;
    bool tabulated_;
};

class ColorCodec {
public:
    static const ColorCodec& of(ColorSpace space);

    ColorSpace space() const { return space_; }
    bool isIdentity() const { return identity_; }

    /// Encoded component → linear (in the space's own primaries), and back.
    float decode(float v) const { return (*decode_)(v); }
    float encode(float v) const { return (*encode_)(v); }
    const CurveTable& decodeCurve() const { return *decode_; }
    const CurveTable& encodeCurve() const { return *encode_; }
    /// decode(k / 255) for the 256 byte values.
    const std::array<float, 256>& decodeByte() const { return decodeByte_; }
    /// decode(c / 255 · 255 / a) at [a · 256 + c]: the linear straight component of a premultiplied byte c under
    /// alpha byte a (1 to 254), computed as a pixel decoder computes it. Made at its first use.
    const float* premultipliedDecode() const;
    /// The byte of a working-space linear component in [0, 1] (after primaries conversion), by
    /// index round(v · 65535).
    std::uint8_t encodeByte(float linear) const { return encodeByte(encodeByte_.data(), linear); }
    /// The table behind encodeByte, for loops that keep it in a register.
    const std::uint8_t* encodeByteTable() const { return encodeByte_.data(); }
    static std::uint8_t encodeByte(const std::uint8_t* table, float linear) {
        // NaN and negative values give entry 0.
        float v = linear > 0.0f ? linear : 0.0f;
        v = v < 1.0f ? v : 1.0f;
        // Through int: one instruction, where a float → 64-bit unsigned conversion branches.
        return table[std::size_t(int(v * 65535.0f + 0.5f))];
    }

    /// Straight colour of the space (already decoded) → working primaries, and back; no-ops when the
    /// primaries are the working ones.
    bool convertsPrimaries() const { return convertsPrimaries_; }
    void toWorkingPrimaries(float& r, float& g, float& b) const { toWorking_.apply(r, g, b); }
    void fromWorkingPrimaries(float& r, float& g, float& b) const { fromWorking_.apply(r, g, b); }
    const Matrix3& toWorkingMatrix() const { return toWorking_; }
    const Matrix3& fromWorkingMatrix() const { return fromWorking_; }

    /// Straight encoded colour → straight working colour, and back.
    void decodeColor(float& r, float& g, float& b) const {
        r = decode(r);
        g = decode(g);
        b = decode(b);
        if (convertsPrimaries_) toWorkingPrimaries(r, g, b);
    }
    void encodeColor(float& r, float& g, float& b) const {
        if (convertsPrimaries_) fromWorkingPrimaries(r, g, b);
        r = encode(r);
        g = encode(g);
        b = encode(b);
    }

private:
    explicit ColorCodec(ColorSpace space);

    ColorSpace space_;
    bool identity_ = false;
    bool convertsPrimaries_ = false;
    std::unique_ptr<CurveTable> decode_;
    std::unique_ptr<CurveTable> encode_;
    std::array<float, 256> decodeByte_{};
    std::vector<std::uint8_t> encodeByte_;
    struct LazyTable {
        std::once_flag made;
        std::vector<float> values;
    };
    std::unique_ptr<LazyTable> premultipliedDecode_ = std::make_unique<LazyTable>();
    Matrix3 toWorking_;
    Matrix3 fromWorking_;
};

}  // namespace Platform::Imaging::Internal
