/*
 * Copies link settings to and from JSON and turns tracked motion into parameter values.
 * `evaluateAt` samples the tracking data once for the given time, then runs the links over a copy
 * of the base parameters. The effect itself is not altered, so times may be asked for in any
 * order.
 */
#include "EffectsEngine/LinkedEffect.h"

#include <nlohmann/json.hpp>

namespace EffectsEngine {

namespace Json = Platform::Core::Json;
using CoreMediaPlus::ParameterValue;

Json::Value TrackingLink::toJson() const {
    Json::Value json = Json::Value::object();
    json["source"] = CoreMediaPlus::enumToJson(source);
    json["targetParameter"] = targetParameter;
    json["scale"] = scale;
    json["offset"] = offset;
    return json;
}

TrackingLink TrackingLink::fromJson(const Json::Value& json) {
    Json::requireObject(json);
    TrackingLink link;
    link.source = CoreMediaPlus::enumFromJson<TrackingOutput>(Json::requireKey(json, "source"));
    link.targetParameter = Json::stringAt(json, "targetParameter");
    link.scale = Json::doubleAt(json, "scale");
    link.offset = Json::doubleAt(json, "offset");
    return link;
}

CoreMediaPlus::ParameterValues::Map LinkedEffect::evaluateAt(const CoreMediaPlus::Rational& time) const {
    CoreMediaPlus::ParameterValues::Map values = baseParameters;
    // An effect without links gives its base parameters without querying the tracking data.
    if (links.empty()) return values;
    const TrackingRect box = trackingData.boundingBoxAt(time);
    const double confidence = trackingData.confidenceAt(time);
    for (const auto& link : links) {
        double tracked = 0;
        switch (link.source) {
        case TrackingOutput::positionX:
            tracked = box.midX();
            break;
        case TrackingOutput::positionY:
            tracked = box.midY();
            break;
        case TrackingOutput::scaleX:
            tracked = box.width;
            break;
        case TrackingOutput::scaleY:
            tracked = box.height;
            break;
        case TrackingOutput::confidence:
            tracked = confidence;
            break;
        }
        // Box centre x 0.3 with scale 2 and offset 0.1 gives 0.1 + 2 × 0.3 = 0.7. A target missing
        // from the base parameters is added. Links read the tracked sample, not `values`, so links
        // to one target do not accumulate.
        values.insert_or_assign(link.targetParameter, ParameterValue::ofFloat(link.offset + link.scale * tracked));
    }
    return values;
}

}  // namespace EffectsEngine
