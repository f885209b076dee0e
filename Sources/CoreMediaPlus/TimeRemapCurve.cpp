/*
 * Builds, evaluates, serialises and hashes the curve. Evaluation picks the segment that holds the
 * output time, scales that time to a 0 to 1 fraction, solves the segment's Bézier for the matching
 * parameter and scales the resulting y back to source seconds. Only the vector constructor sorts,
 * so evaluation must give an answer for keyframes in whatever order they are stored.
 */
#include "CoreMediaPlus/TimeRemapCurve.h"

#include "CoreMediaPlus/CubicBezierTiming.h"
#include "CoreMediaPlus/Hasher.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

namespace CoreMediaPlus {

namespace Json = Platform::Core::Json;

namespace {

// Shared by the keyframe hash and the curve hash so that both cover the same fields as the
// defaulted ==. A field added to the keyframe belongs here too.
void addKeyframe(Hasher& hasher, const TimeRemapCurve::RemapKeyframe& k) {
    hasher.add(k.outputTime).add(k.sourceTime);
    hasher.add(k.outTangent.x).add(k.outTangent.y);
    hasher.add(k.inTangent.x).add(k.inTangent.y);
}

}  // namespace

Json::Value CodablePoint::toJson() const { return Json::Value{{"x", x}, {"y", y}}; }

CodablePoint CodablePoint::fromJson(const Json::Value& json) {
    return {Json::doubleAt(json, "x"), Json::doubleAt(json, "y")};
}

Json::Value TimeRemapCurve::RemapKeyframe::toJson() const {
    return Json::Value{{"outputTime", outputTime},
                       {"sourceTime", sourceTime},
                       {"outTangent", outTangent.toJson()},
                       {"inTangent", inTangent.toJson()}};
}

// Braced initialisation runs left to right, so when several keys are bad the error thrown is for
// the first of them in field order.
TimeRemapCurve::RemapKeyframe TimeRemapCurve::RemapKeyframe::fromJson(const Json::Value& json) {
    return {Json::doubleAt(json, "outputTime"), Json::doubleAt(json, "sourceTime"),
            CodablePoint::fromJson(Json::requireKey(json, "outTangent")),
            CodablePoint::fromJson(Json::requireKey(json, "inTangent"))};
}

TimeRemapCurve::TimeRemapCurve(std::vector<RemapKeyframe> keyframes) : keyframes(std::move(keyframes)) {
    // `this->` is needed because the parameter hides the member and has already been moved from.
    std::stable_sort(this->keyframes.begin(), this->keyframes.end(),
                     [](const RemapKeyframe& a, const RemapKeyframe& b) { return a.outputTime < b.outputTime; });
}

TimeRemapCurve TimeRemapCurve::constantSpeed(double speed, double sourceDuration) {
    // The negated test also catches NaN, which `speed <= 0.0` would let through to the division.
    if (!(speed > 0.0)) return TimeRemapCurve();
    const CodablePoint outTangent{0.333, 0.333};
    const CodablePoint inTangent{0.667, 0.667};
    // At speed 2 with 10 s of source, the second keyframe sits at output 5 s and source 10 s.
    return TimeRemapCurve({
        {0.0, 0.0, outTangent, inTangent},
        {sourceDuration / speed, sourceDuration, outTangent, inTangent},
    });
}

std::optional<double> TimeRemapCurve::outputDuration() const {
    if (keyframes.empty()) return std::nullopt;
    // This is a position, not a span: keyframes at 2 s and 5 s give 5, not 3.
    return keyframes.back().outputTime;
}

double TimeRemapCurve::sourceTime(double t) const {
    const std::size_t n = keyframes.size();
    if (n == 0) return t;
    const RemapKeyframe& first = keyframes.front();
    const RemapKeyframe& last = keyframes.back();
    if (n == 1 || t <= first.outputTime) return first.sourceTime;
    if (t >= last.outputTime) return last.sourceTime;

    for (std::size_t i = 0; i + 1 < n; ++i) {
        const RemapKeyframe& a = keyframes[i];
        const RemapKeyframe& b = keyframes[i + 1];
        // The first segment ending after t wins, so a time exactly on an inner keyframe belongs to
        // the segment starting there, with u = 0.
        if (!(t < b.outputTime)) continue;
        const double length = b.outputTime - a.outputTime;
        // The negated form also stops a NaN length, which a NaN output time produces, before it
        // reaches the division.
        if (!(length > 0.0)) return a.sourceTime;
        const double u = (t - a.outputTime) / length;
        const double s = CubicBezierTiming::solveX(u, a.outTangent.x, b.inTangent.x);
        const double y = CubicBezierTiming::yAt(s, a.outTangent.y, b.inTangent.y);
        // From (2 s, 10 s) to (6 s, 18 s), t = 3 gives u = 0.25; with diagonal control points y is
        // about 0.25 and the result about 12 s. Nothing clamps y here, so tangents with y outside
        // 0 to 1 can carry the result past either keyframe's source time.
        return a.sourceTime + (b.sourceTime - a.sourceTime) * y;
    }
    return last.sourceTime;
}

Json::Value TimeRemapCurve::toJson() const {
    // Starting from an explicit array makes an empty curve write [] instead of null.
    Json::Value list = Json::Value::array();
    for (const RemapKeyframe& k : keyframes) list.push_back(k.toJson());
    return Json::Value{{"keyframes", std::move(list)}};
}

TimeRemapCurve TimeRemapCurve::fromJson(const Json::Value& json) {
    // Filling a default-made curve bypasses the sorting constructor, which is what preserves the
    // order read.
    TimeRemapCurve curve;
    for (const Json::Value& element : Json::requireArray(Json::requireKey(json, "keyframes")))
        curve.keyframes.push_back(RemapKeyframe::fromJson(element));
    return curve;
}

}  // namespace CoreMediaPlus

std::size_t std::hash<CoreMediaPlus::CodablePoint>::operator()(const CoreMediaPlus::CodablePoint& value) const {
    return CoreMediaPlus::Hasher().add(value.x).add(value.y).value();
}

std::size_t std::hash<CoreMediaPlus::TimeRemapCurve::RemapKeyframe>::operator()(
    const CoreMediaPlus::TimeRemapCurve::RemapKeyframe& value) const {
    CoreMediaPlus::Hasher hasher;
    CoreMediaPlus::addKeyframe(hasher, value);
    return hasher.value();
}

std::size_t std::hash<CoreMediaPlus::TimeRemapCurve>::operator()(const CoreMediaPlus::TimeRemapCurve& value) const {
    CoreMediaPlus::Hasher hasher;
    hasher.add(value.keyframes.size());
    for (const auto& k : value.keyframes) CoreMediaPlus::addKeyframe(hasher, k);
    return hasher.value();
}
