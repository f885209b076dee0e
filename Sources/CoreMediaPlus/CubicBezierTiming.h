#pragma once
// The unit cubic Bézier used by speed-ramp segments: it runs from (0, 0) to (1, 1) with the control points
// (p1x, p1y) and (p2x, p2y). x is the fraction of the segment's output time, y the fraction of its source span.
// Allocation-free and bounded: at most 8 Newton rounds, then at most 20 bisection rounds.

namespace CoreMediaPlus::CubicBezierTiming {

/// Residual tolerance of the solver, and the derivative below which Newton's method gives way to bisection.
inline constexpr double solverTolerance = 1e-7;

/// The Bézier parameter s whose x equals `timeFraction` (clamped to [0, 1] first). Newton's method from
/// s = timeFraction returns as soon as |x(s) − timeFraction| < solverTolerance, unclamped; otherwise bisection
/// over [0, 1] from s = timeFraction, which after 20 rounds returns its last midpoint.
double solveX(double timeFraction, double p1x, double p2x);

/// The curve's y at parameter s.
double yAt(double s, double p1y, double p2y);

/// The curve's x at parameter s (the function `solveX` inverts).
double xAt(double s, double p1x, double p2x);

}  // namespace CoreMediaPlus::CubicBezierTiming
