/*
 * Computes the lookup cube that makes colours near a key hue transparent. Settings::from reads the
 * inputs, hue() places both the key and each lattice colour on the hue circle, and build() turns
 * the distance between them into an alpha weighted by saturation. The result depends on the
 * settings alone, which is what lets callers cache it under cacheKey().
 */
#include "EffectsEngine/ChromaKeyCube.h"

#include <algorithm>
#include <cmath>

namespace EffectsEngine::ChromaKeyCube {

using CoreMediaPlus::ParameterValue;

Settings Settings::from(const CoreMediaPlus::ParameterValues& parameters) {
    Settings settings;
    settings.tolerance = parameters.floatValue("tolerance", 0.1);
    settings.softness = parameters.floatValue("softness", 0.1);
    if (const auto stored = parameters.get("keyColor")) {
        if (const auto* color = stored->getIf<ParameterValue::Color>())
            settings.keyColor = {color->r, color->g, color->b};
    }
    return settings;
}

double hue(double r, double g, double b) {
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double delta = mx - mn;
    // Avoids dividing by zero for greys. They share hue 0 with red, but build() gives them no
    // saturation weight, so a red key does not remove them.
    if (delta <= 0.001) return 0.0;
    double h;
    if (mx == r) {
        h = (g - b) / delta;
        // Hues between magenta and red come out negative and are wrapped round: (1, 0, 0.5) gives
        // -0.5, then 5.5, and finally about 0.917.
        if (h < 0.0) h += 6.0;
    } else if (mx == g) {
        h = (b - r) / delta + 2.0;
    } else {
        h = (r - g) / delta + 4.0;
    }
    return h / 6.0;
}

std::vector<float> build(const Settings& settings) {
    const double keyHue = hue(settings.keyColor[0], settings.keyColor[1], settings.keyColor[2]);
    // Thresholds in single precision; the outer edge is summed in double first.
    const auto tol = static_cast<float>(settings.tolerance);
    const auto outer = static_cast<float>(settings.tolerance + settings.softness);
    float band = outer - tol;
    // Keeps the ramp's divisor away from zero for tiny softness values. At zero softness outer
    // equals tol, so the ramp is never entered and the edge is hard.
    if (band <= 0.001f) band = 0.001f;

    constexpr auto n = dimension;
    std::vector<float> cube(n * n * n * 4, 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            for (std::size_t k = 0; k < n; ++k) {
                // The divisor is dimension - 1, so index 63 lands exactly on 1.0; it has to change
                // together with dimension.
                const float r = static_cast<float>(k) / 63.0f;
                const float g = static_cast<float>(j) / 63.0f;
                const float b = static_cast<float>(i) / 63.0f;

                double d = std::fabs(hue(r, g, b) - keyHue);
                // Takes the shorter way round the circle: hues 0.95 and 0.05 differ by 0.9, which
                // becomes 0.1.
                if (d > 0.5) d = 1.0 - d;
                const auto distance = static_cast<float>(d);
                float keep;
                // With tolerance and softness at 0.1, a distance of 0.15 lies halfway up the ramp
                // and gives a keep of about 0.5.
                if (distance < tol) keep = 0.0f;
                else if (distance < outer) keep = (distance - tol) / band;
                else keep = 1.0f;

                const float mx = std::max({r, g, b});
                const float mn = std::min({r, g, b});
                // The test for mx avoids dividing by zero at black. A colour with maximum 1 and
                // minimum 0.9 has saturation 0.1 and so weight 0.5; even at the key hue it keeps
                // an alpha of 0.5.
                const float saturation = mx > 0.0f ? std::min(1.0f, ((mx - mn) / mx) / 0.2f) : 0.0f;

                const float alpha = 1.0f - saturation * (1.0f - keep);
                // Red varies fastest: i = 0, j = 1, k = 2 starts at float (64 + 2) * 4 = 264.
                float* entry = &cube[((i * n + j) * n + k) * 4];
                entry[0] = r * alpha;
                entry[1] = g * alpha;
                entry[2] = b * alpha;
                entry[3] = alpha;
            }
        }
    }
    return cube;
}

}  // namespace EffectsEngine::ChromaKeyCube
