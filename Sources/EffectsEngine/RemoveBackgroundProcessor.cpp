#include "EffectsEngine/RemoveBackgroundProcessor.h"

namespace EffectsEngine {

Platform::Imaging::Image RemoveBackgroundProcessor::process(const Platform::Imaging::Image& image,
                                                            const CoreMediaPlus::ParameterValues&, double) {
    return image;
}

void RemoveBackgroundProcessor::reset() {}

}  // namespace EffectsEngine
