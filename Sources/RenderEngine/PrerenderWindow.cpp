/*
 * Steps a whole number of frames from the playhead in exact fractions, so no rounding builds up
 * across the window.
 */
#include "RenderEngine/PrerenderWindow.h"

namespace RenderEngine {

using CoreMediaPlus::Rational;

std::vector<Rational> prerenderWindow(const Rational& playhead, const Rational& frameDuration, std::int64_t behind,
                                      std::int64_t ahead) {
    std::vector<Rational> times;
    for (std::int64_t i = -behind; i <= ahead; ++i) {
        const Rational time = playhead + frameDuration * Rational(i, 1);
        // With the playhead on frame 1 and behind = 3, i = -3 and -2 fall below zero and are
        // skipped.
        if (time.isValid() && time >= Rational()) times.push_back(time);
    }
    return times;
}

}  // namespace RenderEngine
