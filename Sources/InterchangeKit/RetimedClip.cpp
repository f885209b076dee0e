/*
 * Builds clip records whose source range is as long as their timeline range, with the speed stored
 * beside it. Zero and negative speeds also get a ramp, measured from the source in. The two query
 * functions undo this layout, reading the ramp's start and the signed speed to recover the source
 * times.
 */
#include "InterchangeKit/RetimedClip.h"

#include <algorithm>

namespace InterchangeKit {

using CoreMediaPlus::Rational;
using CoreMediaPlus::TimeRemapCurve;

namespace {

/// A ramp going straight from `from` to `to` (source seconds after the clip's source in) over `length`.
TimeRemapCurve straightRamp(double length, double from, double to) {
    // Both tangents lie on the diagonal at one and two thirds, which keeps the ramp straight.
    const CoreMediaPlus::CodablePoint outTangent{1.0 / 3.0, 1.0 / 3.0};
    const CoreMediaPlus::CodablePoint inTangent{2.0 / 3.0, 2.0 / 3.0};
    return TimeRemapCurve({{0.0, from, outTangent, inTangent}, {length, to, outTangent, inTangent}});
}

}  // namespace

std::optional<ProjectModel::ClipData> retimedClip(const Platform::Core::Uuid& assetID, const Rational& start,
                                                  const Rational& length, const Rational& firstSourceTime,
                                                  const Rational& speed, bool isEnabled) {
    if (!start.isValid() || !length.isValid() || !firstSourceTime.isValid() || !speed.isValid() ||
        length <= Rational::zero())
        return std::nullopt;
    std::optional<TimeRemapCurve> ramp;
    Rational sourceIn = firstSourceTime;
    if (speed <= Rational::zero()) {
        Rational first = firstSourceTime;
        // At speed -1, a first time of 10 s and a length of 4 s give a last time of 6 s, so the
        // source in is 6 and the ramp falls from 4 to 0. With a first time of 2 s the run would
        // reach -2, so first becomes 6 and last 2.
        const Rational run = length * speed;  // zero or negative
        // A run that would pass the source's start plays the stretch after the first frame backward.
        if (first + run < Rational::zero()) first = first - run;
        const Rational last = std::max(first + run, Rational::zero());
        if (!first.isValid() || !last.isValid()) return std::nullopt;
        sourceIn = last;
        ramp = straightRamp(length.seconds(), (first - sourceIn).seconds(), 0.0);
    }
    // Uses the timeline length, not length × speed: at speed 2, 4 s from source time 10 s end at
    // 14 here, while endSourceTime gives 18.
    const Rational sourceOut = sourceIn + length;
    if (!sourceOut.isValid()) return std::nullopt;
    return ProjectModel::ClipData(Platform::Core::Uuid::random(), assetID, start, sourceIn, sourceOut, speed, isEnabled,
                                  {}, 1.0, 1.0, {0, 0}, {1.0, 1.0}, 0.0, std::move(ramp));
}

Rational firstSourceTime(const ProjectModel::ClipData& clip) {
    if (!clip.speedRamp || clip.speedRamp->keyframes.empty()) return clip.sourceIn;
    // The ramp's value at 0 is an offset from the source in, so the reversed clip above gives 6 +
    // 4 = 10 again.
    return clip.sourceIn + Rational::fromSeconds(clip.speedRamp->sourceTime(0.0), 240000);
}

Rational endSourceTime(const ProjectModel::ClipData& clip) {
    return firstSourceTime(clip) + clip.duration() * clip.speed;
}

}  // namespace InterchangeKit
