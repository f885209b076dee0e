/*
 * Maintains a time-ordered list of keyframes and computes the parameter's value between them.
 * value() answers with an end value outside the track; inside, it finds the surrounding pair,
 * turns the time into a fraction of their span, shapes that by the earlier keyframe's
 * interpolation and blends through lerpValues. Both the search and the access to the right-hand
 * neighbour depend on the order that addKeyframe keeps.
 */
#include "EffectsEngine/KeyframeTrack.h"

#include "CoreMediaPlus/CubicBezierTiming.h"
#include "CoreMediaPlus/Overloaded.h"
#include "Platform/Core/IntegerMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace EffectsEngine {

using CoreMediaPlus::Overloaded;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::Rational;

namespace {

double lerp(double a, double b, double t) { return a + t * (b - a); }

std::int64_t lerpInt(std::int64_t a, std::int64_t b, double t) {
    using Platform::Core::Int128;
    // b − a and the sum may leave 64 bits: work in 128 bits and saturate the result.
    const double step = std::trunc(static_cast<double>(static_cast<Int128>(b) - a) * t);
    // Converting NaN to an integer is undefined, so a NaN step holds the starting value.
    if (std::isnan(step)) return a;
    constexpr auto high = std::numeric_limits<std::int64_t>::max();
    constexpr auto low = std::numeric_limits<std::int64_t>::min();
    // A step of 2^64 lifts even the lowest 64-bit integer past the highest, so saturating here is
    // exact. It also keeps the conversion to Int128 below within range.
    if (step >= 0x1p64) return high;
    if (step <= -0x1p64) return low;
    const Int128 sum = static_cast<Int128>(a) + static_cast<Int128>(step);
    return sum > high ? high : (sum < low ? low : static_cast<std::int64_t>(sum));
}

}  // namespace

void KeyframeTrack::addKeyframe(Keyframe keyframe) {
    for (auto& existing : keyframes) {
        if (existing.time == keyframe.time) {
            existing = std::move(keyframe);
            return;
        }
    }
    const auto later = std::find_if(keyframes.begin(), keyframes.end(),
                                    [&](const Keyframe& existing) { return existing.time > keyframe.time; });
    keyframes.insert(later, std::move(keyframe));
}

void KeyframeTrack::removeKeyframe(const Rational& time) {
    std::erase_if(keyframes, [&](const Keyframe& existing) { return existing.time == time; });
}

std::optional<ParameterValue> KeyframeTrack::value(const Rational& time) const {
    if (keyframes.empty()) return std::nullopt;
    // After these two returns, time lies strictly between the first and last keyframes, so left +
    // 1 exists. A single keyframe is fully handled here.
    if (time <= keyframes.front().time) return keyframes.front().value;
    if (time >= keyframes.back().time) return keyframes.back().value;

    std::size_t left = 0;
    for (std::size_t i = 0; i < keyframes.size(); ++i) {
        if (keyframes[i].time <= time) left = i;
    }
    const Keyframe& from = keyframes[left];
    const Keyframe& to = keyframes[left + 1];

    const Rational span = to.time - from.time;
    if (span.numerator() == 0) return from.value;
    // Between keyframes at 2 s and 4 s, a time of 2.5 s gives 0.5 / 2 = 0.25.
    const double fraction = (time - from.time).seconds() / span.seconds();

    return std::visit(Overloaded{
                          [&](const Keyframe::Hold&) { return from.value; },
                          [&](const Keyframe::Linear&) { return lerpValues(from.value, to.value, fraction); },
                          [&](const Keyframe::Bezier& curve) {
                              const double s = solveCubicBezierX(fraction, curve.outTangent.x, curve.inTangent.x);
                              // The eased fraction may leave 0 to 1 when a control point's y does,
                              // and lerpValues does not clamp it: 1.1 between 0 and 10 gives 11,
                              // an overshoot.
                              const double eased =
                                  CoreMediaPlus::CubicBezierTiming::yAt(s, curve.outTangent.y, curve.inTangent.y);
                              return lerpValues(from.value, to.value, eased);
                          },
                      },
                      from.interpolation);
}

double KeyframeTrack::solveCubicBezierX(double timeFraction, double p1x, double p2x) {
    return CoreMediaPlus::CubicBezierTiming::solveX(timeFraction, p1x, p2x);
}

ParameterValue KeyframeTrack::lerpValues(const ParameterValue& from, const ParameterValue& to, double t) {
    using PV = ParameterValue;
    // Equal case indices are what make the unchecked getIf dereferences on `to` valid.
    if (from.caseIndex() == to.caseIndex()) {
        if (const auto* a = from.getIf<PV::Float>()) return PV::Float{lerp(a->value, to.getIf<PV::Float>()->value, t)};
        if (const auto* a = from.getIf<PV::Int>()) return PV::Int{lerpInt(a->value, to.getIf<PV::Int>()->value, t)};
        if (const auto* a = from.getIf<PV::Color>()) {
            const auto& b = *to.getIf<PV::Color>();
            return PV::Color{lerp(a->r, b.r, t), lerp(a->g, b.g, t), lerp(a->b, b.b, t), lerp(a->a, b.a, t)};
        }
        if (const auto* a = from.getIf<PV::Point>()) {
            const auto& b = *to.getIf<PV::Point>();
            return PV::Point{lerp(a->x, b.x, t), lerp(a->y, b.y, t)};
        }
        if (const auto* a = from.getIf<PV::Size>()) {
            const auto& b = *to.getIf<PV::Size>();
            return PV::Size{lerp(a->width, b.width, t), lerp(a->height, b.height, t)};
        }
    }
    return t < 0.5 ? from : to;
}

}  // namespace EffectsEngine
