/*
 * Turns lift, gamma and gain values into at most two point filters on the image: a colour matrix
 * that carries gain and lift together, then a sampled curve per channel for gamma. Each filter is
 * added only when one of its effective values, channel plus master, differs from neutral. The
 * curves are requested from the channel curve cache by the three gamma values, with a builder that
 * samples `gammaCurve`.
 */
#include "EffectsEngine/ColorWheelEffect.h"

#include <algorithm>
#include <cmath>

#include "EffectsEngine/ChannelCurveCache.h"
#include "Platform/Imaging/ColorFilters.h"

namespace EffectsEngine {

namespace Imaging = Platform::Imaging;

namespace {

ColorWheelOffset readOffset(const CoreMediaPlus::ParameterValues& parameters, const std::string& prefix,
                            double channelDefault) {
    return {parameters.floatValue(prefix + "R", channelDefault), parameters.floatValue(prefix + "G", channelDefault),
            parameters.floatValue(prefix + "B", channelDefault), parameters.floatValue(prefix + "Master", 0)};
}

}  // namespace

ColorWheel ColorWheel::from(const CoreMediaPlus::ParameterValues& parameters) {
    return {readOffset(parameters, "lift", 0), readOffset(parameters, "gamma", 1), readOffset(parameters, "gain", 1)};
}

double ColorWheelEffect::gammaCurve(double channel, double value) {
    // The negated test also catches NaN, which comes back unchanged. Negative channels must not
    // reach `pow`, which gives NaN for a negative base with a fractional exponent.
    if (!(channel > 0.0) || channel >= 1.0) return channel;
    // At 0.25, a value of 2 gives 0.0625 and a value of 0.5 gives 0.5. Without the lower limit, 0
    // would turn every mid-tone into 1.
    return std::pow(channel, std::max(value, 0.01));
}

Imaging::Image ColorWheelEffect::apply(const Imaging::Image& image,
                                       const CoreMediaPlus::ParameterValues& parameters) const {
    const ColorWheel wheel = ColorWheel::from(parameters);
    Imaging::Image result = image;

    const double gain[3] = {wheel.gain.effectiveRed(), wheel.gain.effectiveGreen(), wheel.gain.effectiveBlue()};
    const double lift[3] = {wheel.lift.effectiveRed(), wheel.lift.effectiveGreen(), wheel.lift.effectiveBlue()};
    // The sums are compared, so gainR 0.75 with gainMaster 0.25 counts as neutral for red.
    if (gain[0] != 1 || gain[1] != 1 || gain[2] != 1 || lift[0] != 0 || lift[1] != 0 || lift[2] != 0) {
        Imaging::ColorMatrixParameters matrix;
        matrix.red = {gain[0], 0, 0, 0};
        matrix.green = {0, gain[1], 0, 0};
        matrix.blue = {0, 0, gain[2], 0};
        // One matrix gives gain × channel + lift: with gain 1.5 and lift 0.1, 0.4 becomes 0.7.
        matrix.bias = {lift[0], lift[1], lift[2], 0};
        result = Imaging::colorMatrix(result, matrix);
    }

    const double gamma[3] = {wheel.gamma.effectiveRed(), wheel.gamma.effectiveGreen(), wheel.gamma.effectiveBlue()};
    if (gamma[0] != 1 || gamma[1] != 1 || gamma[2] != 1) {
        // The key holds the effective gammas, so the builder must depend on nothing else.
        const auto sampled = channelCurveCache().get("wheelGamma", gamma, [&] {
            std::array<Imaging::ChannelFunction, 3> curves;
            for (std::size_t k = 0; k < 3; ++k) {
                const double value = gamma[k];
                curves[k] = [value](double channel) { return gammaCurve(channel, value); };
            }
            return Imaging::SampledChannelFunctions(curves);
        });
        result = Imaging::channelFunctions(result, sampled);
    }
    return result;
}

}  // namespace EffectsEngine
