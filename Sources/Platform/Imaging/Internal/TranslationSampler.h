#pragma once
// Bilinear sampling of a pure translation, streamed row by row from the input evaluator.
//
// The general resampler materialises the input as a float plane and weighs four neighbours per pixel; a
// translation has the same fractional position for every pixel, so each output row is a horizontal lerp
// of one or two input rows followed by a vertical lerp of the two — no copy of the input, no per-pixel
// bounds tests. Results equal the general path's up to float rounding.

#include <memory>

#include "Platform/Imaging/Internal/ImageNode.h"

namespace Platform::Imaging::Internal {

/// A source offset split into its whole part (floor) and the fraction in [0, 1).
struct SplitOffset {
    int whole = 0;
    float fraction = 0;

    /// `offset` must be well inside the pixel index range (see ResampleNode).
    static SplitOffset of(double offset);
    /// Input pixels needed beyond the whole offset: 1 when there is a fraction.
    int extra() const { return fraction > 0.0f ? 1 : 0; }
};

/// Output pixel (x, y) is the bilinear sample of the input at (x + sourceX, y + sourceY) in pixel-index
/// coordinates. `source` is the input rectangle the plan was asked for; pixels outside it read as
/// transparent, as they do in the general resampler's plane.
class TranslationSampler final : public Evaluator {
public:
    TranslationSampler(const Evaluator& input, const PixelRect& source, SplitOffset sourceX, SplitOffset sourceY)
        : input_(input), source_(source), sourceX_(sourceX), sourceY_(sourceY) {}

    /// The input rectangle that `region` of the output reads (before clipping to the input's extent).
    static PixelRect sourceRegion(const PixelRect& region, SplitOffset sourceX, SplitOffset sourceY);

    void renderSpan(int x, int y, int width, float* out, SpanScratch& scratch) const override;

private:
    /// `count` input pixels of `row` from `x` into `out`, transparent outside `source_`.
    void readRow(int x, int row, int count, float* out, SpanScratch& scratch) const;
    /// One output chunk of at most maxSpanWidth − 1 pixels (the horizontal lerp reads one more).
    void renderChunk(int x, int y, int width, float* out, SpanScratch& scratch) const;

    const Evaluator& input_;
    PixelRect source_;
    SplitOffset sourceX_;
    SplitOffset sourceY_;
};

}  // namespace Platform::Imaging::Internal
