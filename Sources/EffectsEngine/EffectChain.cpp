/*
 * Folds an image through a list of effects, feeding each result to the next, with parameters
 * evaluated at the requested time. Editing the list is left to the shared reordering helpers.
 */
#include "EffectsEngine/EffectChain.h"

#include "EffectsEngine/AnimatedParameters.h"
#include "EffectsEngine/ListReordering.h"

#include <utility>

namespace EffectsEngine {

using CoreMediaPlus::ParameterValues;
using CoreMediaPlus::Rational;

ParameterValues EffectChain::Entry::evaluatedParameters(const Rational& time) const {
    return animatedParameters(parameters, keyframeTracks, time);
}

bool EffectChain::remove(std::int64_t index) { return removeElement(entries_, index); }

bool EffectChain::move(std::int64_t from, std::int64_t to) { return moveElement(entries_, from, to); }

Platform::Imaging::Image EffectChain::process(const Platform::Imaging::Image& image, const Rational& time) const {
    Platform::Imaging::Image result = image;
    for (const auto& entry : entries_) {
        // A switched-off entry or one without an effect passes the image on unchanged, so a null
        // effect is never dereferenced.
        if (!entry.isEnabled || !entry.effect) continue;
        result = entry.effect->apply(result, entry.evaluatedParameters(time));
    }
    return result;
}

}  // namespace EffectsEngine
