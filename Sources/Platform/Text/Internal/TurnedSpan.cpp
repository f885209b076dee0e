// Compiled once per SIMD target by Highway's foreach_target; the dispatching function is at the end.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "Platform/Text/Internal/TurnedSpan.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "Platform/Text/Internal/TurnedSpan.h"

#include <algorithm>

HWY_BEFORE_NAMESPACE();
namespace Platform::Text::Internal {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// The four words around each lane's sample place and the place's fractions between them.
template <class D>
struct Neighbours {
    hn::Vec<hn::RebindToUnsigned<D>> topLeft, topRight, bottomLeft, bottomRight;
    hn::Vec<D> fx, fy;
};

// start + lane × step, in each lane; the start taken in double so a long span does not drift.
template <class D>
HWY_INLINE hn::Vec<D> Places(D d, double start, double step) {
    return hn::Add(hn::Set(d, float(start)), hn::Mul(hn::Iota(d, 0), hn::Set(d, float(step))));
}

// The words at `index` and those after them: in gathers of word pairs where vectors have lanes to pair (half as
// many lanes gathered), else a word at a time.
template <class D>
HWY_INLINE void GatherPairs(D d, const std::uint32_t* words, hn::Vec<hn::RebindToSigned<D>> index,
                            hn::Vec<hn::RebindToUnsigned<D>>& at, hn::Vec<hn::RebindToUnsigned<D>>& after) {
    const hn::RebindToUnsigned<D> du;
#if HWY_TARGET != HWY_SCALAR
    if constexpr (hn::MaxLanes(D()) >= 2) {
        const hn::RebindToSigned<D> di;
        const hn::Half<decltype(di)> half;
        const hn::Rebind<std::int64_t, decltype(half)> d64;
        const hn::RebindToUnsigned<decltype(d64)> du64;
        const auto* pairs = reinterpret_cast<const std::uint64_t*>(words);
        // Byte offsets: a pair starts at any word.
        const auto lower =
            hn::GatherOffset(du64, pairs, hn::ShiftLeft<2>(hn::PromoteTo(d64, hn::LowerHalf(half, index))));
        const auto upper =
            hn::GatherOffset(du64, pairs, hn::ShiftLeft<2>(hn::PromoteTo(d64, hn::UpperHalf(half, index))));
        at = hn::ConcatEven(du, hn::BitCast(du, upper), hn::BitCast(du, lower));
        after = hn::ConcatOdd(du, hn::BitCast(du, upper), hn::BitCast(du, lower));
        return;
    }
#endif
    (void)d;
    at = hn::GatherIndex(du, words, index);
    after = hn::GatherIndex(du, words + 1, index);
}

// Each lane's word at its sample place (the top-left of the four around it) and the place's fractions.
template <class D>
struct Place {
    hn::Vec<hn::RebindToSigned<D>> index;
    hn::Vec<D> fx, fy;
};

template <class D>
HWY_INLINE Place<D> PlaceOf(D d, const TurnedSource& s, int first) {
    const hn::RebindToSigned<D> di;
    const auto u = hn::Min(hn::Max(Places(d, s.u + first * s.du, s.du), hn::Zero(d)), hn::Set(d, s.maxU));
    const auto v = hn::Min(hn::Max(Places(d, s.v + first * s.dv, s.dv), hn::Zero(d)), hn::Set(d, s.maxV));
    const auto column = hn::ConvertTo(di, u);  // truncates: the places are not negative
    const auto row = hn::ConvertTo(di, v);
    return {hn::Add(hn::Mul(row, hn::Set(di, s.stride)), column), hn::Sub(u, hn::ConvertTo(d, column)),
            hn::Sub(v, hn::ConvertTo(d, row))};
}

template <class D>
HWY_INLINE Neighbours<D> Gather(D d, const TurnedSource& s, int first) {
    const Place<D> place = PlaceOf(d, s, first);
    Neighbours<D> n;
    n.fx = place.fx;
    n.fy = place.fy;
    GatherPairs(d, s.words, place.index, n.topLeft, n.topRight);
    GatherPairs(d, s.words + s.stride, place.index, n.bottomLeft, n.bottomRight);
    return n;
}

// Bilinear between four neighbours, top-left first, and the fractions between them.
template <class D>
HWY_INLINE hn::Vec<D> Bilinear(hn::Vec<D> topLeft, hn::Vec<D> topRight, hn::Vec<D> bottomLeft, hn::Vec<D> bottomRight,
                               hn::Vec<D> fx, hn::Vec<D> fy) {
    const auto top = hn::Add(topLeft, hn::Mul(fx, hn::Sub(topRight, topLeft)));
    const auto bottom = hn::Add(bottomLeft, hn::Mul(fx, hn::Sub(bottomRight, bottomLeft)));
    return hn::Add(top, hn::Mul(fy, hn::Sub(bottom, top)));
}

// The byte at `shift` of each word, as a float.
template <int shift, class D>
HWY_INLINE hn::Vec<D> ByteOf(D d, hn::Vec<hn::RebindToUnsigned<D>> w) {
    const hn::RebindToSigned<D> di;
    const hn::RebindToUnsigned<D> du;
    return hn::ConvertTo(d, hn::BitCast(di, hn::And(hn::ShiftRight<shift>(w), hn::Set(du, 255u))));
}

// Coverage kept as the four bytes around each place, sampled bilinearly: one word a lane.
template <class D>
HWY_INLINE hn::Vec<D> Coverage(D d, const TurnedSource& s, int first) {
    const hn::RebindToUnsigned<D> du;
    const Place<D> place = PlaceOf(d, s, first);
    const auto quads = hn::GatherIndex(du, s.words, place.index);
    return Bilinear<D>(ByteOf<0>(d, quads), ByteOf<8>(d, quads), ByteOf<16>(d, quads), ByteOf<24>(d, quads), place.fx,
                       place.fy);
}

// The byte at `shift` of each word, sampled bilinearly.
template <int shift, class D>
HWY_INLINE hn::Vec<D> Channel(D d, const Neighbours<D>& n) {
    return Bilinear<D>(ByteOf<shift>(d, n.topLeft), ByteOf<shift>(d, n.topRight), ByteOf<shift>(d, n.bottomLeft),
                       ByteOf<shift>(d, n.bottomRight), n.fx, n.fy);
}

template <class D>
struct Pixel {
    hn::Vec<D> b, g, r, a;
};

// Each channel of the words around the sample places, sampled bilinearly.
template <class D>
HWY_INLINE Pixel<D> Channels(D d, const Neighbours<D>& n) {
    return {Channel<0>(d, n), Channel<8>(d, n), Channel<16>(d, n), Channel<24>(d, n)};
}

template <class D>
HWY_INLINE Pixel<D> Sample(D d, const TurnedSource& s, int first) {
    return Channels(d, Gather(d, s, first));
}

// `over` painted over `below`, premultiplied, components from 0 to 255.
template <class D>
HWY_INLINE Pixel<D> Over(D d, const Pixel<D>& over, const Pixel<D>& below) {
    const auto keep = hn::Sub(hn::Set(d, 1.0f), hn::Mul(over.a, hn::Set(d, 1.0f / 255)));
    return {hn::Add(over.b, hn::Mul(below.b, keep)), hn::Add(over.g, hn::Mul(below.g, keep)),
            hn::Add(over.r, hn::Mul(below.r, keep)), hn::Add(over.a, hn::Mul(below.a, keep))};
}

// Whether pixels first to first + count − 1 sample any word of `s` that is not 0: the squares around the places the
// first and the last of them sample (the places lie on a line between them), a word further right and down.
bool ReadsAny(const TurnedSource& s, int first, int count) {
    if (!s.words) return false;
    const double u0 = std::clamp(s.u + first * s.du, 0.0, double(s.maxU));
    const double u1 = std::clamp(s.u + (first + count - 1) * s.du, 0.0, double(s.maxU));
    const double v0 = std::clamp(s.v + first * s.dv, 0.0, double(s.maxV));
    const double v1 = std::clamp(s.v + (first + count - 1) * s.dv, 0.0, double(s.maxV));
    // A pixel more each way: the places are sampled in floats.
    const int left = std::max(int(std::min(u0, u1)) - 1, 0) >> TurnedSource::tileShift;
    const int right = (int(std::max(u0, u1)) + 2) >> TurnedSource::tileShift;
    const int top = std::max(int(std::min(v0, v1)) - 1, 0) >> TurnedSource::tileShift;
    const int bottom = (int(std::max(v0, v1)) + 2) >> TurnedSource::tileShift;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (s.tiles[y * s.tilesPerRow + x]) return true;
    return false;
}

template <class D>
void PaintPixels(D d, std::uint32_t* out, int first, const TurnedSource& box, const TurnedSource& shadow,
                 const float shadowColour[4], const TurnedSource& layer) {
    const hn::RebindToUnsigned<D> du;
    const int count = int(hn::Lanes(d));
    const bool boxRead = ReadsAny(box, first, count), shadowRead = ReadsAny(shadow, first, count),
               layerRead = ReadsAny(layer, first, count);
    if (!boxRead && !shadowRead && !layerRead) {
        hn::StoreU(hn::Zero(du), du, out + first);
        return;
    }
    // The layer's words fetched before the shadow is painted: the fetches of both wait side by side, not one after
    // the other.
    Neighbours<D> layerAround{};
    if (layerRead) layerAround = Gather(d, layer, first);
    Pixel<D> p{hn::Zero(d), hn::Zero(d), hn::Zero(d), hn::Zero(d)};
    if (boxRead) p = Sample(d, box, first);
    if (shadowRead) {
        const auto coverage = hn::Mul(Coverage(d, shadow, first), hn::Set(d, 1.0f / 255));
        const Pixel<D> painted{
            hn::Mul(coverage, hn::Set(d, shadowColour[0])), hn::Mul(coverage, hn::Set(d, shadowColour[1])),
            hn::Mul(coverage, hn::Set(d, shadowColour[2])), hn::Mul(coverage, hn::Set(d, shadowColour[3]))};
        p = boxRead ? Over(d, painted, p) : painted;
    }
    if (layerRead) p = Over(d, Channels(d, layerAround), p);
    // Rounded to bytes; a colour never above its alpha, as premultiplied pixels hold.
    const auto toByte = [&](hn::Vec<D> x) {
        return hn::NearestInt(hn::Min(hn::Max(x, hn::Zero(d)), hn::Set(d, 255.0f)));
    };
    const auto alpha = toByte(p.a);
    const auto b = hn::Min(toByte(p.b), alpha), g = hn::Min(toByte(p.g), alpha), r = hn::Min(toByte(p.r), alpha);
    const auto word = hn::Or(hn::Or(b, hn::ShiftLeft<8>(g)), hn::Or(hn::ShiftLeft<16>(r), hn::ShiftLeft<24>(alpha)));
    hn::StoreU(hn::BitCast(du, word), du, out + first);
}

void PaintTurnedSpan(std::uint32_t* out, int count, const TurnedSource& box, const TurnedSource& shadow,
                     const float shadowColour[4], const TurnedSource& layer) {
    const hn::ScalableTag<float> d;
    const int lanes = int(hn::Lanes(d));
    int i = 0;
    for (; i + lanes <= count; i += lanes) PaintPixels(d, out, i, box, shadow, shadowColour, layer);
    const hn::CappedTag<float, 1> one;
    for (; i < count; ++i) PaintPixels(one, out, i, box, shadow, shadowColour, layer);
}

}  // namespace HWY_NAMESPACE
}  // namespace Platform::Text::Internal
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Platform::Text::Internal {

HWY_EXPORT(PaintTurnedSpan);

void paintTurnedSpan(std::uint32_t* out, int count, const TurnedSource& box, const TurnedSource& shadow,
                     const float shadowColour[4], const TurnedSource& layer) {
    HWY_DYNAMIC_DISPATCH(PaintTurnedSpan)(out, count, box, shadow, shadowColour, layer);
}

}  // namespace Platform::Text::Internal
#endif
