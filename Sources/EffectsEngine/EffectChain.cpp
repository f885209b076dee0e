#include "EffectsEngine/EffectChain.h"

#include "EffectsEngine/AnimatedParameters.h"

#include <utility>

namespace EffectsEngine {

using CoreMediaPlus::ParameterValues;
using CoreMediaPlus::Rational;

ParameterValues EffectChain::Entry::evaluatedParameters(const Rational& time) const {
    return animatedParameters(parameters, keyframeTracks, time);
}

bool EffectChain::remove(std::int64_t index) {
    if (index < 0 || index >= static_cast<std::int64_t>(entries_.size())) return false;
    entries_.erase(entries_.begin() + index);
    return true;
}

bool EffectChain::move(std::int64_t from, std::int64_t to) {
    const auto count = static_cast<std::int64_t>(entries_.size());
    if (from < 0 || from >= count) return false;
    const std::int64_t destination = from < to ? to - 1 : to;
    if (destination < 0 || destination > count - 1) return false;
    Entry moved = std::move(entries_[static_cast<std::size_t>(from)]);
    entries_.erase(entries_.begin() + from);
    entries_.insert(entries_.begin() + destination, std::move(moved));
    return true;
}

Platform::Imaging::Image EffectChain::process(const Platform::Imaging::Image& image, const Rational& time) const {
    Platform::Imaging::Image result = image;
    for (const auto& entry : entries_) {
        if (!entry.isEnabled || !entry.effect) continue;
        result = entry.effect->apply(result, entry.evaluatedParameters(time));
    }
    return result;
}

}  // namespace EffectsEngine
