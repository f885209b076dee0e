#pragma once
// RemoveBackgroundProcessor: the per-instance processor behind the "Remove Background" effect.
//
// NOT YET IMPLEMENTED: subject segmentation, tracking and background replacement arrive with the
// background-removal work; until then `process` returns its input image unchanged. The type exists now so
// the catalogue row and `CIFilterEffect::removeBackground()` have their final shape: each effect instance
// gets its own processor, because the real one keeps matte and tracking state from frame to frame.

#include "CoreMediaPlus/ParameterValues.h"
#include "CoreMediaPlus/Rational.h"
#include "Platform/Imaging/Image.h"

#include <memory>

namespace EffectsEngine {

class RemoveBackgroundProcessor {
public:
    RemoveBackgroundProcessor() = default;
    RemoveBackgroundProcessor(const RemoveBackgroundProcessor&) = delete;
    RemoveBackgroundProcessor& operator=(const RemoveBackgroundProcessor&) = delete;

    /// The frame with its background replaced; for now the frame itself. `timeSeconds` is the frame's
    /// presentation time. Safe to call from any thread.
    Platform::Imaging::Image process(const Platform::Imaging::Image& image,
                                     const CoreMediaPlus::ParameterValues& parameters, double timeSeconds);

    /// Forgets the tracked subject and the previous matte.
    void reset();
};

/// The custom-effect callback of "Remove Background": hands each frame to its own processor with the frame
/// time in seconds (numerator ÷ denominator, 0 for a zero denominator).
struct RemoveBackgroundCallback {
    std::shared_ptr<RemoveBackgroundProcessor> processor;

    Platform::Imaging::Image operator()(const Platform::Imaging::Image& image,
                                        const CoreMediaPlus::ParameterValues& parameters,
                                        const CoreMediaPlus::Rational& time) const {
        return processor->process(image, parameters, time.seconds());
    }
};

}  // namespace EffectsEngine
