#pragma once
// ChromaKeyEffect: a self-contained keyer that makes a colour transparent by hue (see ChromaKeyCube.h for
// the cube it builds) and applies the cube with the imaging layer's "CIColorCube" filter.
//
// Parameters: "keyColor" (color; otherwise pure green), "tolerance" and "softness" (floats; otherwise 0.1
// each). The cube depends only on those values, so it is taken from the shared ParameterCubeCache and
// rebuilt only when they change. Stateless and safe on any thread. A colour-cube filter that is missing or
// gives no output hands the input back.

#include "CoreMediaPlus/ParameterValues.h"
#include "Platform/Imaging/Image.h"

namespace Platform::Imaging {
class FilterRegistry;
}

namespace EffectsEngine {

class ChromaKeyEffect {
public:
    Platform::Imaging::Image apply(const Platform::Imaging::Image& image,
                                   const CoreMediaPlus::ParameterValues& parameters) const;
    /// The same through `registry`.
    Platform::Imaging::Image apply(const Platform::Imaging::Image& image,
                                   const CoreMediaPlus::ParameterValues& parameters,
                                   const Platform::Imaging::FilterRegistry& registry) const;
};

}  // namespace EffectsEngine
