#pragma once
// Parameter sanitising shared by the DSP units: a value is taken within the unit's range, and a
// non-finite one falls back to the parameter's default, so no caller value can make a unit unstable.

#include <algorithm>
#include <cmath>

namespace Platform::Audio::Internal {

template <class T>
T sanitised(T value, T low, T high, T fallback) {
    if (!std::isfinite(value)) return fallback;
    return std::clamp(value, low, high);
}

inline double decibelsToGain(double decibels) { return std::pow(10.0, decibels / 20.0); }

}  // namespace Platform::Audio::Internal
