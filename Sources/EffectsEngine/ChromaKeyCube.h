#pragma once
// The colour cube of the chroma keyer: for every colour of a 64×64×64 lattice, the premultiplied RGBA that
// keeps or removes it.
//
// A colour whose hue lies within `tolerance` of the key colour's hue (distance around the hue circle, hues in
// [0, 1)) is removed in proportion to its saturation (fully from a saturation of 0.2); between `tolerance`
// and `tolerance + softness` it fades back in linearly; grey and near-grey colours stay opaque whatever their
// hue. The arithmetic mixes double and single precision exactly as documented per step in the .cpp, so the
// cube is reproducible bit for bit.
//
// Layout: blue outermost, then green, then red; entry (b, g, r) starts at float offset
// ((b·64 + g)·64 + r)·4 and holds (r·α, g·α, b·α, α) with r = index/63 etc.

#include "CoreMediaPlus/ParameterValues.h"

#include <array>
#include <cstddef>
#include <vector>

namespace EffectsEngine::ChromaKeyCube {

inline constexpr std::size_t dimension = 64;

/// What the cube depends on, read from effect parameters.
struct Settings {
    std::array<double, 3> keyColor{0.0, 1.0, 0.0};  ///< r, g, b; alpha plays no part
    double tolerance = 0.1;
    double softness = 0.1;

    /// "keyColor" when it is a colour value (else pure green), "tolerance" and "softness" when they are float
    /// values (else 0.1 each).
    static Settings from(const CoreMediaPlus::ParameterValues& parameters);
    /// The values that identify the cube, for caching.
    std::array<double, 5> cacheKey() const { return {keyColor[0], keyColor[1], keyColor[2], tolerance, softness}; }
};

/// The hue in [0, 1) of an RGB colour; 0 when max − min ≤ 0.001.
double hue(double r, double g, double b);

/// The 64³·4 floats of the cube for `settings`.
std::vector<float> build(const Settings& settings);

}  // namespace EffectsEngine::ChromaKeyCube
