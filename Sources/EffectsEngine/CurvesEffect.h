#pragma once
// CurvesEffect: a master tone curve and red, green and blue curves, five control points each.
//
// Parameters are points named "<curve>P<i>" for curve master, red, green, blue and i 0…4; point i defaults
// to (i/4, i/4), the identity. The master curve, unless all five points are the identity, goes to the
// tone-curve filter (on sRGB-encoded values). The channel curves, unless every point has x = y, map each
// working-space channel through its ColorCurve (exactly, as a per-channel function fused with neighbouring
// point filters). Stateless: may run on any thread.

#include <array>
#include <string>

#include "CoreMediaPlus/ParameterValues.h"
#include "EffectsEngine/ColorCurve.h"
#include "Platform/Imaging/Image.h"

namespace EffectsEngine {

class CurvesEffect {
public:
    Platform::Imaging::Image apply(const Platform::Imaging::Image& image,
                                   const CoreMediaPlus::ParameterValues& parameters) const;

    /// The five points of one curve ("master", "red", "green", "blue").
    static std::array<CurveControlPoint, 5> points(const CoreMediaPlus::ParameterValues& parameters,
                                                   const std::string& curve);
};

}  // namespace EffectsEngine
