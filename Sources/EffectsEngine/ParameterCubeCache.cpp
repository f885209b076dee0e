/*
 * Converts a built float cube to a blob inside the cache's build callback, so a hit costs neither
 * the build nor the conversion.
 */
#include "EffectsEngine/ParameterCubeCache.h"

namespace EffectsEngine {

ParameterCubeCache& ParameterCubeCache::shared() {
    static ParameterCubeCache cache(8);
    return cache;
}

Platform::Imaging::DataBlob ParameterCubeCache::cube(std::string_view kind, std::span<const double> values,
                                                     const std::function<Cube()>& build) {
    return cubes_.get(kind, values, [&] { return Platform::Imaging::DataBlob::fromFloats(build()); });
}

}  // namespace EffectsEngine
