#pragma once
// The process-wide cache of sampled channel curves (the colour wheels' gamma, the curves effect's channels),
// kept by the parameter values they come from: a grade rebuilt for every frame samples its curves once.

#include "EffectsEngine/ParameterKeyedCache.h"
#include "Platform/Imaging/ColorFilters.h"

namespace EffectsEngine {

inline ParameterKeyedCache<Platform::Imaging::SampledChannelFunctions>& channelCurveCache() {
    static ParameterKeyedCache<Platform::Imaging::SampledChannelFunctions> cache(16);
    return cache;
}

}  // namespace EffectsEngine
