/*
 * Keys an image by reading the settings from the parameters, fetching the matching cube from the
 * shared cache and running the image through the colour cube filter. The cube is looked up before
 * the filter, so it may be built even when the registry has no such filter.
 */
#include "EffectsEngine/ChromaKeyEffect.h"

#include "EffectsEngine/ChromaKeyCube.h"
#include "EffectsEngine/ParameterCubeCache.h"
#include "Platform/Imaging/FilterNames.h"
#include "Platform/Imaging/FilterRegistry.h"

#include <string>

namespace EffectsEngine {

namespace Imaging = Platform::Imaging;
namespace InputKey = Platform::Imaging::InputKey;

Imaging::Image ChromaKeyEffect::apply(const Imaging::Image& image,
                                      const CoreMediaPlus::ParameterValues& parameters) const {
    return apply(image, parameters, Imaging::FilterRegistry::shared());
}

Imaging::Image ChromaKeyEffect::apply(const Imaging::Image& image, const CoreMediaPlus::ParameterValues& parameters,
                                      const Imaging::FilterRegistry& registry) const {
    const auto settings = ChromaKeyCube::Settings::from(parameters);
    // Every setting that build() reads must be part of this key; otherwise a cube made for other
    // settings could be reused.
    const auto key = settings.cacheKey();
    const auto cube =
        ParameterCubeCache::shared().cube("chromaKey", key, [&] { return ChromaKeyCube::build(settings); });

    auto filter = Imaging::Filter::named(Imaging::FilterName::colorCube, registry);
    if (!filter) return image;
    filter->setValue(std::string(InputKey::image), image);
    // Must equal the edge length the cube was built with, because the data itself is a flat run of
    // floats.
    filter->setValue(std::string(InputKey::cubeDimension), static_cast<double>(ChromaKeyCube::dimension));
    filter->setValue(std::string(InputKey::cubeData), cube);
    return filter->outputImage().value_or(image);
}

}  // namespace EffectsEngine
