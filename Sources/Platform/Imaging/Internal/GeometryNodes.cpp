/*
 * Moves, resamples, crops and edge-extends images, rendering the input into memory just for
 * general transforms. `requestInputs` asks the plan for the input area behind a region, and
 * `makeEvaluator` then wraps the input's evaluator in one that renders spans of four floats per
 * pixel. What an evaluator reads must lie within what its node requested, so both use the same
 * mapping. The offset, crop and clamp evaluators keep a reference to the input's evaluator, which
 * has to outlive them.
 */
#include "Platform/Imaging/Internal/GeometryNodes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Platform::Imaging::Internal {

namespace {

void fillTransparent(float* out, int count) { std::fill(out, out + std::size_t(std::max(count, 0)) * 4, 0.0f); }

class OffsetEvaluator final : public Evaluator {
public:
    OffsetEvaluator(const Evaluator& input, int dx, int dy) : input_(input), dx_(dx), dy_(dy) {}
    void renderSpan(int x, int y, int width, float* out, SpanScratch& scratch) const override {
        input_.renderSpan(x - dx_, y - dy_, width, out, scratch);
    }
    void paintedRuns(int x, int y, int width, PaintedRuns& runs) const override {
        PaintedRuns moved;
        input_.paintedRuns(x - dx_, y - dy_, width, moved);
        for (const PaintedRuns::Run& run : moved) runs.add(run.begin + dx_, run.end + dx_);
    }

private:
    const Evaluator& input_;
    int dx_;
    int dy_;
};

// Bilinear sampling of a plane rendered beforehand, with transparency around it. Each output pixel
// centre is taken through the inverse transform and the four nearest input pixels are mixed.
class ResampleEvaluator final : public Evaluator {
public:
    ResampleEvaluator(FloatPlane plane, const AffineTransform& inverse) : plane_(std::move(plane)), inverse_(inverse) {}

    void renderSpan(int x, int y, int width, float* out, SpanScratch&) const override {
        const PixelRect& r = plane_.rect();
        // Positions along the row are start + step · i rather than a running sum, so rounding
        // errors do not pile up. At double size, output pixel 0 maps to 0.25, thus u = −0.25: for
        // a plane that starts at 0, three quarters of pixel 0 and one quarter of the transparency
        // beside it.
        Point start = inverse_.apply(Point{x + 0.5, y + 0.5});
        for (int i = 0; i < width; ++i) {
            // Source position in pixel-index coordinates (pixel centres at whole numbers).
            const double u = start.x + inverse_.a * i - 0.5;
            const double v = start.y + inverse_.b * i - 0.5;
            float* q = out + std::size_t(i) * 4;
            const double fu = std::floor(u), fv = std::floor(v);
            // One pixel beyond the left and top is let in because its next neighbour can still be
            // inside. The negated form sends NaN to transparent as well, and the test comes before
            // the conversion to int, which huge values would overflow.
            if (!(fu >= r.x - 1 && fu < r.maxX() && fv >= r.y - 1 && fv < r.maxY())) {
                q[0] = q[1] = q[2] = q[3] = 0.0f;
                continue;
            }
            const int i0 = int(fu), j0 = int(fv);
            const float tx = float(u - fu), ty = float(v - fv);
            const float weights[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
            float sum[4] = {0, 0, 0, 0};
            for (int corner = 0; corner < 4; ++corner) {
                const int si = i0 + (corner & 1), sj = j0 + (corner >> 1);
                // A missing neighbour adds nothing and the other weights are not rescaled, so
                // edges blend into transparency.
                if (si < r.x || si >= r.maxX() || sj < r.y || sj >= r.maxY()) continue;
                const float* p = plane_.pixel(si, sj);
                for (int k = 0; k < 4; ++k) sum[k] += weights[corner] * p[k];
            }
            std::memcpy(q, sum, sizeof sum);
        }
    }

private:
    FloatPlane plane_;
    AffineTransform inverse_;
};

class CropEvaluator final : public Evaluator {
public:
    CropEvaluator(const Evaluator& input, PixelRect kept) : input_(input), kept_(kept) {}
    void renderSpan(int x, int y, int width, float* out, SpanScratch& scratch) const override {
        const int x0 = std::max(x, kept_.x), x1 = std::min(x + width, kept_.maxX());
        if (y < kept_.y || y >= kept_.maxY() || x1 <= x0) {
            fillTransparent(out, width);
            return;
        }
        // Clear, render, clear: a span of 10 from x = 0 with columns 3 to 7 kept gets 3
        // transparent pixels, 5 from the input and 2 transparent ones.
        fillTransparent(out, x0 - x);
        input_.renderSpan(x0, y, x1 - x0, out + std::size_t(x0 - x) * 4, scratch);
        fillTransparent(out + std::size_t(x1 - x) * 4, x + width - x1);
    }
    void paintedRuns(int x, int y, int width, PaintedRuns& runs) const override {
        const int x0 = std::max(x, kept_.x), x1 = std::min(x + width, kept_.maxX());
        if (y >= kept_.y && y < kept_.maxY() && x1 > x0) input_.paintedRuns(x0, y, x1 - x0, runs);
    }

private:
    const Evaluator& input_;
    PixelRect kept_;
};

// Repeats the border pixels of `edge` outwards in all directions. `edge` must not be empty, since
// std::clamp needs ordered bounds.
class ClampEvaluator final : public Evaluator {
public:
    ClampEvaluator(const Evaluator& input, PixelRect edge) : input_(input), edge_(edge) {}
    void renderSpan(int x, int y, int width, float* out, SpanScratch& scratch) const override {
        const int row = std::clamp(y, edge_.y, edge_.maxY() - 1);
        const int mid0 = std::max(x, edge_.x), mid1 = std::min(x + width, edge_.maxX());
        // The part inside comes first so that the sides can copy their border pixel from `out`
        // instead of rendering it again.
        if (mid1 > mid0) input_.renderSpan(mid0, row, mid1 - mid0, out + std::size_t(mid0 - x) * 4, scratch);
        const int leftCount = std::min(edge_.x, x + width) - x;
        if (leftCount > 0) replicate(edge_.x, row, x, out, leftCount, mid1 > mid0 && mid0 == edge_.x, scratch);
        const int rightStart = std::max(edge_.maxX(), x);
        const int rightCount = x + width - rightStart;
        if (rightCount > 0) {
            // With edge columns 5 to 9 and a span of 12 from 0, the middle ends at 10, so pixel 9
            // is already in `out` and fills the last 2 places.
            const bool rendered = mid1 > mid0 && mid1 == edge_.maxX();
            replicate(edge_.maxX() - 1, row, x, out, rightCount, rendered, scratch, rightStart - x);
        }
    }

private:
    // Fills `count` pixels from offset `at` of the span with the input pixel (px, row).
    void replicate(int px, int row, int x, float* out, int count, bool alreadyRendered, SpanScratch& scratch,
                   int at = 0) const {
        float pixel[4];
        if (alreadyRendered) {
            std::memcpy(pixel, out + std::size_t(px - x) * 4, sizeof pixel);
        } else {
            SpanScratch::Lease lease(scratch);
            input_.renderSpan(px, row, 1, lease.data(), scratch);
            std::memcpy(pixel, lease.data(), sizeof pixel);
        }
        for (int i = 0; i < count; ++i) std::memcpy(out + std::size_t(at + i) * 4, pixel, sizeof pixel);
    }

    const Evaluator& input_;
    PixelRect edge_;
};

}  // namespace

Rect OffsetNode::extent() const {
    const Rect e = input_->extent();
    if (e.isInfinite() || e.isEmpty()) return e;
    return {e.x + dx_, e.y + dy_, e.width, e.height};
}

PixelRect OffsetNode::opaqueRegion() const {
    const PixelRect opaque = input_->opaqueRegion();
    if (opaque.isEmpty() || opaque == unboundedPixels()) return opaque;
    // Moved in 64 bits: an offset far outside any picture claims nothing rather than overflow.
    const std::int64_t x = std::int64_t{opaque.x} + dx_, y = std::int64_t{opaque.y} + dy_;
    constexpr std::int64_t limit = std::int64_t{1} << 29;
    // An empty answer is the cautious one here: it merely forgoes a claim of opacity.
    if (std::abs(x) > limit || std::abs(y) > limit) return {};
    return {int(x), int(y), opaque.width, opaque.height};
}

PixelRect OffsetNode::paintedRegion() const {
    const PixelRect painted = input_->paintedRegion();
    if (painted.isEmpty() || painted == unboundedPixels()) return painted;
    const std::int64_t x = std::int64_t{painted.x} + dx_, y = std::int64_t{painted.y} + dy_;
    constexpr std::int64_t limit = std::int64_t{1} << 29;
    // The fallback is the opposite of the one for opacity: what may be painted must not be
    // understated, so the whole extent is reported.
    if (std::abs(x) > limit || std::abs(y) > limit) return pixelExtent();
    return PixelRect{int(x), int(y), painted.width, painted.height}.intersection(pixelExtent());
}

void OffsetNode::requestInputs(const PixelRect& region, RenderPlan& plan) const {
    plan.request(*input_, {region.x - dx_, region.y - dy_, region.width, region.height});
}

std::unique_ptr<Evaluator> OffsetNode::makeEvaluator(const PixelRect&, RenderPlan& plan) const {
    return std::make_unique<OffsetEvaluator>(plan.evaluator(*input_), dx_, dy_);
}

Rect ResampleNode::extent() const {
    const Rect e = input_->extent();
    if (e.isInfinite()) return Rect::infinite();
    return transform_.apply(e);
}

ResampleNode::ResampleNode(std::shared_ptr<const ImageNode> input, const AffineTransform& transform, Sampling sampling)
    : input_(std::move(input)), transform_(transform), inverse_(transform.inverted()) {
    // Offsets far outside any picture stay on the general path, whose arithmetic is in doubles.
    constexpr double streamableOffset = 1 << 28;
    // The comparisons are exact because even a slight scale would drift along a row, so just a
    // true shift takes the streaming sampler. Other values of `sampling` go the general way.
    translationOnly_ = sampling == Sampling::automatic && inverse_.a == 1 && inverse_.b == 0 && inverse_.c == 0 &&
                       inverse_.d == 1 && std::abs(inverse_.tx) < streamableOffset &&
                       std::abs(inverse_.ty) < streamableOffset;
    if (translationOnly_) {
        // Output pixel x reads input position x + inverse.tx in pixel-index coordinates.
        sourceX_ = SplitOffset::of(inverse_.tx);
        sourceY_ = SplitOffset::of(inverse_.ty);
    }
}

PixelRect ResampleNode::opaqueRegion() const {
    const PixelRect opaque = input_->opaqueRegion();
    if (opaque.isEmpty()) return {};
    if (opaque == unboundedPixels()) return unboundedPixels();
    // With rotation or shear the opaque area need not be an upright rectangle, so nothing is
    // claimed.
    if (transform_.b != 0 || transform_.c != 0) return {};
    // A sample is opaque when its four neighbours are: its position in pixel-index coordinates lies within
    // [first, last] opaque pixel. One pixel more is given up on each side against rounding.
    const auto span = [](double scale, double offset, int first, int last) {
        // The ends are swapped for a mirroring scale. Take scale 2, no offset and opaque pixels 0
        // to 9: the centres map to 1 and 19, which are indices 0.5 and 18.5, rounded to 1 and 18
        // and drawn in to 2 and 17.
        double from = scale * (first + 0.5) + offset, to = scale * (last + 0.5) + offset;
        if (from > to) std::swap(from, to);
        const double lowest = std::ceil(from - 0.5) + 1, highest = std::floor(to - 0.5) - 1;
        return std::pair{lowest, highest};
    };
    const auto [x0, x1] = span(transform_.a, transform_.tx, opaque.x, opaque.maxX() - 1);
    const auto [y0, y1] = span(transform_.d, transform_.ty, opaque.y, opaque.maxY() - 1);
    if (!(x1 >= x0 && y1 >= y0)) return {};
    const PixelRect bounds = pixelExtent();
    if (x0 < bounds.x || y0 < bounds.y || x1 >= bounds.maxX() || y1 >= bounds.maxY()) return {};
    return PixelRect{int(x0), int(y0), int(x1 - x0) + 1, int(y1 - y0) + 1};
}

// Shared by `requestInputs` and `makeEvaluator`, so that for one region the input asked for and
// the input read are the same.
PixelRect ResampleNode::inputRegionFor(const PixelRect& region) const {
    if (translationOnly_) {
        return TranslationSampler::sourceRegion(region, sourceX_, sourceY_).intersection(input_->pixelExtent());
    }
    // One pixel of margin for the bilinear neighbours.
    return PixelRect::enclosing(inverse_.apply(region.rect()).grownBy(1, 1)).intersection(input_->pixelExtent());
}

void ResampleNode::requestInputs(const PixelRect& region, RenderPlan& plan) const {
    plan.request(*input_, inputRegionFor(region));
}

std::unique_ptr<Evaluator> ResampleNode::makeEvaluator(const PixelRect& region, RenderPlan& plan) const {
    if (translationOnly_) {
        return std::make_unique<TranslationSampler>(plan.evaluator(*input_), inputRegionFor(region), sourceX_,
                                                    sourceY_);
    }
    // A row of output can cut through many input rows, so the input area is rendered into a plane
    // when the evaluator is made, and not span by span.
    return std::make_unique<ResampleEvaluator>(materialize(plan.evaluator(*input_), inputRegionFor(region)), inverse_);
}

CropNode::CropNode(std::shared_ptr<const ImageNode> input, const Rect& rect) : input_(std::move(input)), rect_(rect) {
    // Pixel i is kept when minX ≤ i + 0.5 < maxX.
    const PixelRect bound = PixelRect::enclosing(rect);
    // First index whose centre is not left of the edge: 2.5 gives 2, 2.6 gives 3. Bounding by 1e9
    // before the cast keeps an infinite edge within int.
    const auto first = [](double edge, int limit) {
        return std::max(int(std::ceil(std::max(edge - 0.5, -1e9))), limit);
    };
    const auto last = [](double edge, int limit) { return std::min(int(std::ceil(std::min(edge - 0.5, 1e9))), limit); };
    const int x0 = first(rect.minX(), bound.x), x1 = last(rect.maxX(), bound.maxX());
    const int y0 = first(rect.minY(), bound.y), y1 = last(rect.maxY(), bound.maxY());
    kept_ = (x1 > x0 && y1 > y0) ? PixelRect{x0, y0, x1 - x0, y1 - y0} : PixelRect{};
}

void CropNode::requestInputs(const PixelRect& region, RenderPlan& plan) const {
    plan.request(*input_, region.intersection(kept_));
}

std::unique_ptr<Evaluator> CropNode::makeEvaluator(const PixelRect&, RenderPlan& plan) const {
    return std::make_unique<CropEvaluator>(plan.evaluator(*input_), kept_);
}

PixelRect ClampNode::opaqueRegion() const {
    const PixelRect inputExtent = input_->pixelExtent();
    // Needed before the comparison below, which two empty rectangles could pass and so claim the
    // whole plane.
    if (inputExtent.isEmpty()) return {};
    // All or nothing: border pixels repeat outwards, so it takes an input opaque over its whole
    // extent to make the result opaque.
    return input_->opaqueRegion().intersection(inputExtent) == inputExtent ? unboundedPixels() : PixelRect{};
}

void ClampNode::requestInputs(const PixelRect& region, RenderPlan& plan) const {
    const PixelRect e = input_->pixelExtent();
    if (e.isEmpty() || region.isEmpty()) return;
    // Both ends are clamped on their own, so a region wholly outside still asks for the border:
    // columns −20 to −11 against an extent of 0 to 9 give x0 = x1 = 0, a width of 1.
    const int x0 = std::clamp(region.x, e.x, e.maxX() - 1), x1 = std::clamp(region.maxX() - 1, e.x, e.maxX() - 1);
    const int y0 = std::clamp(region.y, e.y, e.maxY() - 1), y1 = std::clamp(region.maxY() - 1, e.y, e.maxY() - 1);
    plan.request(*input_, {x0, y0, x1 - x0 + 1, y1 - y0 + 1});
}

std::unique_ptr<Evaluator> ClampNode::makeEvaluator(const PixelRect&, RenderPlan& plan) const {
    return std::make_unique<ClampEvaluator>(plan.evaluator(*input_), input_->pixelExtent());
}

}  // namespace Platform::Imaging::Internal
