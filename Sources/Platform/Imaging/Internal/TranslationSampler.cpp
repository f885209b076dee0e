/*
 * Shifts an image by a fractional offset, one row span at a time. A span is cut into chunks; each
 * chunk reads one or two input rows into leased scratch rows, blends neighbours along each row if
 * x has a fraction, then blends the two rows if y has one. Input pixels outside the source
 * rectangle are filled in as transparent, so the input evaluator is asked only for pixels inside
 * it.
 */
#include "Platform/Imaging/Internal/TranslationSampler.h"

#include <algorithm>
#include <cmath>

#include "Platform/Imaging/Internal/PixelVector.h"

namespace Platform::Imaging::Internal {

namespace {

void fillTransparent(float* out, int count) { std::fill(out, out + std::size_t(std::max(count, 0)) * 4, 0.0f); }

/// out[i] = a[i] · (1 − t) + a[i + 1] · t over `count` pixels: `a` holds count + 1 pixels; `out` may be `a`.
void lerpAlongRow(const float* a, int count, float t, float* out) {
    const float keep = 1.0f - t;
    // Carrying `next` over loads each pixel once, and before its own slot is written when `out` is
    // `a`.
    PixelVector next = loadPixel(a);
    for (int i = 0; i < count; ++i) {
        const PixelVector current = next;
        next = loadPixel(a + std::size_t(i + 1) * 4);
        storePixel(out + std::size_t(i) * 4, current * keep + next * t);
    }
}

/// out[i] = a[i] · (1 − t) + b[i] · t over `count` pixels.
void lerpRows(const float* a, const float* b, int count, float t, float* out) {
    const float keep = 1.0f - t;
    for (int i = 0; i < count; ++i) {
        const std::size_t at = std::size_t(i) * 4;
        storePixel(out + at, loadPixel(a + at) * keep + loadPixel(b + at) * t);
    }
}

}  // namespace

// Floor, not truncation, keeps the fraction non-negative: −0.25 becomes whole −1 and fraction
// 0.75, a quarter of pixel −1 and three quarters of pixel 0.
SplitOffset SplitOffset::of(double offset) {
    const double whole = std::floor(offset);
    const float fraction = float(offset - whole);
    // A fraction that rounds up to 1 in float is the next whole pixel.
    if (fraction >= 1.0f) return {int(whole) + 1, 0.0f};
    return {int(whole), fraction};
}

PixelRect TranslationSampler::sourceRegion(const PixelRect& region, SplitOffset sourceX, SplitOffset sourceY) {
    if (region.isEmpty()) return {};
    return {region.x + sourceX.whole, region.y + sourceY.whole, region.width + sourceX.extra(),
            region.height + sourceY.extra()};
}

// Clips the request to the source columns and pads both sides: 10 pixels from x = −2 with a source
// starting at 0 give 2 transparent pixels, then 8 rendered ones.
void TranslationSampler::readRow(int x, int row, int count, float* out, SpanScratch& scratch) const {
    const int x0 = std::max(x, source_.x), x1 = std::min(x + count, source_.maxX());
    if (row < source_.y || row >= source_.maxY() || x1 <= x0) {
        fillTransparent(out, count);
        return;
    }
    fillTransparent(out, x0 - x);
    input_.renderSpan(x0, row, x1 - x0, out + std::size_t(x0 - x) * 4, scratch);
    fillTransparent(out + std::size_t(x1 - x) * 4, x + count - x1);
}

void TranslationSampler::renderSpan(int x, int y, int width, float* out, SpanScratch& scratch) const {
    // One pixel short of the span limit, because a horizontal blend of `width` pixels reads
    // `width` + 1.
    constexpr int chunk = SpanScratch::maxSpanWidth - 1;
    for (int done = 0; done < width; done += chunk) {
        renderChunk(x + done, y, std::min(chunk, width - done), out + std::size_t(done) * 4, scratch);
    }
}

void TranslationSampler::renderChunk(int x, int y, int width, float* out, SpanScratch& scratch) const {
    const int sx = x + sourceX_.whole, sy = y + sourceY_.whole;
    const bool horizontal = sourceX_.extra() != 0, vertical = sourceY_.extra() != 0;
    const int count = width + sourceX_.extra();
    if (!horizontal && !vertical) {
        readRow(sx, sy, width, out, scratch);
        return;
    }
    if (!vertical) {
        SpanScratch::Lease row(scratch);
        readRow(sx, sy, count, row.data(), scratch);
        lerpAlongRow(row.data(), width, sourceX_.fraction, out);
        return;
    }
    // Both leases are held together, as the vertical blend needs the two rows at once.
    SpanScratch::Lease lower(scratch);
    SpanScratch::Lease upper(scratch);
    readRow(sx, sy, count, lower.data(), scratch);
    readRow(sx, sy + 1, count, upper.data(), scratch);
    if (horizontal) {
        // In place: pixel i only reads pixels i and i + 1, which are not yet overwritten.
        lerpAlongRow(lower.data(), width, sourceX_.fraction, lower.data());
        lerpAlongRow(upper.data(), width, sourceX_.fraction, upper.data());
    }
    lerpRows(lower.data(), upper.data(), width, sourceY_.fraction, out);
}

}  // namespace Platform::Imaging::Internal
