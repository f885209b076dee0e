/*
 * Blurs and sharpens by doing the neighbourhood work while the evaluator is made, so drawing spans
 * only reads finished planes. Each node first requests its input over the region grown by the
 * Gaussian's reach, then materialises that input and blurs it in `makeEvaluator`. The blur node
 * hands out the blurred plane itself; the sharpen node keeps the unblurred input beside a blurred
 * luminance plane and combines the two per span.
 */
#include "Platform/Imaging/Internal/BlurNodes.h"

#include <algorithm>

#include "Platform/Imaging/BlurFilters.h"
#include "Platform/Imaging/Internal/GaussianBlur.h"

namespace Platform::Imaging::Internal {

namespace {

constexpr float kLumaR = 0.2126f;
constexpr float kLumaG = 0.7152f;
constexpr float kLumaB = 0.0722f;

// Divides the premultiplied sum by alpha to get the luminance of the straight colour. The negated
// test sends zero, negative and NaN alpha to 0, so the division sees a positive alpha only.
float straightLuminance(const float* p) {
    if (!(p[3] > 0.0f)) return 0.0f;
    return (kLumaR * p[0] + kLumaG * p[1] + kLumaB * p[2]) / p[3];
}

class PlaneEvaluator final : public Evaluator {
public:
    explicit PlaneEvaluator(FloatPlane plane) : plane_(std::move(plane)) {}
    void renderSpan(int x, int y, int width, float* out, SpanScratch&) const override {
        plane_.readSpan(x, y, width, out);
    }

private:
    FloatPlane plane_;
};

// Holds two planes of different shape: four-channel input, and one-channel luminance blurred for
// the planned region. Spans start as a copy of the input, and pixels outside the luminance plane
// stay that copy.
class SharpenEvaluator final : public Evaluator {
public:
    SharpenEvaluator(FloatPlane input, FloatPlane blurredLuminance, float sharpness)
        : input_(std::move(input)), blurred_(std::move(blurredLuminance)), sharpness_(sharpness) {}

    void renderSpan(int x, int y, int width, float* out, SpanScratch&) const override {
        input_.readSpan(x, y, width, out);
        const PixelRect& r = blurred_.rect();
        if (y < r.y || y >= r.maxY()) return;
        const int x0 = std::max(x, r.x), x1 = std::min(x + width, r.maxX());
        for (int px = x0; px < x1; ++px) {
            float* p = out + std::size_t(px - x) * 4;
            // c + s·(Y − Yb) on straight colour is p + a·s·(Y − Yb) on premultiplied.
            const float detail = p[3] * sharpness_ * (straightLuminance(p) - *blurred_.pixel(px, y));
            // Adding one amount to all three components shifts luminance without changing their
            // differences. Alpha stays as read, and the sums are not clamped.
            p[0] += detail;
            p[1] += detail;
            p[2] += detail;
        }
    }

private:
    FloatPlane input_;
    FloatPlane blurred_;
    float sharpness_;
};

}  // namespace

GaussianBlurNode::GaussianBlurNode(std::shared_ptr<const ImageNode> input, double sigma)
    : input_(std::move(input)), sigma_(sigma), reach_(gaussianReach(sigma)) {}

// The blur spreads colour past the input's edges, so the extent grows by the reach on each side;
// sharpening keeps the input's extent.
Rect GaussianBlurNode::extent() const { return input_->extent().grownBy(reach_, reach_); }

// Must cover what `makeEvaluator` reads later: the same growth by `reach_` appears in both.
void GaussianBlurNode::requestInputs(const PixelRect& region, RenderPlan& plan) const {
    plan.request(*input_, region.grownBy(reach_, reach_));
}

std::unique_ptr<Evaluator> GaussianBlurNode::makeEvaluator(const PixelRect& region, RenderPlan& plan) const {
    // Clipping to the input's extent avoids materialising pixels known to be transparent.
    const PixelRect needed = region.grownBy(reach_, reach_).intersection(input_->pixelExtent());
    const FloatPlane input = materialize(plan.evaluator(*input_), needed);
    return std::make_unique<PlaneEvaluator>(gaussianBlurPlane(input, region, sigma_));
}

SharpenLuminanceNode::SharpenLuminanceNode(std::shared_ptr<const ImageNode> input, double sharpness, double sigma)
    : input_(std::move(input)), sharpness_(float(sharpness)), sigma_(sigma), reach_(gaussianReach(sigma)) {}

void SharpenLuminanceNode::requestInputs(const PixelRect& region, RenderPlan& plan) const {
    plan.request(*input_, region.grownBy(reach_, reach_));
}

std::unique_ptr<Evaluator> SharpenLuminanceNode::makeEvaluator(const PixelRect& region, RenderPlan& plan) const {
    const PixelRect extent = input_->pixelExtent();
    const PixelRect padded = region.grownBy(reach_, reach_);
    FloatPlane input = materialize(plan.evaluator(*input_), padded.intersection(extent));
    // Luminance over the padded region, edge pixels of the extent repeated outwards.
    FloatPlane luminance(padded, 1);
    // Each row of `luminance` is written by one worker and `input` is only read, so the rows need
    // no locking.
    parallelRows(padded.y, padded.maxY(), 16, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            // With input rows 0 to 99, y = −3 reads row 0 and y = 102 reads row 99. Without the
            // repetition, transparent surroundings would count as black and edge pixels would be
            // sharpened too strongly.
            const int sy = std::clamp(y, input.rect().y, input.rect().maxY() - 1);
            float* target = luminance.row(y);
            for (int x = padded.x; x < padded.maxX(); ++x) {
                const int sx = std::clamp(x, input.rect().x, input.rect().maxX() - 1);
                target[x - padded.x] = straightLuminance(input.pixel(sx, sy));
            }
        }
    });
    // Must precede the return below, which moves `input` away; the luminance plane is already a
    // separate copy by then.
    FloatPlane blurred = gaussianBlurPlane(luminance, region, sigma_);
    return std::make_unique<SharpenEvaluator>(std::move(input), std::move(blurred), sharpness_);
}

}  // namespace Platform::Imaging::Internal
