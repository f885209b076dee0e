#pragma once
// ColorWheelEffect: lift, gamma and gain, each an offset per colour channel plus a master added to all
// three, applied in the order gain (multiply), lift (add), gamma (power) on working-space colour.
//
// Parameters (floats; absent or of another case: the default): "liftR" "liftG" "liftB" "liftMaster" (0),
// "gammaR" "gammaG" "gammaB" (1) "gammaMaster" (0), "gainR" "gainG" "gainB" (1) "gainMaster" (0). With
// every value at its default the image comes back unchanged.
//
// Gamma: with v the channel's effective value limited below by 0.01, c ← c^v on (0, 1) and c unchanged at
// or outside its ends. It is continuous and increasing for every v, so tones never swap order; v above 1
// darkens the mid-tones and v below 1 brightens them. Gain and lift are fused with neighbouring point
// filters. Stateless: may run on any thread.

#include "CoreMediaPlus/ParameterValues.h"
#include "Platform/Imaging/Image.h"

namespace EffectsEngine {

struct ColorWheelOffset {
    double red = 0;
    double green = 0;
    double blue = 0;
    double master = 0;

    double effectiveRed() const { return red + master; }
    double effectiveGreen() const { return green + master; }
    double effectiveBlue() const { return blue + master; }
};

struct ColorWheel {
    ColorWheelOffset lift{0, 0, 0, 0};
    ColorWheelOffset gamma{1, 1, 1, 0};
    ColorWheelOffset gain{1, 1, 1, 0};

    static ColorWheel from(const CoreMediaPlus::ParameterValues& parameters);
};

class ColorWheelEffect {
public:
    Platform::Imaging::Image apply(const Platform::Imaging::Image& image,
                                   const CoreMediaPlus::ParameterValues& parameters) const;

    /// The gamma curve of one channel with effective value `value`.
    static double gammaCurve(double channel, double value);
};

}  // namespace EffectsEngine
