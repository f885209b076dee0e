#pragma once
// ColorCurve: a tone curve through control points, a cubic Hermite spline whose tangents are the slopes
// between neighbouring points (central differences inside, one-sided at the ends, slope denominators at
// least 0.001). Inputs are clamped to [0, 1]; below the first point and above the last the curve holds
// their output. With no points it is the identity; with one, that point's output everywhere.

#include <vector>

namespace EffectsEngine {

struct CurveControlPoint {
    double x = 0;
    double y = 0;

    bool operator==(const CurveControlPoint&) const = default;
};

class ColorCurve {
public:
    /// Points in any order; they are sorted by x once (stably: equal x keep their order).
    explicit ColorCurve(std::vector<CurveControlPoint> controlPoints);

    double evaluate(double x) const;
    /// `size` outputs at evenly spaced inputs from 0 to 1, each clamped to [0, 1]; empty for size ≤ 0, the
    /// value at 0 for size 1.
    std::vector<double> generateLUT(int size) const;

    const std::vector<CurveControlPoint>& sortedPoints() const { return points_; }

private:
    double tangent(std::size_t index) const;

    std::vector<CurveControlPoint> points_;
};

}  // namespace EffectsEngine
