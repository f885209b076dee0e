#pragma once
// LUTEffect: one loaded LUT applied to images. The shaper (when present) and then the cube read the
// picture's sRGB-encoded values over their domains, as LUT files are made for; "intensity" (float,
// default 1) dissolves from the untouched picture (0) to the graded one (1). The tables are prepared once
// at construction; immutable afterwards, so one effect may be applied from any thread.

#include <memory>
#include <vector>

#include "CoreMediaPlus/ParameterValues.h"
#include "EffectsEngine/LUTData.h"
#include "Platform/Imaging/FilterValue.h"
#include "Platform/Imaging/Image.h"

namespace EffectsEngine {

class LUTEffect {
public:
    explicit LUTEffect(LUTData lutData);

    const LUTData& lutData() const { return lutData_; }

    /// The LUT at full strength.
    Platform::Imaging::Image grade(const Platform::Imaging::Image& image) const;
    Platform::Imaging::Image apply(const Platform::Imaging::Image& image,
                                   const CoreMediaPlus::ParameterValues& parameters) const;

private:
    LUTData lutData_;
    Platform::Imaging::DataBlob cubeData_;
    std::shared_ptr<const std::vector<float>> shaperRows_;
};

}  // namespace EffectsEngine
