#pragma once
// RemoveBackgroundSettings: the "Remove Background" parameter values one frame is processed with, read
// with the typed getters (a value of another kind reads as the default). Only the tracking smoothing is
// limited (to 0…0.95); softness, shift and blur are used as stored.

#include "CoreMediaPlus/ParameterValues.h"
#include "Platform/Imaging/Color.h"

#include <cstdint>
#include <string>

namespace EffectsEngine {

struct RemoveBackgroundSettings {
    /// The background modes by their stored index; any other index behaves as `blurredOriginal`.
    enum Mode : std::int64_t { blurredOriginal = 0, solidColor = 1, transparent = 2, image = 3 };

    double edgeSoftness = 4;
    double edgeShift = 0;
    std::int64_t mode = blurredOriginal;
    double blur = 25;
    Platform::Imaging::Color color{0.08, 0.09, 0.12, 1};
    std::string imagePath;
    bool track = true;
    double smoothing = 0.5;
    bool showMatte = false;

    static RemoveBackgroundSettings from(const CoreMediaPlus::ParameterValues& parameters);
};

}  // namespace EffectsEngine
