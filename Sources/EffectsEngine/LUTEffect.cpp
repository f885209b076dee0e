/*
 * Flattens the LUT's tables once in the constructor, then runs images through them. grade()
 * applies the shaper before the cube, because the cube expects shaped values as its input; apply()
 * mixes that result with the untouched picture by intensity.
 */
#include "EffectsEngine/LUTEffect.h"

#include "Platform/Imaging/BlendFilters.h"
#include "Platform/Imaging/CubeFilters.h"

namespace EffectsEngine {

namespace Imaging = Platform::Imaging;

namespace {

Imaging::LookupRange rangeOf(const LUTDomain& domain) { return {domain.minimum, domain.maximum}; }

}  // namespace

LUTEffect::LUTEffect(LUTData lutData) : lutData_(std::move(lutData)) {
    if (lutData_.hasCube()) {
        std::vector<float> floats;
        // Each entry becomes four floats with alpha fixed at 1, so a cube of edge 33 turns 35,937
        // entries into 143,748 floats.
        floats.reserve(lutData_.entries.size() * 4);
        for (const auto& entry : lutData_.entries) floats.insert(floats.end(), {entry.r, entry.g, entry.b, 1.0f});
        cubeData_ = Imaging::DataBlob::fromFloats(floats);
    }
    if (lutData_.hasShaper()) {
        auto rows = std::make_shared<std::vector<float>>();
        rows->reserve(lutData_.shaper.size() * 3);
        for (const auto& entry : lutData_.shaper) rows->insert(rows->end(), {entry.r, entry.g, entry.b});
        shaperRows_ = std::move(rows);
    }
}

Imaging::Image LUTEffect::grade(const Imaging::Image& image) const {
    Imaging::Image result = image;
    if (shaperRows_) {
        // When the filter yields no image, value_or keeps the picture as it was before this step,
        // and the cube still runs.
        result = Imaging::channelTable(result, int(lutData_.shaperSize), shaperRows_, Imaging::ColorSpace::sRGB,
                                       rangeOf(lutData_.shaperDomain))
                     .value_or(result);
    }
    if (lutData_.hasCube()) {
        result = Imaging::colorCube(result, int(lutData_.size), cubeData_, Imaging::ColorSpace::sRGB,
                                    rangeOf(lutData_.domain))
                     .value_or(result);
    }
    return result;
}

Imaging::Image LUTEffect::apply(const Imaging::Image& image, const CoreMediaPlus::ParameterValues& parameters) const {
    const double intensity = parameters.floatValue("intensity", 1);
    // Intensities at or beyond either end skip the dissolve, and at zero or below the grading as
    // well.
    if (intensity <= 0) return image;
    const Imaging::Image graded = grade(image);
    if (intensity >= 1) return graded;
    return Imaging::dissolve(image, graded, intensity);
}

}  // namespace EffectsEngine
