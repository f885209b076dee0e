/*
 * Builds a monotone cubic from control points and evaluates it as a tone curve. The spline
 * constructor sorts and thins the points and gives each a tangent; evaluation is then a Hermite
 * cubic between the two points around x. The curve encodes a linear value to sRGB, passes it
 * through the spline and decodes the result, so the points lie on the encoded scale.
 */
#include "Platform/Imaging/Internal/ToneCurve.h"

#include <algorithm>
#include <cmath>

#include "Platform/Imaging/ColorSpace.h"

namespace Platform::Imaging::Internal {

MonotoneSpline::MonotoneSpline(std::vector<Point> points) {
    // Stable, so that among points with equal x the first one given survives the filter below. The
    // strictly rising x that results keeps the secant divisions away from zero.
    std::stable_sort(points.begin(), points.end(), [](Point a, Point b) { return a.x < b.x; });
    for (const Point& p : points) {
        if (points_.empty() || p.x > points_.back().x) points_.push_back(p);
    }
    const std::size_t n = points_.size();
    tangents_.assign(n, 0.0);
    if (n < 2) return;
    std::vector<double> secants(n - 1);
    for (std::size_t k = 0; k + 1 < n; ++k) {
        secants[k] = (points_[k + 1].y - points_[k].y) / (points_[k + 1].x - points_[k].x);
    }
    tangents_[0] = secants[0];
    tangents_[n - 1] = secants[n - 2];
    for (std::size_t k = 1; k + 1 < n; ++k) {
        tangents_[k] = secants[k - 1] * secants[k] > 0 ? (secants[k - 1] + secants[k]) / 2 : 0.0;
    }
    // Limit the tangents so that each segment stays monotone.
    for (std::size_t k = 0; k + 1 < n; ++k) {
        if (secants[k] == 0) {
            tangents_[k] = tangents_[k + 1] = 0;
            continue;
        }
        const double alpha = tangents_[k] / secants[k], beta = tangents_[k + 1] / secants[k];
        const double length = alpha * alpha + beta * beta;
        // Slopes 1 then 9 give a middle tangent of 5; in the first segment alpha is 1 and beta 5,
        // length 26, so both tangents shrink by 3 / √26, to about 0.59 and 2.94.
        if (length > 9) {
            const double tau = 3 / std::sqrt(length);
            tangents_[k] = tau * alpha * secants[k];
            tangents_[k + 1] = tau * beta * secants[k];
        }
    }
}

double MonotoneSpline::operator()(double x) const {
    const std::size_t n = points_.size();
    if (n == 0) return x;
    if (n == 1) return points_[0].y;
    // Outside the points the curve goes on as a straight line along the end tangent, without
    // clamping.
    if (x <= points_[0].x) return points_[0].y + tangents_[0] * (x - points_[0].x);
    if (x >= points_[n - 1].x) return points_[n - 1].y + tangents_[n - 1] * (x - points_[n - 1].x);
    std::size_t k = 0;
    while (k + 2 < n && x >= points_[k + 1].x) ++k;
    const Point p0 = points_[k], p1 = points_[k + 1];
    const double h = p1.x - p0.x, s = (x - p0.x) / h;
    const double s2 = s * s, s3 = s2 * s;
    return (2 * s3 - 3 * s2 + 1) * p0.y + (s3 - 2 * s2 + s) * h * tangents_[k] + (3 * s2 - 2 * s3) * p1.y +
           (s3 - s2) * h * tangents_[k + 1];
}

ToneCurve::ToneCurve(const ToneCurvePoints& points) : spline_(std::vector<Point>(points.begin(), points.end())) {
    tabulate();
}

double ToneCurve::exact(double linear) const { return Transfer::srgbToLinear(spline_(Transfer::linearToSrgb(linear))); }

}  // namespace Platform::Imaging::Internal
