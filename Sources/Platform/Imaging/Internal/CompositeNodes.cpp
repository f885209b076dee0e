/*
 * Combines two or three image inputs into one, pixel by pixel, for blend modes, dissolves and
 * masked blends. Each node first tells the render plan in requestInputs which region of its inputs
 * will be read, then wraps their evaluators in makeEvaluator in one that renders spans. An
 * evaluator with several inputs renders one straight into the caller's buffer, the others into
 * buffers leased from the scratch, and combines them in place. Source-over has shortcuts that skip
 * work where the source or the backdrop paints nothing; they rely on the painted and opaque
 * regions the inputs report.
 */
#include "Platform/Imaging/Internal/CompositeNodes.h"

#include <algorithm>
#include <cmath>

#include "Platform/Imaging/Internal/BlendFormulas.h"
#include "Platform/Imaging/Internal/CompositeKernels.h"
#include "Platform/Imaging/Internal/PixelVector.h"

namespace Platform::Imaging::Internal {

namespace {

// Blends premultiplied RGBA pixels into `backdrop` in place. The mode is a template argument, so
// the choice of formula is made at compile time and not once per pixel.
template <BlendMode mode>
void blendSpan(const float* source, float* backdrop, int width) {
    // Only source-over has a vector kernel. The loop goes on from the pixel where the kernel
    // stopped, and starts at 0 for the other modes.
    const int done = mode == BlendMode::normal ? sourceOverSpan(source, backdrop, width) : 0;
    for (int i = done; i < width; ++i) {
        const float* s = source + std::size_t(i) * 4;
        float* d = backdrop + std::size_t(i) * 4;
        const float as = s[3], ad = d[3];
        if constexpr (mode == BlendMode::normal) {
            const float keep = 1.0f - as;
            storePixel(d, loadPixel(s) + loadPixel(d) * keep);
        } else if constexpr (mode == BlendMode::add) {
            // Colour sums may exceed 1 and are kept so; only alpha is capped, 0.7 + 0.6 giving 1.
            for (int k = 0; k < 3; ++k) d[k] = s[k] + d[k];
            d[3] = std::min(as + ad, 1.0f);
        } else {
            // The formulas take straight colour, so the alpha is divided out first. A zero alpha
            // gets the factor 0, which avoids a division by zero and makes the straight colour
            // black.
            const float inverseS = as > 0.0f ? 1.0f / as : 0.0f;
            const float inverseD = ad > 0.0f ? 1.0f / ad : 0.0f;
            const float both = as * ad;
            for (int k = 0; k < 3; ++k) {
                const float cs = s[k] * inverseS, cd = d[k] * inverseD;
                // Three parts: source where there is no backdrop, backdrop where there is no
                // source, and the formula where both lie. With both alphas 0.5, s = 0.5 and d =
                // 0.25 this is 0.25 + 0.125 + 0.25 · f(0.5, 1), the backdrop's colour being the
                // first argument.
                d[k] = s[k] * (1.0f - ad) + d[k] * (1.0f - as) + both * blendFormula<mode>(cd, cs);
            }
            d[3] = as + ad * (1.0f - as);
        }
    }
}

// Turns the run-time mode into the template's constant, once per span. A mode without a case here
// would leave the backdrop unchanged.
void blendSpan(BlendMode mode, const float* source, float* backdrop, int width) {
    switch (mode) {
    case BlendMode::normal:
        blendSpan<BlendMode::normal>(source, backdrop, width);
        return;
    case BlendMode::add:
        blendSpan<BlendMode::add>(source, backdrop, width);
        return;
    case BlendMode::multiply:
        blendSpan<BlendMode::multiply>(source, backdrop, width);
        return;
    case BlendMode::screen:
        blendSpan<BlendMode::screen>(source, backdrop, width);
        return;
    case BlendMode::overlay:
        blendSpan<BlendMode::overlay>(source, backdrop, width);
        return;
    case BlendMode::softLight:
        blendSpan<BlendMode::softLight>(source, backdrop, width);
        return;
    case BlendMode::hardLight:
        blendSpan<BlendMode::hardLight>(source, backdrop, width);
        return;
    case BlendMode::difference:
        blendSpan<BlendMode::difference>(source, backdrop, width);
        return;
    }
}

// Source-over of `source` onto the backdrop in `out` (span x … x + width − 1 of row y): rendered and blended only in
// the runs where the source paints. Elsewhere the backdrop is the result as it is (a transparent source adds zero to
// it and keeps all of it; a −0 backdrop stays −0 where the blend would make it +0, the same number); a title's
// drawing is mostly the space around its ink.
void sourceOverRuns(const Evaluator& source, int x, int y, int width, float* out, SpanScratch& scratch) {
    PaintedRuns runs;
    source.paintedRuns(x, y, width, runs);
    // Leaves before a scratch buffer is leased, so an empty row costs only the question.
    if (runs.count() == 0) return;
    SpanScratch::Lease pixels(scratch);
    for (const PaintedRuns::Run& run : runs) {
        // Each run is rendered to the start of the same buffer and blended at its own place in
        // `out`: with x = 100, the run 110 to 120 goes to float 40 onwards.
        source.renderSpan(run.begin, y, run.end - run.begin, pixels.data(), scratch);
        blendSpan<BlendMode::normal>(pixels.data(), out + std::size_t(run.begin - x) * 4, run.end - run.begin);
    }
}

// Handles any mode over the whole span. The inputs are held by reference, so their evaluators must
// outlive this one.
class BlendEvaluator final : public Evaluator {
public:
    BlendEvaluator(const Evaluator& source, const Evaluator& backdrop, BlendMode mode)
        : source_(source), backdrop_(backdrop), mode_(mode) {}

    void renderSpan(int x, int y, int width, float* out, SpanScratch& scratch) const override {
        // The backdrop goes straight into `out`, which the blend then updates in place; it must
        // come first, since the source is laid over what is there.
        backdrop_.renderSpan(x, y, width, out, scratch);
        if (mode_ == BlendMode::normal) {
            sourceOverRuns(source_, x, y, width, out, scratch);
            return;
        }
        SpanScratch::Lease source(scratch);
        source_.renderSpan(x, y, width, source.data(), scratch);
        blendSpan(mode_, source.data(), out, width);
    }

    // Source-over paints where either input does; other modes may paint anywhere.
    void paintedRuns(int x, int y, int width, PaintedRuns& runs) const override {
        if (mode_ != BlendMode::normal) {
            runs.add(x, x + width);
            return;
        }
        // Each input fills a list of its own, as the two may overlap; the union is what is passed
        // on.
        PaintedRuns source, backdrop;
        source_.paintedRuns(x, y, width, source);
        backdrop_.paintedRuns(x, y, width, backdrop);
        for (const PaintedRuns::Run& run : PaintedRuns::unionOf(source, backdrop)) runs.add(run.begin, run.end);
    }

    // Source-over of two inputs that render planes (decoded video layers) stays in planes.
    bool rendersPlanes() const override {
        // Both inputs must offer planes: the blend reads the two spans at the same offsets and
        // does no conversion between layouts.
        return mode_ == BlendMode::normal && source_.rendersPlanes() && backdrop_.rendersPlanes();
    }

    void renderPlanes(int x, int y, int width, float* out, SpanScratch& scratch) const override {
        if (!rendersPlanes()) {
            Evaluator::renderPlanes(x, y, width, out, scratch);
            return;
        }
        backdrop_.renderPlanes(x, y, width, out, scratch);
        SpanScratch::Lease source(scratch);
        source_.renderPlanes(x, y, width, source.data(), scratch);
        const float* s = source.data();
        // The planes come in the order red, green, blue, alpha, spanPlaneStride floats apart,
        // whatever the width.
        const float* sourceAlpha = s + 3 * spanPlaneStride;
        // Finishes the pixels the kernel left. `keep` comes from the source's alpha, so writing
        // the alpha plane of `out` does not disturb it.
        for (int i = sourceOverPlanes(s, out, width, spanPlaneStride); i < width; ++i) {
            const float keep = 1.0f - sourceAlpha[i];
            for (int c = 0; c < 4; ++c) {
                float& d = out[c * spanPlaneStride + i];
                d = s[c * spanPlaneStride + i] + d * keep;
            }
        }
    }

private:
    const Evaluator& source_;
    const Evaluator& backdrop_;
    BlendMode mode_;
};

// Source-over of a source known transparent outside `painted`: as sourceOverRuns, the source is not even asked where
// it paints outside that rectangle.
class SourceOverPaintedEvaluator final : public Evaluator {
public:
    SourceOverPaintedEvaluator(const Evaluator& source, const Evaluator& backdrop, const PixelRect& painted)
        : source_(source), backdrop_(backdrop), painted_(painted) {}

    void renderSpan(int x, int y, int width, float* out, SpanScratch& scratch) const override {
        backdrop_.renderSpan(x, y, width, out, scratch);
        // On rows outside the rectangle the backdrop already in `out` is the result.
        if (y < painted_.y || y >= painted_.maxY()) return;
        // Clips the span to the rectangle: for x = 0, width 100 and a rectangle from 30 to 60, 30
        // pixels are blended, starting at float 120 of `out`.
        const int x0 = std::max(x, painted_.x), x1 = std::min(x + width, painted_.maxX());
        if (x1 <= x0) return;
        sourceOverRuns(source_, x0, y, x1 - x0, out + std::size_t(x0 - x) * 4, scratch);
    }

    void paintedRuns(int x, int y, int width, PaintedRuns& runs) const override {
        PaintedRuns source, backdrop;
        const int x0 = std::max(x, painted_.x), x1 = std::min(x + width, painted_.maxX());
        // The source is asked only about the clipped part; if that is empty its list stays empty
        // and the backdrop's runs alone are reported.
        if (y >= painted_.y && y < painted_.maxY() && x1 > x0) source_.paintedRuns(x0, y, x1 - x0, source);
        backdrop_.paintedRuns(x, y, width, backdrop);
        for (const PaintedRuns::Run& run : PaintedRuns::unionOf(source, backdrop)) runs.add(run.begin, run.end);
    }

private:
    const Evaluator& source_;
    const Evaluator& backdrop_;
    PixelRect painted_;
};

// Source-over of a source onto a backdrop known transparent where it is rendered (a title over the clear colour that
// gives it the frame's extent): the source rendered in place, then each pixel given the blend's numbers over +0,
// source + 0 · (1 − source alpha) — the source itself but where that alpha is infinite or NaN, as the blend over the
// backdrop's zeros would have it.
class SourceOverNothingEvaluator final : public Evaluator {
public:
    explicit SourceOverNothingEvaluator(const Evaluator& source) : source_(source) {}

    void renderSpan(int x, int y, int width, float* out, SpanScratch& scratch) const override {
        source_.renderSpan(x, y, width, out, scratch);
        const PixelVector zero{0.0f, 0.0f, 0.0f, 0.0f};
        for (int i = 0; i < width; ++i) {
            float* p = out + std::size_t(i) * 4;
            // The added zero is not idle: it turns a −0 component into +0, and with an infinite
            // alpha 0 · −∞ makes the pixel NaN, just as the full blend would.
            storePixel(p, loadPixel(p) + zero * (1.0f - p[3]));
        }
    }

    void paintedRuns(int x, int y, int width, PaintedRuns& runs) const override {
        // The backdrop paints nothing here, so the source's runs are the whole answer.
        source_.paintedRuns(x, y, width, runs);
    }

private:
    const Evaluator& source_;
};

// Mixes two inputs as from · (1 − time) + to · time on premultiplied pixels, alpha included. At
// time 0.25 an opaque pixel fading to a transparent one gets alpha 0.75, and the transparent
// pixel's colour adds nothing.
class DissolveEvaluator final : public Evaluator {
public:
    DissolveEvaluator(const Evaluator& from, const Evaluator& to, float time) : from_(from), to_(to), time_(time) {}

    void renderSpan(int x, int y, int width, float* out, SpanScratch& scratch) const override {
        from_.renderSpan(x, y, width, out, scratch);
        SpanScratch::Lease to(scratch);
        to_.renderSpan(x, y, width, to.data(), scratch);
        // The time is used as given, without clamping; outside [0, 1] one of the two weights
        // becomes negative.
        const float keep = 1.0f - time_;
        const float* incoming = to.data();
        for (int i = 0; i < width; ++i) {
            const std::size_t at = std::size_t(i) * 4;
            storePixel(out + at, loadPixel(out + at) * keep + loadPixel(incoming + at) * time_);
        }
    }

private:
    const Evaluator& from_;
    const Evaluator& to_;
    float time_;
};

// Mixes foreground over background by the brightness of a mask: white shows the foreground, black
// or transparent the background.
class MaskBlendEvaluator final : public Evaluator {
public:
    MaskBlendEvaluator(const Evaluator& foreground, const Evaluator& background, const Evaluator& mask)
        : foreground_(foreground), background_(background), mask_(mask) {}

    void renderSpan(int x, int y, int width, float* out, SpanScratch& scratch) const override {
        background_.renderSpan(x, y, width, out, scratch);
        // Two leases are held together, because foreground and mask are both needed with the
        // background in `out` for each pixel.
        SpanScratch::Lease foreground(scratch);
        SpanScratch::Lease mask(scratch);
        foreground_.renderSpan(x, y, width, foreground.data(), scratch);
        mask_.renderSpan(x, y, width, mask.data(), scratch);
        for (int i = 0; i < width; ++i) {
            const float* m = mask.data() + std::size_t(i) * 4;
            const PixelVector f = loadPixel(foreground.data() + std::size_t(i) * 4);
            float* g = out + std::size_t(i) * 4;
            // The mask's luminance on straight colour.
            const float luminance = 0.2126f * m[0] + 0.7152f * m[1] + 0.0722f * m[2];
            // Dividing by alpha undoes the premultiplication: a grey of 0.25 at alpha 0.5 weighs
            // 0.5. A mask pixel without alpha weighs 0, and brightness above 1 counts as 1.
            const float weight = m[3] > 0.0f ? std::clamp(luminance / m[3], 0.0f, 1.0f) : 0.0f;
            const PixelVector background = loadPixel(g);
            // A linear step from background to foreground over all four components, so alpha is
            // mixed with the same weight as colour.
            storePixel(g, background + (f - background) * weight);
        }
    }

private:
    const Evaluator& foreground_;
    const Evaluator& background_;
    const Evaluator& mask_;
};

}  // namespace

PixelRect BlendNode::opaqueRegion() const {
    if (mode_ != BlendMode::normal) return {};
    const PixelRect source = source_->opaqueRegion(), backdrop = backdrop_->opaqueRegion();
    // Two rectangles seldom join into one, so only one is claimed; either is true by itself, as
    // source-over keeps opaque pixels opaque. On equal size the source's is taken.
    return source.pixelCount() >= backdrop.pixelCount() ? source : backdrop;
}

PixelRect BlendNode::paintedRegion() const {
    // Other modes may change pixels anywhere, so no part of the extent can be left out.
    if (mode_ != BlendMode::normal) return pixelExtent();
    return source_->paintedRegion().unionWith(backdrop_->paintedRegion()).intersection(pixelExtent());
}

void BlendNode::requestInputs(const PixelRect& region, RenderPlan& plan) const {
    // Outside its painted region the source adds nothing to a source-over, so that part is not
    // requested. Other modes need the whole region.
    plan.request(*source_, mode_ == BlendMode::normal ? region.intersection(source_->paintedRegion()) : region);
    if (mode_ == BlendMode::normal) {
        // Source-over gives the source itself where it is opaque: a backdrop hidden there is never read
        // (a timeline's full-frame layer hides those under it).
        const PixelRect seen = region.intersection(backdrop_->pixelExtent());
        // The test is against the part of the backdrop inside the region, not the region itself: a
        // backdrop from 20 to 60 is hidden by a source opaque from 10 to 70, even in a region from
        // 0 to 100.
        if (seen.isEmpty() || source_->opaqueRegion().intersection(seen) == seen) return;
    }
    plan.request(*backdrop_, region);
}

std::unique_ptr<Evaluator> BlendNode::makeEvaluator(const PixelRect& region, RenderPlan& plan) const {
    // Tested first, since it needs no backdrop evaluator at all. The painted region decides, not
    // the extent: a clear colour has an extent but paints nothing.
    if (mode_ == BlendMode::normal && backdrop_->paintedRegion().intersection(region).isEmpty())
        return std::make_unique<SourceOverNothingEvaluator>(plan.evaluator(*source_));
    if (mode_ == BlendMode::normal) {
        const PixelRect painted = source_->paintedRegion();
        // The clipping evaluator is used only if some of the region lies outside what the source
        // paints. Otherwise BlendEvaluator follows, which can also stay in planes.
        if (painted.intersection(region) != region)
            return std::make_unique<SourceOverPaintedEvaluator>(plan.evaluator(*source_), plan.evaluator(*backdrop_),
                                                                painted);
    }
    return std::make_unique<BlendEvaluator>(plan.evaluator(*source_), plan.evaluator(*backdrop_), mode_);
}

// Both inputs are requested over the full region whatever the time, because the evaluator renders
// both even at 0 or 1.
void DissolveNode::requestInputs(const PixelRect& region, RenderPlan& plan) const {
    plan.request(*from_, region);
    plan.request(*to_, region);
}

std::unique_ptr<Evaluator> DissolveNode::makeEvaluator(const PixelRect&, RenderPlan& plan) const {
    return std::make_unique<DissolveEvaluator>(plan.evaluator(*from_), plan.evaluator(*to_), time_);
}

// The mask's weight is known only once its pixels are rendered, so neither foreground nor
// background can be left out beforehand.
void MaskBlendNode::requestInputs(const PixelRect& region, RenderPlan& plan) const {
    plan.request(*foreground_, region);
    plan.request(*background_, region);
    plan.request(*mask_, region);
}

std::unique_ptr<Evaluator> MaskBlendNode::makeEvaluator(const PixelRect&, RenderPlan& plan) const {
    return std::make_unique<MaskBlendEvaluator>(plan.evaluator(*foreground_), plan.evaluator(*background_),
                                                plan.evaluator(*mask_));
}

}  // namespace Platform::Imaging::Internal
