#include "EffectsEngine/CurvesEffect.h"

#include <cmath>
#include <memory>

#include "Platform/Imaging/ColorFilters.h"

namespace EffectsEngine {

namespace Imaging = Platform::Imaging;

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

    std::array<Imaging::ChannelFunction, 3> functions;
    bool channelsAreIdentity = true;
    const char* names[3] = {"red", "green", "blue"};
    for (std::size_t k = 0; k < 3; ++k) {
        const auto channel = points(parameters, names[k]);
        for (const auto& point : channel)
            channelsAreIdentity = channelsAreIdentity && std::abs(point.x - point.y) < 0.001;
        auto curve = std::make_shared<const ColorCurve>(std::vector<CurveControlPoint>(channel.begin(), channel.end()));
        functions[k] = [curve](double x) { return curve->evaluate(x); };
    }
    if (!channelsAreIdentity) result = Imaging::channelFunctions(result, functions);
    return result;
}

}  // namespace EffectsEngine
