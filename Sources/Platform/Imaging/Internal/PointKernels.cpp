// Compiled once per SIMD target by Highway's foreach_target; the dispatching function is at the end.
#undef HWY_TARGET_INCLUDE
// Names this very source, which foreach_target.h includes again for the other enabled targets;
// HWY_NAMESPACE differs on each pass, so the functions below exist side by side without clashing.
// A moved or renamed file must be changed here too.
#define HWY_TARGET_INCLUDE "Platform/Imaging/Internal/PointKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cstring>

#include "Platform/Imaging/Internal/ColorCodec.h"
#include "Platform/Imaging/Internal/PointKernels.h"

// Lets the functions up to HWY_AFTER_NAMESPACE use the current target's instructions. Code that
// runs before the processor is known belongs outside this region.
HWY_BEFORE_NAMESPACE();
namespace Platform::Imaging::Internal {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;
using D = hn::ScalableTag<float>;
using DI = hn::RebindToSigned<D>;
using V = hn::Vec<D>;
using VI = hn::Vec<DI>;

// Pixels per block: its planes stay in the first-level cache. A multiple of every target's lane count.
constexpr int kBlock = 256;
// Room for one vector of any target.
constexpr std::size_t kMaxLanes = HWY_MAX_BYTES / sizeof(float);

// One block of pixels split by component, with colour not multiplied by alpha. The pointers must
// be vector-aligned, and the arrays must have room up to the next whole vector.
struct Planes {
    float* r;
    float* g;
    float* b;
    float* a;
};

// The weights sum to 1, so a grey pixel's luma equals its components and the vibrance step leaves
// it unchanged apart from rounding.
constexpr float kLumaR = 0.2126f;
constexpr float kLumaG = 0.7152f;
constexpr float kLumaB = 0.0722f;

// What the scalar tables compute: table[i] + (table[i + 1] − table[i])·t with f = x·scale, i = min(int(f),
// last), t = f − i. Lanes outside the table (`inside` false) read its first entry.
V readTable(const float* table, hn::Mask<D> inside, float low, float scale, int last, V x) {
    const D d;
    const DI di;
    // Lanes outside the table, NaN included, are replaced before the conversion to integer, so the
    // gathers cannot read from a wild index. Their results are placeholders for the caller to
    // overwrite.
    const V f = hn::Mul(hn::IfThenElse(inside, x, hn::Set(d, low)), hn::Set(d, scale));
    // The cap keeps index + 1 inside the table at the upper end: with scale 4 and last 3, x = 1
    // gives f = 4, i = 3 and t = 1, which yields the final entry. The table therefore needs last +
    // 2 entries.
    const VI i = hn::Min(hn::ConvertTo(di, f), hn::Set(di, last));
    const V t = hn::Sub(f, hn::ConvertTo(d, i));
    const V lower = hn::GatherIndex(d, table, i);
    const V upper = hn::GatherIndex(d, table + 1, i);
    return hn::MulAdd(hn::Sub(upper, lower), t, lower);
}

// Both ends are included. NaN fails both comparisons, so it counts as outside and ends up in the
// scalar curve.
hn::Mask<D> within(V x, float low, float high) {
    const D d;
    return hn::And(hn::Ge(x, hn::Set(d, low)), hn::Le(x, hn::Set(d, high)));
}

// The lanes of `x` where `handled` is false, through the scalar curve (which computes them exactly).
template <typename Curve>
V scalarWhereNot(hn::Mask<D> handled, V x, V result, const Curve& curve) {
    const D d;
    HWY_ALIGN float values[kMaxLanes];
    HWY_ALIGN float results[kMaxLanes];
    HWY_ALIGN float done[kMaxLanes];
    hn::Store(x, d, values);
    hn::Store(result, d, results);
    // Turns the mask into 1 and 0 per lane so that the loop below can test it with ordinary code.
    hn::Store(hn::IfThenElseZero(handled, hn::Set(d, 1.0f)), d, done);
    for (std::size_t lane = 0; lane < hn::Lanes(d); ++lane)
        if (done[lane] == 0.0f) results[lane] = curve(values[lane]);
    return hn::Load(d, results);
}

// Tries the main table, then the low table if the curve has one, and leaves the remaining lanes to
// the scalar curve. Values above 1, NaN and untabulated values below the start take that last
// route.
V applyCurve(const ComponentCurve& curve, V x) {
    const D d;
    const auto inside = within(x, curve.tableStart(), 1.0f);
    V result = readTable(curve.table(), inside, curve.tableStart(), float(ComponentCurve::kSegments),
                         ComponentCurve::kSegments - 1, x);
    if (HWY_LIKELY(hn::AllTrue(d, inside))) return result;
    auto handled = inside;
    if (curve.isLowTabulated()) {
        // Below the table's start (x == start belongs to the table above).
        const auto low = hn::AndNot(inside, within(x, 0.0f, curve.tableStart()));
        if (!hn::AllFalse(d, low)) {
            const V lowResult =
                readTable(curve.lowTable(), low, 0.0f, curve.lowScale(), ComponentCurve::kLowSegments - 1, x);
            result = hn::IfThenElse(low, lowResult, result);
            // Lanes answered by either table are marked, so the scalar fallback does not compute
            // them again.
            handled = hn::Or(handled, low);
        }
        if (hn::AllTrue(d, handled)) return result;
    }
    return scalarWhereNot(handled, x, result, curve);
}

V applyCurve(const CurveTable& curve, V x) {
    const D d;
    // FirstN with 0 gives an empty mask, so without a table all lanes go through the scalar curve;
    // the x passed as the result is overwritten in full.
    if (!curve.isTabulated()) return scalarWhereNot(hn::FirstN(d, 0), x, x, curve);
    const auto inside = within(x, 0.0f, CurveTable::kUpper);
    const V result =
        readTable(curve.values(), inside, 0.0f, float(CurveTable::kSegmentsPerUnit), CurveTable::kSegments - 1, x);
    if (HWY_LIKELY(hn::AllTrue(d, inside))) return result;
    return scalarWhereNot(inside, x, result, curve);
}

void applyMatrix(const Matrix3& matrix, V& r, V& g, V& b) {
    const D d;
    const auto& m = matrix.m;
    // The inputs are copied first because r, g and b are also the outputs; otherwise the second
    // row would read an already transformed red.
    const V x = r, y = g, z = b;
    const auto row = [&](std::size_t i) {
        return hn::MulAdd(hn::Set(d, float(m[i][0])), x,
                          hn::MulAdd(hn::Set(d, float(m[i][1])), y, hn::Mul(hn::Set(d, float(m[i][2])), z)));
    };
    r = row(0);
    g = row(1);
    b = row(2);
}

// Working space to the codec's space: primaries first, while the values are still in working form,
// then the transfer curve. decodeColor undoes the two steps in the opposite order, so the pair
// must be changed together.
void encodeColor(const ColorCodec& codec, V& r, V& g, V& b) {
    if (codec.convertsPrimaries()) applyMatrix(codec.fromWorkingMatrix(), r, g, b);
    r = applyCurve(codec.encodeCurve(), r);
    g = applyCurve(codec.encodeCurve(), g);
    b = applyCurve(codec.encodeCurve(), b);
}

void decodeColor(const ColorCodec& codec, V& r, V& g, V& b) {
    r = applyCurve(codec.decodeCurve(), r);
    g = applyCurve(codec.decodeCurve(), g);
    b = applyCurve(codec.decodeCurve(), b);
    if (codec.convertsPrimaries()) applyMatrix(codec.toWorkingMatrix(), r, g, b);
}

// Runs `body(r, g, b, a)` on each vector of the planes and stores what it leaves in them.
template <typename Body>
void forEachVector(const Planes& p, std::size_t count, const Body& body) {
    const D d;
    // Handles whole vectors only: a count that is not a multiple of the lane count makes the last
    // pass read and write beyond it. RunPointOperations rounds its count up for this reason.
    for (std::size_t i = 0; i < count; i += hn::Lanes(d)) {
        V r = hn::Load(d, p.r + i), g = hn::Load(d, p.g + i), b = hn::Load(d, p.b + i), a = hn::Load(d, p.a + i);
        body(r, g, b, a);
        hn::Store(r, d, p.r + i);
        hn::Store(g, d, p.g + i);
        hn::Store(b, d, p.b + i);
        hn::Store(a, d, p.a + i);
    }
}

void zeroColorWhereTransparent(V& r, V& g, V& b, V a) {
    // The comparison is also false for negative and NaN alpha, so those pixels lose their colour
    // too.
    const auto shown = hn::Gt(a, hn::Zero(D()));
    r = hn::IfThenElseZero(shown, r);
    g = hn::IfThenElseZero(shown, g);
    b = hn::IfThenElseZero(shown, b);
}

// Alpha is left alone, and the bias is the innermost addend. RunOpacityOnOpaque repeats this exact
// nesting of multiply-adds to get the same rounding, so a change here must be made there as well.
void run(const AffineColorOp& op, const Planes& p, std::size_t count) {
    const D d;
    const auto& m = op.m;
    forEachVector(p, count, [&](V& r, V& g, V& b, V&) {
        const V x = r, y = g, z = b;
        const auto row = [&](std::size_t i) {
            return hn::MulAdd(hn::Set(d, float(m[i][0])), x,
                              hn::MulAdd(hn::Set(d, float(m[i][1])), y,
                                         hn::MulAdd(hn::Set(d, float(m[i][2])), z, hn::Set(d, float(op.bias[i])))));
        };
        r = row(0);
        g = row(1);
        b = row(2);
    });
}

void run(const MatrixOp& op, const Planes& p, std::size_t count) {
    const D d;
    forEachVector(p, count, [&](V& r, V& g, V& b, V& a) {
        const V in[4] = {r, g, b, a};
        // Results are gathered apart from the inputs so that all four rows see the original pixel.
        V out[4];
        for (std::size_t k = 0; k < 4; ++k) {
            V sum = hn::Set(d, op.bias[k]);
            for (std::size_t j = 0; j < 4; ++j) sum = hn::MulAdd(hn::Set(d, op.m[k][j]), in[j], sum);
            out[k] = sum;
        }
        r = out[0];
        g = out[1];
        b = out[2];
        a = out[3];
        // Alpha may have just changed, so the test uses the new value: a pixel the matrix made
        // transparent must not keep colour produced by the bias.
        zeroColorWhereTransparent(r, g, b, a);
    });
}

void run(const PolynomialOp& op, const Planes& p, std::size_t count) {
    const D d;
    forEachVector(p, count, [&](V& r, V& g, V& b, V& a) {
        // Alpha goes through its own polynomial like the colours. With coefficients 0, 0, 1, 0 the
        // nesting squares the input: 0.5 becomes 1, then 0.5, then 0.25.
        V* components[4] = {&r, &g, &b, &a};
        for (std::size_t c = 0; c < 4; ++c) {
            const V x = *components[c];
            const auto& k = op.k[c];
            // k0 + x·(k1 + x·(k2 + x·k3))
            *components[c] =
                hn::MulAdd(x, hn::MulAdd(x, hn::MulAdd(x, hn::Set(d, k[3]), hn::Set(d, k[2])), hn::Set(d, k[1])),
                           hn::Set(d, k[0]));
        }
        zeroColorWhereTransparent(r, g, b, a);
    });
}

void run(const ClampOp& op, const Planes& p, std::size_t count) {
    const D d;
    forEachVector(p, count, [&](V& r, V& g, V& b, V& a) {
        // The lower bound is applied first, so the upper bound wins if the two cross. Alpha has
        // bounds of its own and can become zero here, hence the clearing of colour afterwards.
        V* components[4] = {&r, &g, &b, &a};
        for (std::size_t c = 0; c < 4; ++c)
            *components[c] = hn::Min(hn::Max(*components[c], hn::Set(d, op.low[c])), hn::Set(d, op.high[c]));
        zeroColorWhereTransparent(r, g, b, a);
    });
}

void run(const VibranceOp& op, const Planes& p, std::size_t count) {
    const D d;
    const V zero = hn::Zero(d), one = hn::Set(d, 1.0f), amount = hn::Set(d, op.amount);
    forEachVector(p, count, [&](V& r, V& g, V& b, V&) {
        const V spread = hn::Sub(hn::Max(hn::Max(r, g), b), hn::Min(hn::Min(r, g), b));
        // Dull colours are changed more than vivid ones: with amount 0.5, a spread of 0.2 gives 1
        // + 0.5 · 0.8 = 1.4, while a spread of 1 gives 1 and no change. The spread is limited to 1
        // because unclamped colours can exceed it, which would reverse the effect.
        const V factor = hn::MulAdd(amount, hn::Sub(one, hn::Min(hn::Max(spread, zero), one)), one);
        const V l =
            hn::MulAdd(r, hn::Set(d, kLumaR), hn::MulAdd(g, hn::Set(d, kLumaG), hn::Mul(b, hn::Set(d, kLumaB))));
        // Moves the components away from or towards the luma by one common factor, which keeps the
        // luma itself, apart from rounding.
        r = hn::MulAdd(factor, hn::Sub(r, l), l);
        g = hn::MulAdd(factor, hn::Sub(g, l), l);
        b = hn::MulAdd(factor, hn::Sub(b, l), l);
    });
}

void run(const CurveOp& op, const Planes& p, std::size_t count) {
    // The pointer is dereferenced unchecked, so the operation must carry a curve that outlives the
    // run.
    const ComponentCurve& curve = *op.curve;
    forEachVector(p, count, [&](V& r, V& g, V& b, V&) {
        r = applyCurve(curve, r);
        g = applyCurve(curve, g);
        b = applyCurve(curve, b);
    });
}

void run(const ChannelCurvesOp& op, const Planes& p, std::size_t count) {
    forEachVector(p, count, [&](V& r, V& g, V& b, V&) {
        r = applyCurve(*op.curves[0], r);
        g = applyCurve(*op.curves[1], g);
        b = applyCurve(*op.curves[2], b);
    });
}

// A 1D shaper is rare and cheap next to a cube: one pixel at a time.
void run(const ShaperOp& op, const Planes& p, std::size_t count) {
    const float* rows = op.rows->data();
    const float top = float(op.size - 1);
    for (std::size_t i = 0; i < count; ++i) {
        float c[3] = {p.r[i], p.g[i], p.b[i]};
        // With a codec, the table is indexed by encoded values and its results are decoded again
        // below; without one, it works directly on the plane values.
        if (op.codec != nullptr) op.codec->encodeColor(c[0], c[1], c[2]);
        for (std::size_t k = 0; k < 3; ++k) {
            float v = (c[k] - op.domain.minimum[k]) * op.domain.scale[k];
            v = v > 0.0f ? std::min(v, 1.0f) : 0.0f;  // NaN reads the first row
            const float t = v * top;
            // Stopping at size − 2 leaves a following row to blend with, so at least two rows are
            // needed. With 5 rows, v = 0.6 gives t = 2.4, row 2 and f = 0.4; v = 1 gives row 3 and
            // f = 1, the last row.
            const int row = std::min(int(t), op.size - 2);
            const float f = t - float(row);
            const float lower = rows[std::size_t(row) * 3 + k];
            const float upper = rows[std::size_t(row + 1) * 3 + k];
            c[k] = lower + (upper - lower) * f;
        }
        if (op.codec != nullptr) op.codec->decodeColor(c[0], c[1], c[2]);
        p.r[i] = c[0];
        p.g[i] = c[1];
        p.b[i] = c[2];
    }
}

// Two neighbouring cube entries (GCC vectors; the target's registers where it has them).
using EntryPair = float __attribute__((vector_size(32)));
using Entry = float __attribute__((vector_size(16)));

// Trilinear lookup of premultiplied RGBA entries; the entries' alpha scales the pixel's. Cell coordinates are
// worked out a vector at a time; the eight corners are read pixel by pixel, as pairs along red (adjacent in
// memory), which is faster than gathering them component by component.
void run(const CubeOp& op, const Planes& p, std::size_t count) {
    const D d;
    const DI di;
    // Entries are four floats each, with red varying fastest, then green, then blue. The data must
    // hold dimension³ such entries, and the dimension must be at least 2.
    const float* entries = reinterpret_cast<const float*>(op.data.bytes().data());
    const int n = op.dimension;
    const V zero = hn::Zero(d), one = hn::Set(d, 1.0f), scale = hn::Set(d, float(n - 1));
    // Cells stop at n − 2 so that the far corner stays inside the cube; a coordinate at the very
    // end uses the last cell with fraction 1. Strides count floats: for n = 33 they are 4 along
    // red, 132 along green and 4356 along blue.
    const VI top = hn::Set(di, n - 2), rowStride = hn::Set(di, n * 4), sliceStride = hn::Set(di, n * n * 4);
    const std::size_t dg = std::size_t(n) * 4, db = std::size_t(n) * std::size_t(n) * 4;
    const auto& domain = op.domain;
    const auto coordinate = [&](V v, std::size_t k) {
        V t = hn::Mul(hn::Sub(v, hn::Set(d, domain.minimum[k])), hn::Set(d, domain.scale[k]));
        // Limiting to 0..1 before scaling keeps the integer conversion in range, and with it the
        // unchecked reads below.
        t = hn::Min(hn::IfThenElseZero(hn::Gt(t, zero), t), one);  // NaN reads the first cell
        return hn::Mul(t, scale);
    };
    HWY_ALIGN std::int32_t cells[kMaxLanes];
    HWY_ALIGN float fractions[3][kMaxLanes];
    HWY_ALIGN float looked[4][kMaxLanes];
    forEachVector(p, count, [&](V& r, V& g, V& b, V& a) {
        if (op.codec != nullptr) encodeColor(*op.codec, r, g, b);
        const V cr = coordinate(r, 0), cg = coordinate(g, 1), cb = coordinate(b, 2);
        const VI ir = hn::Min(hn::ConvertTo(di, cr), top), ig = hn::Min(hn::ConvertTo(di, cg), top),
                 ib = hn::Min(hn::ConvertTo(di, cb), top);
        hn::Store(hn::Sub(cr, hn::ConvertTo(d, ir)), d, fractions[0]);
        hn::Store(hn::Sub(cg, hn::ConvertTo(d, ig)), d, fractions[1]);
        hn::Store(hn::Sub(cb, hn::ConvertTo(d, ib)), d, fractions[2]);
        // Float offset of the cell's lowest corner: for n = 33, cell (1, 2, 3) is at 4 + 264 +
        // 13068 = 13336. The sum is a signed 32-bit number, which suffices up to a dimension of
        // 812.
        hn::Store(hn::Add(hn::Add(hn::ShiftLeft<2>(ir), hn::Mul(ig, rowStride)), hn::Mul(ib, sliceStride)), di, cells);
        for (std::size_t lane = 0; lane < hn::Lanes(d); ++lane) {
            const float* cell = entries + cells[lane];
            EntryPair e00, e10, e01, e11;  // along red: (r, r + 1) at (g, b), (g + 1, b), (g, b + 1), (g + 1, b + 1)
            // Copies eight floats, the entries at r and r + 1, without requiring 32-byte alignment
            // of the cube data.
            std::memcpy(&e00, cell, sizeof e00);
            std::memcpy(&e10, cell + dg, sizeof e10);
            std::memcpy(&e01, cell + db, sizeof e01);
            std::memcpy(&e11, cell + db + dg, sizeof e11);
            const float fg = fractions[1][lane], fb = fractions[2][lane];
            // Blends along green, then blue, while both red neighbours share a vector; the red
            // blend comes last, once the pair has been split into its halves.
            const EntryPair y0 = e00 + (e10 - e00) * fg, y1 = e01 + (e11 - e01) * fg;
            const EntryPair z = y0 + (y1 - y0) * fb;
            const Entry low = __builtin_shufflevector(z, z, 0, 1, 2, 3);
            const Entry high = __builtin_shufflevector(z, z, 4, 5, 6, 7);
            const Entry value = low + (high - low) * fractions[0][lane];
            for (std::size_t c = 0; c < 4; ++c) looked[c][lane] = value[c];
        }
        const V cubeAlpha = hn::Load(d, looked[3]);
        // The blended entry is premultiplied, so its colour is divided by its alpha before
        // decoding: 0.2 at alpha 0.5 becomes 0.4. A zero alpha takes 0 instead of the infinite
        // quotient.
        const V inverse = hn::IfThenElseZero(hn::Gt(cubeAlpha, zero), hn::Div(one, cubeAlpha));
        r = hn::Mul(hn::Load(d, looked[0]), inverse);
        g = hn::Mul(hn::Load(d, looked[1]), inverse);
        b = hn::Mul(hn::Load(d, looked[2]), inverse);
        if (op.codec != nullptr) decodeColor(*op.codec, r, g, b);
        // Clears after decoding, because the codec's curves need not map zero to zero. The second
        // call, after the alphas are multiplied, covers pixels that were themselves transparent.
        zeroColorWhereTransparent(r, g, b, cubeAlpha);
        a = hn::Mul(a, cubeAlpha);
        zeroColorWhereTransparent(r, g, b, a);
    });
}

// Each premultiplied pixel p to columns[0]·p.r + columns[1]·p.g + columns[2]·p.b + columns[3]·p.a, summed in that
// order with separate multiplies and adds (as the scalar loop does), a vector of whole pixels at a time: each
// component is broadcast across its pixel's 128-bit block.
int RunAffinePremultiplied(const float* columns, float* pixels, int width) {
#if HWY_TARGET == HWY_SCALAR
    (void)columns, (void)pixels, (void)width;
    return 0;  // one lane: the caller's loop
#else
    const D d;
    // Eight lanes hold two pixels, for example. The return value is the number of pixels finished
    // from the left, so with width 7 this gives 6 and the caller must do the last one.
    const int pixelsPerVector = static_cast<int>(hn::Lanes(d)) / 4;
    if (pixelsPerVector < 1) return 0;
    const V red = hn::LoadDup128(d, columns), green = hn::LoadDup128(d, columns + 4);
    const V blue = hn::LoadDup128(d, columns + 8), alpha = hn::LoadDup128(d, columns + 12);
    int i = 0;
    for (; i + pixelsPerVector <= width; i += pixelsPerVector) {
        float* p = pixels + std::size_t(i) * 4;
        const V v = hn::LoadU(d, p);
        // Multiplies and adds stay separate on purpose: a fused multiply-add rounds once instead
        // of twice and could differ from the scalar loop that finishes the row.
        const V sum = hn::Add(hn::Add(hn::Mul(red, hn::Broadcast<0>(v)), hn::Mul(green, hn::Broadcast<1>(v))),
                              hn::Mul(blue, hn::Broadcast<2>(v)));
        hn::StoreU(hn::Add(sum, hn::Mul(alpha, hn::Broadcast<3>(v))), d, p);
    }
    return i;
#endif
}

// Works in place from the left and returns how many pixels are done. It stops before the first
// vector holding a pixel that is not opaque or not finite, leaving that vector unwritten so the
// caller can continue from there with the general path.
int RunOpacityOnOpaque(const AffineColorOp* affine, float opacity, float* pixels, int width) {
#if HWY_TARGET == HWY_SCALAR
    (void)affine, (void)opacity, (void)pixels, (void)width;
    return 0;  // one lane: the caller's loop
#else
    const D d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const V zero = hn::Zero(d), one = hn::Set(d, 1.0f), scale = hn::Set(d, opacity);
    int i = 0;
    if (!affine) {
        // Whole pixels a vector at a time, interleaved as they are: alpha 1 becomes (1 + 0)·opacity too.
        const auto isAlpha = hn::RebindMask(d, hn::Eq(hn::And(hn::Iota(DI(), 0), hn::Set(DI(), 3)), hn::Set(DI(), 3)));
        for (; i + lanes / 4 <= width; i += lanes / 4) {
            float* p = pixels + std::size_t(i) * 4;
            const V v = hn::LoadU(d, p);
            // Colour lanes need only be finite, while alpha lanes must equal 1 exactly. The check
            // precedes the store, so a rejected vector keeps its original pixels.
            if (!hn::AllTrue(d, hn::And(hn::IsFinite(v), hn::Or(hn::Not(isAlpha), hn::Eq(v, one))))) break;
            // Adding zero turns a negative zero into a positive one and alters no other finite
            // value.
            hn::StoreU(hn::Mul(hn::Add(v, zero), scale), d, p);
        }
        return i;
    }
    // The affine step as run() computes it on straight colour (alpha 1: the colour itself).
    const auto& m = affine->m;
    const auto row = [&](std::size_t k, V x, V y, V z) {
        return hn::MulAdd(hn::Set(d, float(m[k][0])), x,
                          hn::MulAdd(hn::Set(d, float(m[k][1])), y,
                                     hn::MulAdd(hn::Set(d, float(m[k][2])), z, hn::Set(d, float(affine->bias[k])))));
    };
    for (; i + lanes <= width; i += lanes) {
        float* p = pixels + std::size_t(i) * 4;
        V r, g, b, a;
        hn::LoadInterleaved4(d, p, r, g, b, a);
        // At alpha 1, premultiplied and straight colour are the same, which is what allows the
        // division and multiplication by alpha to be skipped.
        if (!hn::AllTrue(d, hn::Eq(a, one))) break;
        const V r1 = row(0, r, g, b), g1 = row(1, r, g, b), b1 = row(2, r, g, b);
        // Every row takes all three inputs through multiply-adds, so an infinite or NaN input leaves no row finite:
        // checking the rows checks the inputs too.
        if (!hn::AllTrue(d, hn::And(hn::IsFinite(r1), hn::And(hn::IsFinite(g1), hn::IsFinite(b1))))) break;
        // Opacity multiplies the colours as well as alpha, since the output is premultiplied; the
        // alpha written is 1 · opacity, hence plain scale.
        hn::StoreInterleaved4(hn::Mul(hn::Add(r1, zero), scale), hn::Mul(hn::Add(g1, zero), scale),
                              hn::Mul(hn::Add(b1, zero), scale), scale, d, p);
    }
    return i;
#endif
}

// Works in place, block by block: pixels are split into planes and divided by alpha once, all
// operations run in order on the planes, then the result is premultiplied and interleaved again.
// Rounding and cost of the conversion therefore do not grow with the number of operations.
void RunPointOperations(const PointOp* operations, std::size_t count, float* pixels, int width) {
    const D d;
    const std::size_t lanes = hn::Lanes(d);
    HWY_ALIGN float r[kBlock], g[kBlock], b[kBlock], a[kBlock];
    const Planes planes{r, g, b, a};
    HWY_ALIGN float tail[4 * kMaxLanes];
    const V zero = hn::Zero(d), one = hn::Set(d, 1.0f);
    for (int start = 0; start < width; start += kBlock) {
        float* block = pixels + std::size_t(start) * 4;
        const std::size_t size = std::size_t(std::min(kBlock, width - start));
        // With 8 lanes and width 300, the second block has 44 pixels: 40 go in whole vectors and 4
        // through the tail, so the operations run on 48. That never exceeds the planes, because
        // kBlock is a multiple of the lane count.
        const std::size_t whole = size / lanes * lanes;
        const auto toPlanes = [&](const float* from, std::size_t at) {
            V vr, vg, vb, va;
            hn::LoadInterleaved4(d, from, vr, vg, vb, va);
            // Alpha that is zero, negative or NaN gives a factor of 0, which avoids dividing by
            // zero and starts such pixels with black for finite colour.
            const V inverse = hn::IfThenElseZero(hn::Gt(va, zero), hn::Div(one, va));
            hn::Store(hn::Mul(vr, inverse), d, r + at);
            hn::Store(hn::Mul(vg, inverse), d, g + at);
            hn::Store(hn::Mul(vb, inverse), d, b + at);
            hn::Store(va, d, a + at);
        };
        const auto fromPlanes = [&](float* to, std::size_t at) {
            const V va = hn::Load(d, a + at);
            hn::StoreInterleaved4(hn::Mul(hn::Load(d, r + at), va), hn::Mul(hn::Load(d, g + at), va),
                                  hn::Mul(hn::Load(d, b + at), va), va, d, to);
        };
        for (std::size_t i = 0; i < whole; i += lanes) toPlanes(block + i * 4, i);
        std::size_t planned = whole;
        if (whole < size) {
            // The last pixels, made a whole vector with opaque mid grey.
            for (std::size_t i = 0; i < lanes; ++i) {
                // The filler lanes pass through the operations like real pixels, so they need
                // defined, ordinary values; their results are discarded.
                const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
                std::memcpy(tail + i * 4, grey, sizeof grey);
            }
            std::memcpy(tail, block + whole * 4, (size - whole) * 4 * sizeof(float));
            toPlanes(tail, whole);
            planned += lanes;
        }
        // std::visit selects the run overload for the stored type, so a new alternative in PointOp
        // needs a matching overload above. Later operations see the planes as earlier ones left
        // them.
        for (std::size_t k = 0; k < count; ++k)
            std::visit([&](const auto& step) { run(step, planes, planned); }, operations[k]);
        for (std::size_t i = 0; i < whole; i += lanes) fromPlanes(block + i * 4, i);
        if (whole < size) {
            fromPlanes(tail, whole);
            // Copies back just the real pixels; storing the whole vector into the block would
            // write past the end of the row.
            std::memcpy(block + whole * 4, tail, (size - whole) * 4 * sizeof(float));
        }
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace Platform::Imaging::Internal
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Platform::Imaging::Internal {

// Builds the table of per-target versions from which HWY_DYNAMIC_DISPATCH picks one the running
// processor supports. It must be compiled once, hence the HWY_ONCE guard around it.
HWY_EXPORT(RunPointOperations);
HWY_EXPORT(RunAffinePremultiplied);
HWY_EXPORT(RunOpacityOnOpaque);

// The count returned depends on the chosen target's vector width and may be 0, so callers must
// finish the row from that pixel on rather than assume a fixed remainder.
int runOpacityOnOpaque(const AffineColorOp* affine, float opacity, float* pixels, int width) {
    return HWY_DYNAMIC_DISPATCH(RunOpacityOnOpaque)(affine, opacity, pixels, width);
}

int runAffinePremultiplied(const float* columns, float* pixels, int width) {
    return HWY_DYNAMIC_DISPATCH(RunAffinePremultiplied)(columns, pixels, width);
}

// Unlike the two functions above, this one completes the full width on its own and returns nothing
// to continue from.
void runPointOperations(const PointOp* operations, std::size_t count, float* pixels, int width) {
    HWY_DYNAMIC_DISPATCH(RunPointOperations)(operations, count, pixels, width);
}

}  // namespace Platform::Imaging::Internal
#endif
