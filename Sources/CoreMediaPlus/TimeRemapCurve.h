#pragma once
// TimeRemapCurve: a speed ramp mapping output time (as the clip plays on the timeline) to source time (in the
// media), both in seconds, through keyframes joined by cubic Bézier segments.
//
// The constructor sorts the keyframes by output time (stable); assigning `keyframes` or decoding JSON keeps the
// given order, and an unsorted list is evaluated exactly as `sourceTime` reads it (held values from the first
// and last element, segment search from the front).
//
// JSON: {"keyframes": [{"outputTime": 0, "sourceTime": 0, "outTangent": {"x": 0.333, "y": 0.333},
// "inTangent": {"x": 0.667, "y": 0.667}}, ...]}; every key is required at every level.

#include "Platform/Core/Json.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace CoreMediaPlus {

/// A point with a JSON form {"x": ..., "y": ...}.
struct CodablePoint {
    double x = 0.0;
    double y = 0.0;

    friend bool operator==(const CodablePoint&, const CodablePoint&) = default;

    Platform::Core::Json::Value toJson() const;
    static CodablePoint fromJson(const Platform::Core::Json::Value& json);
};

class TimeRemapCurve {
public:
    struct RemapKeyframe {
        double outputTime = 0.0;  ///< seconds
        double sourceTime = 0.0;  ///< seconds reached at outputTime
        /// First control point of the segment starting here, in the segment's unit square.
        CodablePoint outTangent;
        /// Second control point of the segment ending here, in the segment's unit square.
        CodablePoint inTangent;

        friend bool operator==(const RemapKeyframe&, const RemapKeyframe&) = default;

        Platform::Core::Json::Value toJson() const;
        static RemapKeyframe fromJson(const Platform::Core::Json::Value& json);
    };

    /// A curve without keyframes: the identity mapping.
    TimeRemapCurve() = default;
    /// Stores the keyframes sorted by output time; equal output times keep their given order.
    explicit TimeRemapCurve(std::vector<RemapKeyframe> keyframes);

    /// Two keyframes from (0, 0) to (sourceDuration ÷ speed, sourceDuration) with control points on the diagonal,
    /// so the mapping is linear to within the solver's tolerance. A speed that is not above 0 (NaN included)
    /// gives the empty curve.
    static TimeRemapCurve constantSpeed(double speed, double sourceDuration);

    /// The output time of the last stored keyframe; nothing without keyframes.
    std::optional<double> outputDuration() const;

    /// Source time at output time `t`: t itself without keyframes; the first or last keyframe's source time
    /// at or outside the ends; otherwise the Bézier segment [k[i], k[i+1]] of the first i with t < k[i+1].outputTime.
    /// A segment of zero or negative length gives its first source time, and a time that no comparison places
    /// (NaN) gives the last keyframe's source time. Never allocates.
    double sourceTime(double t) const;

    friend bool operator==(const TimeRemapCurve&, const TimeRemapCurve&) = default;

    Platform::Core::Json::Value toJson() const;
    /// Keeps the keyframes in the order read. Throws `Platform::Core::Json::DecodeError` for a missing key or a
    /// value of the wrong JSON type at any level.
    static TimeRemapCurve fromJson(const Platform::Core::Json::Value& json);

    /// Read and write; writing does not sort.
    std::vector<RemapKeyframe> keyframes;
};

}  // namespace CoreMediaPlus

template <>
struct std::hash<CoreMediaPlus::CodablePoint> {
    std::size_t operator()(const CoreMediaPlus::CodablePoint& value) const;
};

template <>
struct std::hash<CoreMediaPlus::TimeRemapCurve::RemapKeyframe> {
    std::size_t operator()(const CoreMediaPlus::TimeRemapCurve::RemapKeyframe& value) const;
};

/// The keyframe count, then per keyframe its six doubles in field order.
template <>
struct std::hash<CoreMediaPlus::TimeRemapCurve> {
    std::size_t operator()(const CoreMediaPlus::TimeRemapCurve& value) const;
};
