#pragma once
// KeyframeTrack: the animation of one effect parameter — keyframes sorted by time, each pinning a
// ParameterValue at a clip-relative time and saying how the value travels to the next keyframe.
//
// The stretch between two neighbouring keyframes is governed by the earlier keyframe's interpolation; for a
// Bézier stretch both control points come from it (`outTangent` is the first control point, `inTangent` the
// second). The last keyframe's interpolation is never used.
//
// Invariant: `keyframes` is sorted by time with no two equal times. `addKeyframe` keeps it; code that assigns
// `keyframes` directly must keep it too. A plain value: copy it freely, share it read-only between threads.

#include "CoreMediaPlus/ParameterValue.h"
#include "CoreMediaPlus/Rational.h"

#include <optional>
#include <variant>
#include <vector>

namespace EffectsEngine {

class KeyframeTrack {
public:
    /// A control point of the unit timing curve from (0, 0) to (1, 1).
    struct ControlPoint {
        double x, y;  // no member initialisers: the nested variant below needs the type complete
        friend bool operator==(const ControlPoint&, const ControlPoint&) = default;
    };

    struct Keyframe {
        struct Bezier {
            ControlPoint inTangent;
            ControlPoint outTangent;
            friend bool operator==(const Bezier&, const Bezier&) = default;
        };
        struct Linear {
            friend bool operator==(const Linear&, const Linear&) = default;
        };
        struct Hold {
            friend bool operator==(const Hold&, const Hold&) = default;
        };
        /// How the value travels from this keyframe to the next, in case order bezier, linear, hold.
        using InterpolationType = std::variant<Bezier, Linear, Hold>;

        CoreMediaPlus::Rational time;  ///< clip-relative seconds
        CoreMediaPlus::ParameterValue value;
        InterpolationType interpolation;

        friend bool operator==(const Keyframe&, const Keyframe&) = default;
    };

    /// A named easing: the Bézier control points (first, second) = (outTangent, inTangent).
    struct Easing {
        ControlPoint outTangent;
        ControlPoint inTangent;
        Keyframe::Bezier bezier() const { return {inTangent, outTangent}; }
    };
    static const Easing easeIn;
    static const Easing easeOut;
    static const Easing easeInOut;

    std::vector<Keyframe> keyframes;

    /// Replaces, in place, the keyframe with the same time (same numerator and denominator); otherwise
    /// inserts before the first keyframe that is later, or at the end.
    void addKeyframe(Keyframe keyframe);
    /// Removes every keyframe at exactly `time`; nothing happens when there is none.
    void removeKeyframe(const CoreMediaPlus::Rational& time);

    /// The animated value at `time`: the first keyframe's value at or before it, the last keyframe's value at
    /// or after it, and in between the earlier keyframe's interpolation. Nothing only for an empty track.
    /// Allocates nothing beyond the returned value.
    std::optional<CoreMediaPlus::ParameterValue> value(const CoreMediaPlus::Rational& time) const;

    /// The curve parameter s of the unit timing curve whose x is `timeFraction` (clamped to [0, 1]):
    /// at most 8 Newton rounds from s = x, then at most 20 bisection rounds, tolerance 1e-7.
    static double solveCubicBezierX(double timeFraction, double p1x, double p2x);

    /// Interpolates two values without clamping `t`: floats and the components of colours, points and sizes
    /// as a + t·(b − a); ints as a + trunc(double(b − a)·t), saturated to the 64-bit range; any other pair
    /// (bools, strings, two different cases) steps from a to b at t = 0.5.
    static CoreMediaPlus::ParameterValue lerpValues(const CoreMediaPlus::ParameterValue& from,
                                                    const CoreMediaPlus::ParameterValue& to, double t);

    friend bool operator==(const KeyframeTrack&, const KeyframeTrack&) = default;
};

inline constexpr KeyframeTrack::Easing KeyframeTrack::easeIn{{0.42, 0.0}, {1.0, 1.0}};
inline constexpr KeyframeTrack::Easing KeyframeTrack::easeOut{{0.0, 0.0}, {0.58, 1.0}};
inline constexpr KeyframeTrack::Easing KeyframeTrack::easeInOut{{0.42, 0.0}, {0.58, 1.0}};

}  // namespace EffectsEngine
