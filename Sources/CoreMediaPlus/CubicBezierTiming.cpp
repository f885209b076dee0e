/*
 * Evaluates a unit Bézier one coordinate at a time as a cubic polynomial. A caller turns a time
 * fraction into the parameter s with solveX, then passes s to yAt for the eased value.
 */
#include "CoreMediaPlus/CubicBezierTiming.h"

#include <cmath>

namespace CoreMediaPlus::CubicBezierTiming {

namespace {

// Power-basis coefficients of one coordinate of the unit Bézier: B(s) = ((a·s + b)·s + c)·s.
struct Polynomial {
    double a, b, c;

    static Polynomial withControls(double p1, double p2) {
        // Taking a as 1 - c - b makes B(1) equal 1. Controls 0 and 1 give c = 0, b = 3, a = -2,
        // that is 3s² - 2s³.
        const double c = 3.0 * p1;
        const double b = 3.0 * (p2 - p1) - c;
        return {1.0 - c - b, b, c};
    }
    double at(double s) const { return ((a * s + b) * s + c) * s; }
    double derivativeAt(double s) const { return (3.0 * a * s + 2.0 * b) * s + c; }
};

constexpr int newtonRounds = 8;
constexpr int bisectionRounds = 20;

}  // namespace

double solveX(double timeFraction, double p1x, double p2x) {
    const double u = timeFraction <= 0.0 ? 0.0 : (timeFraction > 1.0 ? 1.0 : timeFraction);
    const Polynomial x = Polynomial::withControls(p1x, p2x);

    double s = u;
    for (int round = 0; round < newtonRounds; ++round) {
        const double residual = x.at(s) - u;
        // Tested before the slope, so a root on a flat spot, such as s = 0 with p1x = 0, is still
        // returned.
        if (std::fabs(residual) < solverTolerance) return s;
        const double slope = x.derivativeAt(s);
        if (std::fabs(slope) < solverTolerance) break;
        s -= residual / slope;
    }

    // Newton stalled on a flat stretch or did not settle: bisect, which cannot diverge.
    double lo = 0.0;
    double hi = 1.0;
    // Newton may have left [0, 1], so the search starts afresh from u.
    s = u;
    for (int round = 0; round < bisectionRounds; ++round) {
        const double value = x.at(s);
        if (std::fabs(value - u) < solverTolerance) break;
        // Halving towards u relies on x rising with s, as it does when both control x values lie
        // in [0, 1].
        if (value < u) lo = s;
        else hi = s;
        s = (lo + hi) / 2.0;
    }
    return s;
}

double yAt(double s, double p1y, double p2y) { return Polynomial::withControls(p1y, p2y).at(s); }

double xAt(double s, double p1x, double p2x) { return Polynomial::withControls(p1x, p2x).at(s); }

}  // namespace CoreMediaPlus::CubicBezierTiming
