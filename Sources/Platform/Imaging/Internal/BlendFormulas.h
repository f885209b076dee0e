/*
 * Blend arithmetic for one colour component, with the mode fixed at compile time. `blendFormula`
 * selects the expression, and the longer ones sit in helpers, hard light borrowing screen for its
 * upper half. No result is clamped.
 */
#pragma once
// The separable blend functions B(Cd, Cs) of BlendFilters.h, inline for the per-pixel loops.

#include <algorithm>
#include <cmath>

#include "Platform/Imaging/BlendFilters.h"

namespace Platform::Imaging::Internal {

inline float screenFormula(float cd, float cs) { return cd + cs - cd * cs; }

// The halves meet at cs = 0.5, where both give cd. With cd = 0.5, cs = 0.75 screens by 0.5 and
// gives 0.75.
inline float hardLightFormula(float cd, float cs) {
    return cs <= 0.5f ? cd * (2.0f * cs) : screenFormula(cd, 2.0f * cs - 1.0f);
}

inline float softLightFormula(float cd, float cs) {
    if (cs <= 0.5f) return cd - (1.0f - 2.0f * cs) * cd * (1.0f - cd);
    // The two pieces join at cd = 0.25: ((4 − 12) · 0.25 + 4) · 0.25 = 0.5 = √0.25.
    const float e = cd <= 0.25f ? ((16.0f * cd - 12.0f) * cd + 4.0f) * cd : std::sqrt(std::max(cd, 0.0f));
    return cd + (2.0f * cs - 1.0f) * (e - cd);
}

// Overlay is hard light with its arguments swapped, so cd picks the half. A mode without a branch
// returns cs.
template <BlendMode mode>
inline float blendFormula(float cd, float cs) {
    if constexpr (mode == BlendMode::multiply) return cd * cs;
    else if constexpr (mode == BlendMode::screen) return screenFormula(cd, cs);
    else if constexpr (mode == BlendMode::overlay) return hardLightFormula(cs, cd);
    else if constexpr (mode == BlendMode::hardLight) return hardLightFormula(cd, cs);
    else if constexpr (mode == BlendMode::softLight) return softLightFormula(cd, cs);
    else if constexpr (mode == BlendMode::difference) return std::abs(cd - cs);
    else return cs;
}

}  // namespace Platform::Imaging::Internal
