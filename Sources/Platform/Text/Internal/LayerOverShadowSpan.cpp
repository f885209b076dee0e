// Compiled once per SIMD target by Highway's foreach_target; the dispatching function is at the end.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "Platform/Text/Internal/LayerOverShadowSpan.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "Platform/Text/Internal/LayerOverShadowSpan.h"

HWY_BEFORE_NAMESPACE();
namespace Platform::Text::Internal {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// Pixman's 8-bit arithmetic on whole pixels, two bytes per 32-bit product: each byte of `x` times `a` over 255,
// rounded as (t + t / 256) / 256 with t = x·a + 128.
template <class D, class V>
V Multiply(D d, V x, V a) {
    const auto redBlue = hn::Set(d, 0x00ff00ffu), half = hn::Set(d, 0x00800080u);
    auto even = hn::Add(hn::Mul(hn::And(x, redBlue), a), half);
    even = hn::And(hn::ShiftRight<8>(hn::Add(even, hn::And(hn::ShiftRight<8>(even), redBlue))), redBlue);
    auto odd = hn::Add(hn::Mul(hn::And(hn::ShiftRight<8>(x), redBlue), a), half);
    odd = hn::AndNot(redBlue, hn::Add(odd, hn::And(hn::ShiftRight<8>(odd), redBlue)));
    return hn::Or(even, odd);
}

// Byte by byte x + y, saturated at 255 (two bytes per 32-bit sum, with room for their carries).
template <class D, class V>
V AddSaturated(D d, V x, V y) {
    const auto redBlue = hn::Set(d, 0x00ff00ffu), carries = hn::Set(d, 0x01000100u);
    const auto add = [&](V a, V b) {
        const V sum = hn::Add(a, b);
        return hn::And(hn::Or(sum, hn::Sub(carries, hn::And(hn::ShiftRight<8>(sum), redBlue))), redBlue);
    };
    return hn::Or(
        add(hn::And(x, redBlue), hn::And(y, redBlue)),
        hn::ShiftLeft<8>(add(hn::And(hn::ShiftRight<8>(x), redBlue), hn::And(hn::ShiftRight<8>(y), redBlue))));
}

// `source` over `below`, premultiplied: source + below × (255 − source's alpha), bytes saturated.
template <class D, class V>
V Over(D d, V source, V below) {
    return AddSaturated(d, source, Multiply(d, below, hn::Sub(hn::Set(d, 255u), hn::ShiftRight<24>(source))));
}

template <class D>
void PaintPixels(D d, std::uint32_t* out, const std::uint32_t* layer, const std::uint8_t* mask, std::uint32_t colour,
                 bool overPicture) {
    const hn::Rebind<std::uint8_t, D> maskBytes;
    auto painted = Multiply(d, hn::Set(d, colour), hn::PromoteTo(d, hn::LoadU(maskBytes, mask)));
    if (overPicture) painted = Over(d, painted, hn::LoadU(d, out));
    hn::StoreU(Over(d, hn::LoadU(d, layer), painted), d, out);
}

void PaintSpanOverShadow(std::uint32_t* out, const std::uint32_t* layer, const std::uint8_t* mask, int count,
                         std::uint32_t colour, bool overPicture) {
    const hn::ScalableTag<std::uint32_t> d;
    const int lanes = int(hn::Lanes(d));
    int i = 0;
    for (; i + lanes <= count; i += lanes) PaintPixels(d, out + i, layer + i, mask + i, colour, overPicture);
    const hn::CappedTag<std::uint32_t, 1> one;
    for (; i < count; ++i) PaintPixels(one, out + i, layer + i, mask + i, colour, overPicture);
}

}  // namespace HWY_NAMESPACE
}  // namespace Platform::Text::Internal
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Platform::Text::Internal {

HWY_EXPORT(PaintSpanOverShadow);

void paintSpanOverShadow(std::uint32_t* out, const std::uint32_t* layer, const std::uint8_t* mask, int count,
                         std::uint32_t colour, bool overPicture) {
    HWY_DYNAMIC_DISPATCH(PaintSpanOverShadow)(out, layer, mask, count, colour, overPicture);
}

}  // namespace Platform::Text::Internal
#endif
