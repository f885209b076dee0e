// Compiled once per SIMD target by Highway's foreach_target; the dispatching function is at the end.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the file named here again for each further SIMD target, with
// HWY_NAMESPACE changed each time, so the path has to keep leading to this file. Whatever may
// exist only once goes under HWY_ONCE at the end.
#define HWY_TARGET_INCLUDE "Platform/Imaging/Internal/CompositeKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstddef>
#include <cstring>

#include "Platform/Imaging/Internal/CompositeKernels.h"

HWY_BEFORE_NAMESPACE();
namespace Platform::Imaging::Internal {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

int SourceOverSpan(const float* source, float* backdrop, int width) {
#if HWY_TARGET == HWY_SCALAR
    (void)source, (void)backdrop, (void)width;
    return 0;  // one lane: the caller's loop
#else
    // Whole pixels per vector; each pixel's alpha broadcast across its 128-bit block.
    const hn::ScalableTag<float> d;
    // Four floats make a pixel, so 8 lanes hold 2 pixels. A vector shorter than a pixel leaves the
    // whole span to the caller.
    const int pixelsPerVector = static_cast<int>(hn::Lanes(d)) / 4;
    if (pixelsPerVector < 1) return 0;
    const auto one = hn::Set(d, 1.0f);
    int i = 0;
    for (; i + pixelsPerVector <= width; i += pixelsPerVector) {
        const std::size_t at = std::size_t(i) * 4;
        const auto s = hn::LoadU(d, source + at);
        // Broadcast works within each 128-bit block, which is one RGBA pixel here, so lane 3 is
        // that pixel's own alpha.
        const auto keep = hn::Sub(one, hn::Broadcast<3>(s));
        hn::StoreU(hn::Add(s, hn::Mul(hn::LoadU(d, backdrop + at), keep)), d, backdrop + at);
    }
    // A multiple of pixelsPerVector: for width 7 at 2 pixels a vector this is 6, and the caller
    // blends pixel 6.
    return i;
#endif
}

int SourceOverPlanes(const float* source, float* backdrop, int width, int planeStride) {
#if HWY_TARGET == HWY_SCALAR
    (void)source, (void)backdrop, (void)width, (void)planeStride;
    return 0;  // one lane: the caller's loop
#else
    const hn::ScalableTag<float> d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const auto one = hn::Set(d, 1.0f);
    const float* sourceAlpha = source + 3 * planeStride;
    int i = 0;
    for (; i + lanes <= width; i += lanes) {
        // In planes a vector holds one component of `lanes` neighbouring pixels, so one `keep`
        // serves all four planes, alpha included.
        const auto keep = hn::Sub(one, hn::LoadU(d, sourceAlpha + i));
        for (int c = 0; c < 4; ++c) {
            const std::size_t at = std::size_t(c) * std::size_t(planeStride) + std::size_t(i);
            hn::StoreU(hn::Add(hn::LoadU(d, source + at), hn::Mul(hn::LoadU(d, backdrop + at), keep)), d,
                       backdrop + at);
        }
    }
    return i;
#endif
}

void MarkNonZeroPixels(const std::uint8_t* row, int count, std::uint64_t* bits) {
    // Rounded up to whole words: 65 pixels clear 2 words. Bits past `count` in the last word stay
    // zero.
    std::memset(bits, 0, std::size_t((count + 63) / 64) * sizeof(std::uint64_t));
    int i = 0;
#if HWY_TARGET != HWY_SCALAR
    // A vector of pixels a step, its mask's bits (at most 64, a whole number of them per word) put into place.
    const hn::ScalableTag<std::uint32_t> d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    if (lanes <= 64) {
        // Shifting a 64-bit value by 64 is undefined, hence the separate case; 8 lanes give 0xFF.
        const std::uint64_t laneBits = lanes == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << lanes) - 1;
        for (; i + lanes <= count; i += lanes) {
            const auto pixels = hn::LoadU(d, reinterpret_cast<const std::uint32_t*>(row + 4 * std::size_t(i)));
            std::uint8_t mask[8] = {};
            hn::StoreMaskBits(d, hn::Ne(pixels, hn::Zero(d)), mask);
            std::uint64_t marked;
            std::memcpy(&marked, mask, sizeof marked);
            // `i` is a multiple of `lanes`, so a group never crosses a word: 8 lanes at i = 72 go
            // to word 1, shifted by 8.
            bits[i / 64] |= (marked & laneBits) << (i % 64);
        }
    }
#endif
    // Takes the pixels left over, or the whole row on the scalar target or when a vector has more
    // than 64 lanes.
    for (; i < count; ++i) {
        std::uint32_t pixel;
        std::memcpy(&pixel, row + 4 * std::size_t(i), sizeof pixel);
        if (pixel != 0) bits[i / 64] |= std::uint64_t{1} << (i % 64);
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace Platform::Imaging::Internal
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Platform::Imaging::Internal {

HWY_EXPORT(SourceOverSpan);
HWY_EXPORT(SourceOverPlanes);
HWY_EXPORT(MarkNonZeroPixels);

void markNonZeroPixels(const std::uint8_t* row, int count, std::uint64_t* bits) {
    HWY_DYNAMIC_DISPATCH(MarkNonZeroPixels)(row, count, bits);
}

int sourceOverPlanes(const float* source, float* backdrop, int width, int planeStride) {
    return HWY_DYNAMIC_DISPATCH(SourceOverPlanes)(source, backdrop, width, planeStride);
}

int sourceOverSpan(const float* source, float* backdrop, int width) {
    return HWY_DYNAMIC_DISPATCH(SourceOverSpan)(source, backdrop, width);
}

}  // namespace Platform::Imaging::Internal
#endif
