/*
 * Evaluates a smooth curve through control points sorted once at construction. evaluate() finds
 * the segment around the input and blends its end points with the slopes from tangent();
 * generateLUT() samples that result.
 */
#include "EffectsEngine/ColorCurve.h"

#include <algorithm>

namespace EffectsEngine {

ColorCurve::ColorCurve(std::vector<CurveControlPoint> controlPoints) : points_(std::move(controlPoints)) {
    std::stable_sort(points_.begin(), points_.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
}

double ColorCurve::tangent(std::size_t i) const {
    const std::size_t n = points_.size();
    const auto slope = [&](std::size_t a, std::size_t b) {
        // The floor keeps the slope finite when two points share an x.
        return (points_[b].y - points_[a].y) / std::max(points_[b].x - points_[a].x, 0.001);
    };
    if (n < 2) return 0;
    if (i == 0) return slope(0, 1);
    if (i == n - 1) return slope(n - 2, n - 1);
    if (i < n - 1) return slope(i - 1, i + 1);
    return 0;
}

double ColorCurve::evaluate(double x) const {
    const double t = std::clamp(x, 0.0, 1.0);
    const std::size_t n = points_.size();
    if (n == 0) return t;
    if (n == 1) return points_[0].y;
    if (t <= points_[0].x) return points_[0].y;
    if (t >= points_[n - 1].x) return points_[n - 1].y;
    // The returns above leave t strictly between the first and last x, so a segment exists.
    // Stopping at the last point with x at most t makes dx positive, even with duplicate x values.
    std::size_t b = 0;
    while (b + 1 < n && points_[b + 1].x <= t) ++b;
    const std::size_t a = b + 1;
    const double dx = points_[a].x - points_[b].x;
    const double s = (t - points_[b].x) / dx;
    const double s2 = s * s, s3 = s2 * s;
    // The spline can overshoot its points, so this result may leave [0, 1]; generateLUT() clamps
    // it.
    return (2 * s3 - 3 * s2 + 1) * points_[b].y + (s3 - 2 * s2 + s) * dx * tangent(b) +
           (3 * s2 - 2 * s3) * points_[a].y + (s3 - s2) * dx * tangent(a);
}

std::vector<double> ColorCurve::generateLUT(int size) const {
    std::vector<double> table;
    if (size <= 0) return table;
    table.reserve(std::size_t(size));
    for (int i = 0; i < size; ++i) {
        const double x = size == 1 ? 0.0 : double(i) / double(size - 1);
        table.push_back(std::clamp(evaluate(x), 0.0, 1.0));
    }
    return table;
}

}  // namespace EffectsEngine
