/*
 * Thins the fractions reported by an analysis down to rising whole percents before the callback
 * sees them.
 */
#include "AIFeatures/AnalysisControl.h"

#include <algorithm>
#include <cmath>

namespace AIFeatures {

void AnalysisControl::report(double fraction) const {
    if (!progress_ || !std::isfinite(fraction)) return;
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    const int percent = static_cast<int>(clamped * 100);
    // Starting from -1 lets a first report of 0 through; 0.507 after 0.50 is dropped, as both
    // truncate to 50.
    if (percent <= lastPercent_) return;
    lastPercent_ = percent;
    progress_(clamped);
}

}  // namespace AIFeatures
