/*
 * Applies two stages of curves to an image: a master tone curve first, then separate red, green
 * and blue curves on its result. Both stages take their control points from points(), and a stage
 * whose curves are the identity is skipped. The channel curves are sampled through a shared cache
 * keyed by their coordinates.
 */
#include "EffectsEngine/CurvesEffect.h"

#include <cmath>
#include <memory>

#include "EffectsEngine/ChannelCurveCache.h"
#include "Platform/Imaging/ColorFilters.h"

namespace EffectsEngine {

namespace Imaging = Platform::Imaging;

// Starts each point on the diagonal, so a missing parameter or one that is not a point keeps its
// identity position; index 3 gives (0.75, 0.75).
std::array<CurveControlPoint, 5> CurvesEffect::points(const CoreMediaPlus::ParameterValues& parameters,
                                                      const std::string& curve) {
    std::array<CurveControlPoint, 5> result;
    for (std::size_t i = 0; i < 5; ++i) {
        const double identity = double(i) * 0.25;
        result[i] = {identity, identity};
        const auto value = parameters.get(curve + "P" + std::to_string(i));
        if (!value) continue;
        if (const auto* point = value->getIf<CoreMediaPlus::ParameterValue::Point>()) result[i] = {point->x, point->y};
    }
    return result;
}

Imaging::Image CurvesEffect::apply(const Imaging::Image& image,
                                   const CoreMediaPlus::ParameterValues& parameters) const {
    Imaging::Image result = image;

    const auto master = points(parameters, "master");
    bool masterIsIdentity = true;
    Imaging::ToneCurvePoints tonePoints;
    for (std::size_t i = 0; i < 5; ++i) {
        const double identity = double(i) * 0.25;
        masterIsIdentity =
            masterIsIdentity && std::abs(master[i].x - identity) < 0.001 && std::abs(master[i].y - identity) < 0.001;
        tonePoints[i] = {master[i].x, master[i].y};
    }
    if (!masterIsIdentity) result = Imaging::toneCurve(result, tonePoints);

    std::array<std::array<CurveControlPoint, 5>, 3> channels;
    // Holds 30 numbers, x before y, in red, green, blue order; that fixed order keeps swapped
    // channels from sharing a key.
    std::vector<double> key;  // the curves are a function of their points alone
    bool channelsAreIdentity = true;
    const char* names[3] = {"red", "green", "blue"};
    for (std::size_t k = 0; k < 3; ++k) {
        channels[k] = points(parameters, names[k]);
        for (const auto& point : channels[k]) {
            // Compares x with y, not with i/4, since points moved along the diagonal still
            // describe the identity.
            channelsAreIdentity = channelsAreIdentity && std::abs(point.x - point.y) < 0.001;
            key.insert(key.end(), {point.x, point.y});
        }
    }
    if (channelsAreIdentity) return result;
    const auto sampled = channelCurveCache().get("channelCurves", key, [&] {
        std::array<Imaging::ChannelFunction, 3> functions;
        for (std::size_t k = 0; k < 3; ++k) {
            // Shared ownership lets the function below, and copies of it, keep the curve alive
            // after this loop iteration ends.
            auto curve = std::make_shared<const ColorCurve>(
                std::vector<CurveControlPoint>(channels[k].begin(), channels[k].end()));
            functions[k] = [curve](double x) { return curve->evaluate(x); };
        }
        return Imaging::SampledChannelFunctions(functions);
    });
    return Imaging::channelFunctions(result, sampled);
}

}  // namespace EffectsEngine
