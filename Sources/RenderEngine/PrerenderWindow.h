#pragma once
// The frames a pre-renderer visits around a playhead.
#include <cstdint>
#include <vector>

#include "CoreMediaPlus/Rational.h"

namespace RenderEngine {

/// Ascending times playhead + frameDuration × i for i from −behind to ahead, leaving out times below zero.
std::vector<CoreMediaPlus::Rational> prerenderWindow(const CoreMediaPlus::Rational& playhead,
                                                     const CoreMediaPlus::Rational& frameDuration, std::int64_t behind,
                                                     std::int64_t ahead);

}  // namespace RenderEngine
