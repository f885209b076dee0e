#pragma once
// The tone curve of "CIToneCurve": a Fritsch–Carlson monotone cubic through five points, applied to
// sRGB-encoded components (see ColorFilters.h).

#include <vector>

#include "Platform/Imaging/ColorFilters.h"
#include "Platform/Imaging/Internal/PointOps.h"

namespace Platform::Imaging::Internal {

class MonotoneSpline {
public:
    /// Points in any order; points whose x repeats an earlier one are dropped.
    explicit MonotoneSpline(std::vector<Point> points);
    double operator()(double x) const;

private:
    std::vector<Point> points_;
    std::vector<double> tangents_;
};

class ToneCurve final : public ComponentCurve {
public:
    explicit ToneCurve(const ToneCurvePoints& points);
    double exact(double linear) const override;

private:
    MonotoneSpline spline_;
};

}  // namespace Platform::Imaging::Internal
