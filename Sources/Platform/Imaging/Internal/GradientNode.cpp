/*
 * Evaluates a two-point linear gradient a span at a time. The constructor reduces the points to a
 * vector whose dot product with a pixel centre's offset from the first point is the position t,
 * and renderSpan clamps t to 0…1, so the end colours continue outwards, then adds that share of
 * the colour difference.
 */
#include "Platform/Imaging/Internal/GradientNode.h"

#include <algorithm>

#include "Platform/Imaging/Internal/PixelVector.h"

namespace Platform::Imaging::Internal {

namespace {

class LinearGradientEvaluator final : public Evaluator {
public:
    LinearGradientEvaluator(Point p0, Point p1, WorkingColor c0, WorkingColor c1)
        : p0_(p0), c0_{c0.r, c0.g, c0.b, c0.a}, delta_{c1.r - c0.r, c1.g - c0.g, c1.b - c0.b, c1.a - c0.a} {
        // Dividing by the squared length makes t reach 1 at p1: from (0, 0) to (10, 0), ux_ is 0.1
        // and pixel 4 gets t = 0.45.
        const double dx = p1.x - p0.x, dy = p1.y - p0.y, lengthSquared = dx * dx + dy * dy;
        // Coincident points: t = 0 everywhere.
        ux_ = lengthSquared > 0 ? dx / lengthSquared : 0;
        uy_ = lengthSquared > 0 ? dy / lengthSquared : 0;
    }

    void renderSpan(int x, int y, int width, float* out, SpanScratch&) const override {
        const double rowPart = (y + 0.5 - p0_.y) * uy_;
        for (int i = 0; i < width; ++i) {
            const double t = std::clamp((x + i + 0.5 - p0_.x) * ux_ + rowPart, 0.0, 1.0);
            storePixel(out + std::size_t(i) * 4, c0_ + delta_ * float(t));
        }
    }

private:
    Point p0_;
    PixelVector c0_;
    PixelVector delta_;
    double ux_ = 0;
    double uy_ = 0;
};

}  // namespace

std::unique_ptr<Evaluator> LinearGradientNode::makeEvaluator(const PixelRect&, RenderPlan&) const {
    return std::make_unique<LinearGradientEvaluator>(point0_, point1_, color0_, color1_);
}

}  // namespace Platform::Imaging::Internal
