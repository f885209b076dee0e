#pragma once
// Effect parameters driven by tracked motion.
//
// A `TrackingLink` reads one output of the tracking data at a time — the box centre's x ("positionX") or y
// ("positionY"), the box width ("scaleX") or height ("scaleY"), or the confidence — and writes
// offset + scale × that value as a float under its target parameter. A `LinkedEffect` holds an effect's
// base parameters, the tracking data and its links; `evaluateAt` gives the base parameters with every
// linked one replaced (whatever kind of value was there), links applied in order so a later link to the
// same target wins.
//
// JSON (links only): {"source": "positionX", "targetParameter": "...", "scale": n, "offset": n}, every key
// required. A linked effect has no JSON form of its own.

#include <string>
#include <string_view>
#include <vector>

#include "CoreMediaPlus/NamedEnum.h"
#include "CoreMediaPlus/ParameterValues.h"
#include "EffectsEngine/TrackingData.h"

namespace EffectsEngine {

enum class TrackingOutput { positionX, positionY, scaleX, scaleY, confidence };

}  // namespace EffectsEngine

template <>
struct CoreMediaPlus::EnumCases<EffectsEngine::TrackingOutput> {
    static constexpr std::string_view typeName = "TrackingOutput";
    static constexpr auto names =
        std::to_array<std::string_view>({"positionX", "positionY", "scaleX", "scaleY", "confidence"});
};

namespace EffectsEngine {

struct TrackingLink {
    TrackingOutput source = TrackingOutput::positionX;
    std::string targetParameter;
    double scale = 1;
    double offset = 0;

    Platform::Core::Json::Value toJson() const;
    static TrackingLink fromJson(const Platform::Core::Json::Value& json);
    friend bool operator==(const TrackingLink&, const TrackingLink&) = default;
};

struct LinkedEffect {
    std::string effectPluginID;
    CoreMediaPlus::ParameterValues::Map baseParameters;
    TrackingData trackingData;
    std::vector<TrackingLink> links;

    CoreMediaPlus::ParameterValues::Map evaluateAt(const CoreMediaPlus::Rational& time) const;
};

}  // namespace EffectsEngine
